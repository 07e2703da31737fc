// The answers folder of KEZRON_SIM_ANSWERS, read on every call: files named after a command
// that replace its answer (<command>.xml), its status (<command>.status) or make it wait first
// (<command>.delay), and KezSessionInit.status for the opening of sessions. An answer file is
// converted once and kept until the file changes.
#pragma once
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace KezronSim {

struct CommandControls {
    std::optional<std::chrono::milliseconds> delay;
    std::optional<uint32_t> status;
    std::shared_ptr<const std::u16string> answer; // the .xml file, converted to UTF-16
};

// What the answers folder holds for the command (nothing without the folder or the name).
CommandControls controlsFor(std::u16string_view command);
// The status of KezSessionInit.status, when there is one.
std::optional<uint32_t> sessionInitStatus();

} // namespace KezronSim
