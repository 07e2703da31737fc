// The commands that the stand-in answers, each with its handler.
#include "CommandTable.h"

#include <string>
#include <unordered_map>

namespace KezronSim {

Handler findHandler(std::u16string_view command) {
    static const std::unordered_map<std::u16string_view, Handler> table = [] {
        std::unordered_map<std::u16string_view, Handler> all;
        for (auto family : {licenceCommands, folderCommands, targetCommands, computerCommands,
                            logbookCommands, historyReportCommands}) {
            for (const CommandEntry& entry : family())
                all.emplace(entry.name, entry.handler);
        }
        return all;
    }();
    auto found = table.find(command);
    return found != table.end() ? found->second : nullptr;
}

} // namespace KezronSim
