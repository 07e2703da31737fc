// Handing memory that the process has freed back to the system.
#pragma once

namespace Mod::Platform {

// Returns the free memory of the process's heaps to the system where whole pages are free, so
// that a large structure released piece by piece lowers the resident size while later work
// still runs. Costs a walk over the heaps' free lists: for occasional use only.
void returnFreedMemory();

} // namespace Mod::Platform
