// The loaded module that holds this code: its file name, and keeping it loaded.
#pragma once
#include <string>

namespace Mod::Platform {

// The absolute path of the add-on's own file (of the executable when this code is linked into
// one, as in the unit tests), as it was loaded: symbolic links are not resolved; empty when it
// cannot be found.
std::u16string moduleFileName();

// Keeps the add-on's own file loaded until the process ends, also when the loader that opened
// it closes it again; false when it cannot be found.
bool keepModuleLoaded();

} // namespace Mod::Platform
