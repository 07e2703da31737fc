// The call log of KEZRON_SIM_LOG: every entry-point call appended to that file as one JSON
// object per line.
#pragma once
#include <string>

namespace KezronSim {

// Appends the line (a JSON object without the line end) when KEZRON_SIM_LOG names a file.
// One write per line, so lines of concurrent calls do not interleave.
void logCall(const std::string& json);

} // namespace KezronSim
