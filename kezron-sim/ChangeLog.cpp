// Logbook entries for the changes that commands make.
#include "ChangeLog.h"

namespace KezronSim {

// Parts passed as null leave their fields out of the entry altogether instead of storing them
// empty. The folder commands pass no key and give the folder's computer as the source, so their
// entries hold only methode and sourcehost.
void logChange(SimState& state, std::u16string_view command, const Fields* key,
               const Computer* source, const Computer* destination) {
    Fields entry;
    entry[u"methode"] = std::u16string(command);
    if (key != nullptr) {
        entry[u"license"] = fieldOf(*key, u"name");
        entry[u"displayname"] = fieldOf(*key, u"displayname");
        entry[u"version"] = fieldOf(*key, u"productversion");
        entry[u"type"] = fieldOf(*key, u"type");
        entry[u"serialid"] = fieldOf(*key, u"serialid");
    }
    if (source != nullptr)
        entry[u"sourcehost"] = source->name();
    if (destination != nullptr)
        entry[u"destinationhost"] = destination->name();
    state.addLogEntry(std::move(entry));
}

} // namespace KezronSim
