// The commands that the stand-in answers, each with its handler. A handler runs with the state
// locked and answers the licence manager's code, text and records.
#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

#include <xercesc/dom/DOMElement.hpp>

#include "Answer.h"
#include "SimState.h"

namespace KezronSim {

struct Request {
    const xercesc::DOMElement* command; // the command element (the document's root)
    SimState& state;
    uint32_t session;
};

using Handler = Answer (*)(const Request& request);

struct CommandEntry {
    std::u16string_view name;
    Handler handler;
};

// The handler of the command; null for a command the stand-in does not know.
Handler findHandler(std::u16string_view command);

// The command families, one file each.
std::vector<CommandEntry> licenceCommands();
std::vector<CommandEntry> folderCommands();
std::vector<CommandEntry> targetCommands();
std::vector<CommandEntry> computerCommands();
std::vector<CommandEntry> logbookCommands();
std::vector<CommandEntry> historyReportCommands();

} // namespace KezronSim
