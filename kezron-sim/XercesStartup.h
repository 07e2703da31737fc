// Starts the XML library once for the stand-in. It is never terminated: the module that loads
// the stand-in uses the same library.
#pragma once

namespace KezronSim {

// True when the library is usable.
bool ensureXerces();

} // namespace KezronSim
