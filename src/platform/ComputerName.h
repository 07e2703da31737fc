// The local computer's short name.
#pragma once
#include <string>

namespace Mod::Platform {

// The host name up to its first dot, at most 15 characters (never half a surrogate pair), in the
// case the system gives it; false (and the name unchanged) when it cannot be read or is empty.
bool computerName(std::u16string& name);

} // namespace Mod::Platform
