// The calling thread's last error number: one thread_local word.
#include "platform/LastError.h"

namespace Mod::Platform {

namespace {
thread_local uint32_t tLastError = 0;
} // namespace

void setLastError(uint32_t code) {
    tLastError = code;
}

uint32_t lastError() {
    return tLastError;
}

} // namespace Mod::Platform
