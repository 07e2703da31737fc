// Handing freed memory back to the system: glibc's malloc_trim, which also releases free pages
// inside its heaps and those of every thread's arena.
#include "platform/FreedMemory.h"

#include <cstdlib> // (names the C library)

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace Mod::Platform {

void returnFreedMemory() {
#if defined(__GLIBC__)
    (void)malloc_trim(0);
#endif
}

} // namespace Mod::Platform
