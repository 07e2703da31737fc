// The licence manager's state as the stand-in keeps it in memory: computers with their
// containers (storage targets and licence-key folders) and licence keys, rights, installed
// software and logbook, and the process-wide history, report configuration, report entries,
// network configuration and used files.
//
// Records are kept as field maps named like the answer elements, so a data file's attributes
// reach the answers unchanged.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace KezronSim {

using Fields = std::map<std::u16string, std::u16string, std::less<>>;

// The field's value; empty when the record does not have it.
const std::u16string& fieldOf(const Fields& fields, std::u16string_view name);

struct LicenceKey {
    Fields fields;
    // Keys offered as upgrades of this one (their missing fields are this key's).
    std::vector<Fields> upgrades;
};

struct Container {
    Fields fields; // guid, parentguid, name (path), displayname, type, status, iconindex
    bool folder = false;
    std::vector<LicenceKey> keys;

    const std::u16string& guid() const { return fieldOf(fields, u"guid"); }
};

struct Computer {
    Fields fields; // name, domain, port, displayname
    bool local = false;
    std::vector<std::u16string> aliases;
    Fields rights;
    std::vector<Container> containers;
    std::vector<Fields> software;
    std::vector<Fields> logbook;

    const std::u16string& name() const { return fieldOf(fields, u"name"); }
};

struct ContainerRef {
    Computer* computer = nullptr;
    Container* container = nullptr;
    explicit operator bool() const { return container != nullptr; }
};

// How a command names a licence key.
struct LicenceRef {
    std::u16string name;
    std::u16string serialid;
    std::u16string path;
    std::u16string pcname;
    std::u16string plugintype;
};

constexpr size_t kNoKey = static_cast<size_t>(-1);

// The key that the reference names: same name, same serial id unless the reference has none,
// same plug-in type unless the reference has none or the nil GUID.
size_t findKey(const Container& container, const LicenceRef& ref);
// The reference in a few words, for answer texts.
std::u16string describe(const LicenceRef& ref);

struct SimState {
    std::vector<Computer> computers;
    std::vector<std::u16string> history;
    Fields reportConfig;
    std::vector<Fields> reportEntries;
    std::vector<Fields> network;
    std::vector<std::u16string> usedFiles;
    int64_t nextLogId = 1;

    // The computer that a host text names ("name", "name.domain", either with ":port"); the
    // port and the domain are not compared. Null when there is none.
    Computer* findComputer(std::u16string_view hostText);
    // The computer that stands for this machine (the first one when none is marked local).
    Computer* localComputer();
    // The container of that GUID (braced, any letter case).
    ContainerRef findContainer(std::u16string_view guid);
    // Whether a container of that computer already has the path as its name.
    bool pathInUse(const Computer& computer, std::u16string_view path) const;
    // Appends an entry to the local computer's logbook, giving it the next id and the times.
    void addLogEntry(Fields entry);
};

// A new random GUID, braced and upper-case.
std::u16string newGuid();
// The current time as YYYY-MM-DDTHH:MM:SS (UTC).
std::u16string currentTime();

} // namespace KezronSim
