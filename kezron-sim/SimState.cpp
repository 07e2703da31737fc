// Look-ups and small changes on the licence manager's in-memory state.
#include "SimState.h"

#include <unistd.h>

#include <array>
#include <climits>
#include <ctime>
#include <random>

#include "TextConvert.h"
#include "TextMatch.h"

namespace KezronSim {

namespace {

constexpr std::u16string_view kNilGuid = u"{00000000-0000-0000-0000-000000000000}";

// The host name of a host text: the port after the last ':' and the domain after the first '.'
// are cut; an IPv4 literal stays whole.
std::u16string_view hostNameOf(std::u16string_view text) {
    size_t colon = text.rfind(u':');
    if (colon != std::u16string_view::npos)
        text = text.substr(0, colon);
    bool literal = !text.empty() && text.find_first_not_of(u"0123456789.") == text.npos;
    if (!literal) {
        size_t dot = text.find(u'.');
        if (dot != std::u16string_view::npos)
            text = text.substr(0, dot);
    }
    return text;
}

// The names under which this machine is reached besides the ones the data gives.
std::vector<std::u16string> machineNames() {
    std::vector<std::u16string> names = {u"localhost", u"127.0.0.1"};
    std::array<char, HOST_NAME_MAX + 1> buffer{};
    if (gethostname(buffer.data(), buffer.size() - 1) == 0) {
        std::u16string host = fromUtf8(buffer.data());
        std::u16string shortName(hostNameOf(host));
        names.push_back(shortName);
        if (shortName.size() > 15)
            names.push_back(shortName.substr(0, 15));
    }
    return names;
}

bool namesComputer(const Computer& computer, std::u16string_view name) {
    if (equalsIgnoreCase(computer.name(), name))
        return true;
    for (const auto& alias : computer.aliases) {
        if (equalsIgnoreCase(alias, name))
            return true;
    }
    if (computer.local) {
        static const std::vector<std::u16string> machine = machineNames();
        for (const auto& own : machine) {
            if (equalsIgnoreCase(own, name))
                return true;
        }
    }
    return false;
}

} // namespace

const std::u16string& fieldOf(const Fields& fields, std::u16string_view name) {
    static const std::u16string empty;
    auto found = fields.find(name);
    return found != fields.end() ? found->second : empty;
}

size_t findKey(const Container& container, const LicenceRef& ref) {
    for (size_t i = 0; i < container.keys.size(); ++i) {
        const Fields& key = container.keys[i].fields;
        if (fieldOf(key, u"name") != ref.name)
            continue;
        if (!ref.serialid.empty() && fieldOf(key, u"serialid") != ref.serialid)
            continue;
        if (!ref.plugintype.empty() && ref.plugintype != kNilGuid &&
            !equalsIgnoreCase(fieldOf(key, u"plugintype"), ref.plugintype))
            continue;
        return i;
    }
    return kNoKey;
}

std::u16string describe(const LicenceRef& ref) {
    std::u16string text = u"'" + ref.name + u"'";
    if (!ref.serialid.empty())
        text += u" (serial id " + ref.serialid + u")";
    return text;
}

Computer* SimState::findComputer(std::u16string_view hostText) {
    std::u16string_view name = hostNameOf(hostText);
    if (name.empty())
        return nullptr;
    for (auto& computer : computers) {
        if (namesComputer(computer, name))
            return &computer;
    }
    return nullptr;
}

Computer* SimState::localComputer() {
    for (auto& computer : computers) {
        if (computer.local)
            return &computer;
    }
    return computers.empty() ? nullptr : &computers.front();
}

ContainerRef SimState::findContainer(std::u16string_view guid) {
    for (auto& computer : computers) {
        for (auto& container : computer.containers) {
            if (equalsIgnoreCase(container.guid(), guid))
                return {&computer, &container};
        }
    }
    return {};
}

bool SimState::pathInUse(const Computer& computer, std::u16string_view path) const {
    for (const auto& container : computer.containers) {
        if (equalsIgnoreCase(fieldOf(container.fields, u"name"), path))
            return true;
    }
    return false;
}

void SimState::addLogEntry(Fields entry) {
    Computer* computer = localComputer();
    if (computer == nullptr)
        return;
    entry[u"id"] = decimal(nextLogId++);
    std::u16string now = currentTime();
    entry.emplace(u"starttime", now);
    entry.emplace(u"stoptime", now);
    entry.emplace(u"application", u"kezron-sim");
    entry.emplace(u"user", u"kezron");
    entry.emplace(u"inithost", computer->name());
    entry.emplace(u"result", u"0");
    entry.emplace(u"resulttext", u"OK");
    computer->logbook.push_back(std::move(entry));
}

std::u16string newGuid() {
    static thread_local std::mt19937_64 random{std::random_device{}()};
    static constexpr char16_t kHex[] = u"0123456789ABCDEF";
    uint64_t high = random();
    uint64_t low = random();
    // Version 4, variant 1.
    high = (high & ~0xF000ULL) | 0x4000ULL;
    low = (low & ~(0xC000ULL << 48)) | (0x8000ULL << 48);
    std::u16string digits;
    for (int shift = 60; shift >= 0; shift -= 4)
        digits += kHex[(high >> shift) & 0xF];
    for (int shift = 60; shift >= 0; shift -= 4)
        digits += kHex[(low >> shift) & 0xF];
    return u"{" + digits.substr(0, 8) + u"-" + digits.substr(8, 4) + u"-" + digits.substr(12, 4) +
           u"-" + digits.substr(16, 4) + u"-" + digits.substr(20, 12) + u"}";
}

std::u16string currentTime() {
    std::time_t now = std::time(nullptr);
    std::tm parts{};
    gmtime_r(&now, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &parts);
    return fromUtf8(text);
}

} // namespace KezronSim
