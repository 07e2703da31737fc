// The calling thread's last error number, as the platform functions leave it.
#pragma once
#include <cstdint>

namespace Mod::Platform {

// A thread_local number, 0 when a thread starts; the platform functions set it on failure only.
void setLastError(uint32_t code);
uint32_t lastError();

} // namespace Mod::Platform
