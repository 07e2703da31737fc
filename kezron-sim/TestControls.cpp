// The answers folder of KEZRON_SIM_ANSWERS, read on every call.
#include "TestControls.h"

#include <algorithm>
#include <cstdlib>

#include "FileRead.h"
#include "TextConvert.h"

namespace KezronSim {

namespace {

// A delay beyond this (about 24 days) is cut to it; longer waits are no test.
constexpr int64_t kLongestDelayMs = 0x7FFFFFFF;

std::optional<std::string> controlFile(std::u16string_view command, const char* suffix) {
    const char* folder = std::getenv("KEZRON_SIM_ANSWERS");
    if (folder == nullptr || *folder == '\0' || command.empty())
        return std::nullopt;
    std::string name = toUtf8(command);
    if (name.find('/') != std::string::npos || name == "." || name == "..")
        return std::nullopt;
    return readWholeFile(std::string(folder) + "/" + name + suffix);
}

// The file's number, blanks around it ignored; nothing when it holds none.
std::optional<int64_t> numberIn(const std::string& bytes) {
    size_t first = bytes.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return std::nullopt;
    size_t last = bytes.find_last_not_of(" \t\r\n");
    return parseInteger(fromUtf8(bytes.substr(first, last - first + 1)));
}

} // namespace

CommandControls controlsFor(std::u16string_view command) {
    CommandControls controls;
    if (auto delay = controlFile(command, ".delay")) {
        if (auto ms = numberIn(*delay); ms && *ms > 0)
            controls.delay = std::chrono::milliseconds(std::min(*ms, kLongestDelayMs));
    }
    if (auto status = controlFile(command, ".status")) {
        // A status of 0 would leave the answer unset while reporting success: no override.
        if (auto value = numberIn(*status); value && *value != 0)
            controls.status = static_cast<uint32_t>(*value);
    }
    if (auto answer = controlFile(command, ".xml"))
        controls.answer = fromUtf8(*answer);
    return controls;
}

std::optional<uint32_t> sessionInitStatus() {
    if (auto status = controlFile(u"KezSessionInit", ".status")) {
        if (auto value = numberIn(*status))
            return static_cast<uint32_t>(*value);
    }
    return std::nullopt;
}

} // namespace KezronSim
