// Reads the licence manager's initial state from a data file (README.md describes the format)
// and adds generated licence keys for benchmarks.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "SimState.h"

namespace KezronSim {

struct LoadedState {
    std::optional<SimState> state;
    std::u16string error; // why there is no state
};

// The state that the data file's bytes describe.
LoadedState loadState(const std::string& bytes);

// Adds generated keys as a list of "<container GUID>:<count>" items separated by ';'.
// Empty on success, else what is wrong with the list.
std::u16string addBulkKeys(SimState& state, std::u16string_view list);

// Whether the text is a braced GUID: {8-4-4-4-12 hexadecimal digits}.
bool isBracedGuid(std::u16string_view text);

} // namespace KezronSim
