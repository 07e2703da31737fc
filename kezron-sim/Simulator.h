// The small licence manager behind KezExec: its state, loaded once from the built-in demo data
// or the file of KEZRON_SIM_DATA (plus KEZRON_SIM_BULK_KEYS), and the answer to each command
// document.
#pragma once
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "SimState.h"

namespace KezronSim {

class Simulator {
public:
    static Simulator& instance();

    // The answer text to the command document.
    std::u16string answer(uint32_t session, std::u16string_view document);

private:
    // The state, loaded on first use; null when the data could not be loaded.
    SimState* state();

    std::mutex mutex_;
    bool loaded_ = false;
    std::optional<SimState> state_;
    std::u16string loadError_;
};

} // namespace KezronSim
