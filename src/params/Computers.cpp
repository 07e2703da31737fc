// Building the known-computers list from its entries.
#include "params/Computers.h"

#include "FormatWString.h"
#include "Validators.h"

namespace Mod::Params {

Computer Computers::makeKnownComputer(const KnownComputerFields& entry) {
    return Computer::fromText(formatWString(u"%s:%u", entry.name, entry.port), entry.displayname,
                              std::u16string(), entry.persistent, ComputerKind::KnownHost);
}

Computers Computers::fromEntries(const std::vector<KnownComputerFields>& entries) {
    Computers computers;
    auto tail = computers.list_.before_begin();
    for (const KnownComputerFields& entry : entries) {
        // A host that no XML document can carry is left out, like any other unusable entry.
        if (!Mod::isXmlText(entry.name) || !Mod::isXmlText(entry.displayname))
            continue;
        tail = computers.list_.insert_after(tail, makeKnownComputer(entry));
    }
    return computers;
}

} // namespace Mod::Params
