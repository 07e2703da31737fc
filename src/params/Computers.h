// The known-computers argument: a list of computers from an array, or the document text.
#pragma once
#include "params/Computer.h"
#include "types/JsForward.h"

#include <cstdint>
#include <forward_list>
#include <string>
#include <vector>

namespace Mod::Params {

// One element of the "knownComputers" array; a field keeps its start value when the
// property was missing or of the wrong type.
struct KnownComputerFields {
    std::u16string name;
    std::u16string displayname;
    bool persistent = false;
    uint16_t port = kDefaultLicenceManagerPort;
};

// A move-only list of KnownHost computers in the order of the array; may be empty.
class Computers {
public:
    // Reads the array "knownComputers" of the parameter object (JavaScript thread only);
    // anything but an array gives an empty list, elements that are no objects are skipped.
    static Computers fromJs(v8::Local<v8::Value> parameter);
    // The computers of the entries, in order: each completed from "name:port" (a name with
    // a dot is split and not looked up), never registered. An entry whose name or display
    // name holds a character that an XML document cannot carry is left out.
    static Computers fromEntries(const std::vector<KnownComputerFields>& entries);
    static Computer makeKnownComputer(const KnownComputerFields& entry);

    Computers() = default;
    Computers(Computers&&) noexcept = default;
    Computers& operator=(Computers&&) noexcept = default;
    Computers(const Computers&) = delete;
    Computers& operator=(const Computers&) = delete;

    using const_iterator = std::forward_list<Computer>::const_iterator;
    const_iterator begin() const { return list_.begin(); }
    const_iterator end() const { return list_.end(); }
    bool empty() const { return list_.empty(); }

private:
    std::forward_list<Computer> list_;
};

// The string "knownComputers" of the parameter object as UTF-8, up to its first zero byte;
// the target is left empty when there is no such string.
void readKnownComputersXml(v8::Local<v8::Value> parameter, std::string& target);

} // namespace Mod::Params
