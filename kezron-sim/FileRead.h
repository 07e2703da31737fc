// Reads a whole file (data file, answers-folder files) into memory.
#pragma once
#include <optional>
#include <string>

namespace KezronSim {

// The file's bytes; nothing when it cannot be opened or read.
std::optional<std::string> readWholeFile(const std::string& path);

} // namespace KezronSim
