// Logbook entries for the changes that commands make (transfers, deletions, folder changes).
#pragma once
#include <string_view>

#include "SimState.h"

namespace KezronSim {

// Adds an entry for the command to the local computer's logbook; key and the computers may be
// null.
void logChange(SimState& state, std::u16string_view command, const Fields* key,
               const Computer* source = nullptr, const Computer* destination = nullptr);

} // namespace KezronSim
