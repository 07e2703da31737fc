// The attached-computer store: one subkey of Targets per computer, named by its id, with the
// display name in D and the host-port text in N; and the local machine record.
#include "computers/KezComputers.h"

#include "library/KezLibrary.h"
#include "params/Computer.h"
#include "params/Id.h"
#include "platform/Guid.h"
#include "platform/Registry.h"

#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

using Mod::Params::Computer;
using Mod::Params::ComputerKind;
using Mod::Platform::Hive;
using Mod::Platform::RegistryKey;
using Mod::Platform::RegType;
using Mod::Platform::RegValue;
using Mod::Types::RootKind;
using Mod::Types::rootProp_t;

namespace {

constexpr const char16_t* kVintrelKeyPath = u"Software\\Corvane\\QRD\\Vintrel";
constexpr const char16_t* kTargetsName = u"Targets";
constexpr size_t kIdTextLength = 38;
// The largest stored value read, in UTF-16 units with its terminating NUL.
constexpr size_t kValueBufferUnits = 338;

ResultMap invalidParameters() {
    return Mod::Types::makeErrorResult(KezErrors::kInvalidParameters,
                                       KezErrors::kInvalidParametersText);
}

// A stored text value: REG_SZ or REG_EXPAND_SZ (not expanded), at most 338 units with the
// NUL, an even byte count and a NUL last. A value of 0 bytes is the empty text when
// `emptyAllowed`, else unreadable.
std::optional<std::u16string> readStoredText(const RegistryKey& key, const char16_t* name,
                                             bool emptyAllowed) {
    std::optional<RegValue> value = key.queryValue(name);
    if (!value || (value->type != RegType::Sz && value->type != RegType::ExpandSz))
        return std::nullopt;
    const std::vector<uint8_t>& data = value->data;
    if (data.empty())
        return emptyAllowed ? std::optional<std::u16string>(std::u16string()) : std::nullopt;
    if (data.size() > kValueBufferUnits * 2 || data.size() % 2 != 0 || data[data.size() - 1] != 0 ||
        data[data.size() - 2] != 0)
        return std::nullopt;
    std::u16string text;
    for (size_t i = 0; i + 1 < data.size(); i += 2) {
        const char16_t unit = static_cast<char16_t>(data[i] | data[i + 1] << 8);
        if (unit == 0)
            break;
        text.push_back(unit);
    }
    return text;
}

// The stored computer of a subkey of Targets, built (resolved and registered) as the list
// shows it; nullopt when its entry cannot be read. The caller holds the watcher's mutex.
std::optional<Computer> readStoredComputer(const RegistryKey::Subkey& entry) {
    std::optional<std::u16string> host = readStoredText(entry.key, u"N", true);
    if (!host)
        return std::nullopt;
    std::optional<std::u16string> displayName = readStoredText(entry.key, u"D", false);
    if (!displayName)
        return std::nullopt;
    return Computer::fromText(*host, displayName, entry.name, false, ComputerKind::StoredAttached);
}

// Ids follow addresses: the list shows an entry under the id of the address its host resolves
// to, whatever its subkey is named. This deletes every entry that the list shows under `id`,
// and the subkey named by it, but the subkey `kept` when one is given. Ids are registered as
// the list registers them, so the same call deletes the same entries whatever ran before it:
// the local machine first, then every entry in the listing's order, each built under the
// watcher's mutex. Names that differ only in case all open the folder first in byte order and
// the list shows its values for each: that folder is built once and decides for all of them,
// so that none stays listed under the id once it is deleted. `kept` holds the entry just
// stored under the id, so it is not built again; the folder its values went into is never
// deleted: when `kept` is a link to another subkey's folder, that folder stays and the link
// goes, so that the entry is listed once. Failures are silent. The caller holds the store's
// change lock.
void deleteEntriesListedUnder(TargetsWatcher& watcher, RegistryKey& targets,
                              const Mod::Platform::Guid& id, const RegistryKey* kept) {
    Computer::makeLocal();
    // Whether the stored computer of a folder resolves to the id, by the folder.
    std::unordered_map<std::string, bool> resolvesToId;
    if (kept != nullptr)
        resolvesToId.emplace(kept->folder(), true);
    const std::vector<RegistryKey::Subkey> listed = targets.openSubkeys();
    const RegistryKey::Subkey* keptName = nullptr;
    bool keptIsLinkToAnother = false;
    for (const RegistryKey::Subkey& entry : listed) {
        if (entry.name.size() != kIdTextLength)
            continue;
        if (kept != nullptr && kept->folder() == entry.folder) {
            keptName = &entry;
            continue;
        }
        std::lock_guard<TargetsWatcher> guard(watcher);
        auto [known, first] = resolvesToId.try_emplace(entry.key.folder(), false);
        if (first) {
            std::optional<Computer> stored = readStoredComputer(entry);
            known->second = stored && stored->isResolved() && stored->id() == id;
        }
        Mod::Platform::Guid named{};
        const bool listedUnderId =
            (Mod::Platform::parseGuid(entry.name, named) && named == id) || known->second;
        if (!listedUnderId)
            continue;
        // The folder that the edit wrote into through a link stays; a link to it may go.
        if (kept != nullptr && !Mod::Platform::isFolderLink(entry.folder) &&
            Mod::Platform::isSameFolder(entry.folder, kept->folder())) {
            keptIsLinkToAnother = true;
            continue;
        }
        targets.deleteSubkey(entry);
    }
    if (keptIsLinkToAnother && keptName != nullptr &&
        Mod::Platform::isFolderLink(keptName->folder)) {
        std::lock_guard<TargetsWatcher> guard(watcher);
        targets.deleteSubkey(*keptName); // a link is removed as the link alone
    }
}

// The store's change lock, which makes each change of the list one step between the threads
// and processes that change it; the listing and the watcher never take it. It is taken before
// any other lock of the store and never held while JavaScript runs.
std::optional<Mod::Platform::ChangeLock> lockStoreChanges(int32_t* status = nullptr) {
    std::optional<RegistryKey> vintrel =
        RegistryKey::open(Hive::CurrentUser, kVintrelKeyPath, status);
    if (!vintrel)
        return std::nullopt;
    return vintrel->lockChanges(status);
}

} // namespace

ResultMap KezComputers::getAttachedComputers(CallInfo) {
    ResultMap result;
    Mod::Types::Records& records = result[rootProp_t(u"computers", RootKind::Records)];
    Computer::makeLocal().appendProps(records);

    std::optional<RegistryKey> targets = RegistryKey::open(Hive::CurrentUser, kTargetsKeyPath);
    if (!targets)
        return result;
    for (const RegistryKey::Subkey& entry : targets->openSubkeys()) {
        // Only names of an id's length are entries; others (longer ones too) are passed over.
        if (entry.name.size() != kIdTextLength)
            continue;
        std::lock_guard<TargetsWatcher> guard(watcher_);
        if (std::optional<Computer> stored = readStoredComputer(entry))
            stored->appendProps(records);
    }
    return result;
}

ResultMap KezComputers::getLocalMachineInfo(CallInfo) {
    ResultMap result;
    Computer::makeLocal().appendProps(result[rootProp_t(u"computers", RootKind::Records)]);
    return result;
}

ResultMap KezComputers::addAttachedComputer(CallInfo, const Computer& computer) {
    if (!computer.isResolved())
        return invalidParameters();
    ResultMap result;
    computer.appendAttachedProps(result[rootProp_t(u"computer", RootKind::Object)]);
    return result;
}

ResultMap KezComputers::modifyAttachedComputer(CallInfo, const Computer& computer) {
    if (!computer.isResolved())
        return invalidParameters();
    // Without an id there is no entry to store: one named by the nil id would never be listed
    // nor removable.
    if (computer.id().isNil())
        return invalidParameters();
    // Texts that the listing's buffers cannot hold would be stored but never listed.
    if (computer.hostPortText().size() >= kValueBufferUnits ||
        computer.displayName().size() >= kValueBufferUnits)
        return invalidParameters();
    // The list's key must exist; it is never created here.
    std::optional<RegistryKey> targets = RegistryKey::open(Hive::CurrentUser, kTargetsKeyPath);
    if (!targets)
        return invalidParameters();
    const std::u16string idText = Mod::Platform::formatGuid(computer.id());
    std::optional<RegistryKey> entry;
    int32_t status = Mod::Platform::kRegSuccess;
    // The entry's writes, the deletion pass and the id's registration are one step.
    std::optional<Mod::Platform::ChangeLock> changeLock = lockStoreChanges(&status);
    if (!changeLock)
        return Mod::Types::makeErrorResult(KezErrors::kNotStoredBase - status,
                                           KezErrors::kNotStoredText);
    {
        std::lock_guard<TargetsWatcher> guard(watcher_);
        // Inside the key opened above only: a list deleted meanwhile stays deleted.
        entry = targets->createSubkey(idText, &status);
        if (entry) {
            status = entry->writeString(u"D", computer.displayName());
            if (status == Mod::Platform::kRegSuccess)
                status = entry->writeString(u"N", computer.hostPortText());
        }
    }
    // An entry that is not stored replaces nothing.
    if (status != Mod::Platform::kRegSuccess)
        return Mod::Types::makeErrorResult(KezErrors::kNotStoredBase - status,
                                           KezErrors::kNotStoredText);
    // The entry replaces every other one that the list shows under its id (stored for this
    // machine's name, or for its address under another subkey). Building those registered
    // their hosts for the id; a command by the id goes to the computer just stored.
    deleteEntriesListedUnder(watcher_, *targets, computer.id(), &*entry);
    computer.registerAgain();
    ResultMap result;
    computer.appendProps(result[rootProp_t(u"computer", RootKind::Object)]);
    return result;
}

std::nullptr_t KezComputers::removeAttachedComputer(CallInfo, const Id& computer) {
    if (!computer.isSet())
        return nullptr;
    std::optional<RegistryKey> targets = RegistryKey::open(Hive::CurrentUser, kTargetsKeyPath);
    if (!targets)
        return nullptr;
    if (std::optional<Mod::Platform::ChangeLock> changeLock = lockStoreChanges())
        deleteEntriesListedUnder(watcher_, *targets, computer.guid(), nullptr);
    return nullptr; // failures are silent
}

std::nullptr_t KezComputers::removeAllAttachedComputers(CallInfo) {
    std::optional<RegistryKey> vintrel = RegistryKey::open(Hive::CurrentUser, kVintrelKeyPath);
    if (!vintrel)
        return nullptr;
    if (std::optional<Mod::Platform::ChangeLock> changeLock = vintrel->lockChanges())
        vintrel->deleteTree(kTargetsName); // failures are silent
    return nullptr;
}
