// The computer record: reading host texts and port suffixes, completion with defaults and
// name lookup, registration, and the texts, XML and result properties of a computer.
#include "params/Computer.h"

#include "FormatWString.h"
#include "Validators.h"
#include "params/ResolveHost.h"
#include "xml/Transcode.h"

#include <limits>

namespace Mod::Params {

using Mod::Platform::Guid;
using Mod::Types::prop_t;
using Mod::Types::Record;
using Mod::Types::Records;

struct ComputerData {
    explicit ComputerData(ComputerKind k) : kind(k) {}

    Mod::Xml::Transcode escaper; // the record's own attribute escaper
    std::u16string name;
    std::u16string domain;
    std::u16string displayname;
    std::u16string key; // CommandTarget only
    Guid id;
    uint16_t port = 0;
    ComputerKind kind;
    bool resolved = false;
    bool persistent = false;
    std::string address; // empty until a lookup succeeds

    std::u16string fullName() const {
        return domain.empty() ? formatWString(u"%s", name) : formatWString(u"%s.%s", name, domain);
    }

    // Serves two moments: fromFields takes the key from it before completion, when a missing port
    // still prints as 0, and complete() takes the default display name from it afterwards. "pc01",
    // "corp.local" and 4410 give "pc01.corp.local:4410".
    std::u16string hostPortText() const {
        return domain.empty() ? formatWString(u"%s:%u", name, port)
                              : formatWString(u"%s.%s:%u", name, domain, port);
    }

    // The display name is not tested here, just the two texts that also make up the key.
    bool fitsXml() const { return Mod::isXmlText(name) && Mod::isXmlText(domain); }

    std::u16string escape(const std::u16string& text) const {
        return escaper.escapeAttribute(text);
    }

    // The texts are escaped before they go into the format, so the quotes and brackets of the
    // markup itself stay intact. KnownHost gives a host element, the other kinds a source element.
    std::u16string hostXml() const {
        const std::u16string xmlName = escape(name);
        const std::u16string xmlDomain = escape(domain);
        switch (kind) {
        case ComputerKind::KnownHost: {
            const char16_t* flag = persistent ? u"true" : u"false";
            const std::u16string xmlDisplay = escape(displayname);
            if (!domain.empty())
                return formatWString(
                    u"<host name=\"%s.%s\" port=\"%u\" persistent=\"%s\" displayname=\"%s\" />",
                    xmlName, xmlDomain, port, flag, xmlDisplay);
            return formatWString(
                u"<host name=\"%s\" port=\"%u\" persistent=\"%s\" displayname=\"%s\" />", xmlName,
                port, flag, xmlDisplay);
        }
        // The local machine is written by name alone, without domain or port.
        case ComputerKind::LocalMachine:
            return formatWString(u"<source NAME=\"%s\"/>", xmlName);
        default:
            if (!domain.empty())
                return formatWString(u"<source NAME=\"%s.%s:%u\"/>", xmlName, xmlDomain, port);
            return formatWString(u"<source NAME=\"%s:%u\"/>", xmlName, port);
        }
    }

    // Defaults, the name lookup and the display name.
    void complete() {
        // The local machine's name, display name and port replace whatever the record held before.
        if (kind == ComputerKind::LocalMachine) {
            Mod::getLocalComputerName(name);
            displayname = u"localhost";
            port = readActiveTcpPort();
        }
        // Runs after the local branch, so a 0 from readActiveTcpPort also becomes the default
        // port.
        if (port == 0)
            port = kDefaultLicenceManagerPort;
        // A known host with a domain is not looked up: it stays unresolved with an empty address,
        // and the append functions add nothing for it. A known host given as an IP address has no
        // domain and so is looked up.
        if (!(kind == ComputerKind::KnownHost && !domain.empty()))
            resolved = resolveHost(name, domain, address);
        // Must follow the port default: "pc01" without a port is then shown as "pc01:4410", not
        // "pc01:0".
        if (displayname.empty())
            displayname = hostPortText();
    }

    bool registers() const {
        return kind != ComputerKind::CommandTarget &&
               (kind == ComputerKind::NewAttached || !id.isNil());
    }

    void assignId(ComputerIdRegistry& registry) {
        if (!registers())
            return;
        registry.assign(address, kind == ComputerKind::NewAttached, id,
                        [this] { return hostXml(); });
    }
};

namespace {

bool isSpace(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\v' || c == u'\f' || c == u'\r';
}

// ASCII digits only; other Unicode digits end a number.
bool isDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

// A port suffix of a JavaScript name: a signed 32-bit decimal number (leading white space
// and a sign allowed, reading stops at the first non-digit). False when no digit follows or
// the number lies outside the signed 32-bit range.
bool readSignedNumber(const std::u16string& text, size_t pos, int32_t& value) {
    while (pos < text.size() && isSpace(text[pos]))
        ++pos;
    bool negative = false;
    if (pos < text.size() && (text[pos] == u'+' || text[pos] == u'-')) {
        negative = text[pos] == u'-';
        ++pos;
    }
    // On failure the caller's value is left untouched.
    if (pos >= text.size() || !isDigit(text[pos]))
        return false;
    // Worked out in 64 bits because the negative side reaches one further: 2147483648 against
    // 2147483647, and the former does not fit an int32_t.
    const int64_t limit = negative ? -int64_t(std::numeric_limits<int32_t>::min())
                                   : int64_t(std::numeric_limits<int32_t>::max());
    int64_t magnitude = 0;
    for (; pos < text.size() && isDigit(text[pos]); ++pos) {
        magnitude = magnitude * 10 + (text[pos] - u'0');
        // Testing after each digit keeps the magnitude far below the 64-bit limit, however long
        // the digit run is.
        if (magnitude > limit)
            return false;
    }
    value = static_cast<int32_t>(negative ? -magnitude : magnitude);
    return true;
}

// The port of a host text: an unsigned 32-bit decimal number read like the C library's
// unsigned conversion (a minus sign negates modulo 2^32, no digits give 0, a value beyond
// 32 bits gives the largest 32-bit value).
uint32_t readUnsignedNumber(const std::u16string& text, size_t pos) {
    while (pos < text.size() && isSpace(text[pos]))
        ++pos;
    bool negative = false;
    if (pos < text.size() && (text[pos] == u'+' || text[pos] == u'-')) {
        negative = text[pos] == u'-';
        ++pos;
    }
    uint64_t magnitude = 0;
    for (; pos < text.size() && isDigit(text[pos]); ++pos) {
        magnitude = magnitude * 10 + static_cast<uint64_t>(text[pos] - u'0');
        // Returns before the sign is applied, so "-99999999999" also gives 4294967295.
        if (magnitude > std::numeric_limits<uint32_t>::max())
            return std::numeric_limits<uint32_t>::max();
    }
    const uint32_t value = static_cast<uint32_t>(magnitude);
    // The subtraction wraps in unsigned arithmetic: "-1" gives 4294967295, which fromText masks to
    // port 65535.
    return negative ? static_cast<uint32_t>(0u - value) : value;
}

bool readsId(ComputerKind kind) {
    return kind == ComputerKind::NewAttached || kind == ComputerKind::ExistingAttached;
}

// For the other kinds fromFields leaves a colon and what follows it in the name.
bool takesPortSuffix(ComputerKind kind) {
    return kind == ComputerKind::NewAttached || kind == ComputerKind::ExistingAttached ||
           kind == ComputerKind::CommandTarget;
}

} // namespace

Computer::Computer(std::unique_ptr<ComputerData> data) : data_(std::move(data)) {}
// The moves and the destructor are defaulted here, not in the header, because unique_ptr needs the
// complete ComputerData to delete it.
Computer::Computer(Computer&&) noexcept = default;
Computer& Computer::operator=(Computer&&) noexcept = default;
Computer::~Computer() = default;

Computer Computer::fromFields(const ComputerFields& fields, ComputerKind kind,
                              ComputerIdRegistry& registry) {
    auto data = std::make_unique<ComputerData>(kind);
    if (readsId(kind))
        data->id = fields.id;
    data->name = fields.name;
    if (kind != ComputerKind::CommandTarget)
        data->displayname = fields.displayname;
    data->domain = fields.domain;
    data->port = fields.port;

    if (takesPortSuffix(kind)) {
        // Splits at the first colon, and only when a number follows: "pc01:5000" becomes name
        // "pc01" with port 5000, while "pc01:abc" keeps its whole name and the port field.
        size_t colon = data->name.find(u':');
        int32_t number = 0;
        if (colon != std::u16string::npos && readSignedNumber(data->name, colon + 1, number)) {
            // Keeps the low 16 bits: 70000 becomes 4464 and -1 becomes 65535. A result of 0 is
            // later replaced by the default port.
            data->port = static_cast<uint16_t>(static_cast<uint32_t>(number) & 0xFFFFu);
            data->name.resize(colon);
        }
    }
    if (kind == ComputerKind::CommandTarget)
        data->key = data->hostPortText(); // before completion: a missing port is still 0

    // A name or domain that no XML document can carry is neither looked up nor registered,
    // so every command refuses the record.
    if (!data->fitsXml())
        return Computer(std::move(data));
    // The lookup has to come first, since assignId uses the address as its registry key.
    data->complete();
    data->assignId(registry);
    return Computer(std::move(data));
}

Computer Computer::fromText(const std::u16string& hostText,
                            const std::optional<std::u16string>& displayName,
                            const std::u16string& idText, bool persistent, ComputerKind kind,
                            ComputerIdRegistry& registry) {
    auto data = std::make_unique<ComputerData>(kind);
    // Checked before anything is read, so a malformed id costs no lookup and leaves no registry
    // entry.
    if (!idText.empty() && !Mod::isGuidString(idText.c_str()))
        return Computer(std::move(data));

    std::u16string host = hostText;
    // Unlike fromFields, this splits at the last colon and cuts the suffix even without digits:
    // "pc01:abc" gives name "pc01" and port 0, which complete() turns into 4410.
    size_t colon = host.rfind(u':');
    if (colon != std::u16string::npos && colon + 1 < host.size()) {
        data->port = static_cast<uint16_t>(readUnsignedNumber(host, colon + 1) & 0xFFFFu);
        host.resize(colon);
    }
    size_t dot = host.find(u'.');
    if (dot != std::u16string::npos && !Mod::isIpAddress(host)) {
        data->name = host.substr(0, dot);
        data->domain = host.substr(dot + 1);
    } else {
        data->name = std::move(host);
    }
    if (displayName)
        data->displayname = *displayName;
    data->persistent = persistent;

    data->complete();
    // The id must be parsed before assignId, which skips a nil id for kinds other than
    // NewAttached.
    if (!idText.empty()) {
        Mod::Platform::parseGuid(idText, data->id);
        data->assignId(registry);
    }
    return Computer(std::move(data));
}

// The handle still owns a record, so the accessors work and give empty texts, port 0 and the nil
// id.
Computer Computer::bare(ComputerKind kind) {
    return Computer(std::make_unique<ComputerData>(kind));
}

// Built once, on first use. The 1 in the first byte of data4 shows up as the group "0100" and
// makes the id differ from nil, so assignId does not skip it.
const Guid& Computer::localMachineId() {
    static const Guid id = [] {
        Guid local;
        local.data4[0] = 1;
        return local;
    }();
    return id;
}

Computer Computer::makeLocal(ComputerIdRegistry& registry) {
    auto data = std::make_unique<ComputerData>(ComputerKind::LocalMachine);
    data->id = localMachineId();
    data->complete();
    data->assignId(registry);
    return Computer(std::move(data));
}

void Computer::registerAgain(ComputerIdRegistry& registry) const {
    if (!data_->resolved || !data_->registers())
        return;
    Guid id = data_->id; // its address is registered under this id already
    registry.assign(data_->address, false, id, [this] { return data_->hostXml(); });
}

std::u16string Computer::findHostXml(const Guid& id, const ComputerIdRegistry& registry) {
    return registry.lookupHostXml(id);
}

std::u16string Computer::name() const {
    return formatWString(u"%s", data_->name);
}
std::u16string Computer::fullName() const {
    return data_->fullName();
}
std::u16string Computer::hostPortText() const {
    return data_->hostPortText();
}
std::u16string Computer::key() const {
    return data_->key;
}
// The reference points into the record, so it stays valid while the record lives, even if the
// handle is moved.
const std::u16string& Computer::displayName() const {
    return data_->displayname;
}
const std::u16string& Computer::domain() const {
    return data_->domain;
}

std::u16string Computer::xmlName() const {
    return data_->escape(name());
}
std::u16string Computer::xmlFullName() const {
    return data_->escape(fullName());
}
std::u16string Computer::xmlHostPortText() const {
    return data_->escape(hostPortText());
}
std::u16string Computer::xmlKey() const {
    return data_->escape(data_->key);
}
std::u16string Computer::xmlDisplayName() const {
    return data_->escape(data_->displayname);
}

std::u16string Computer::hostXml() const {
    return data_->hostXml();
}

bool Computer::fitsXml() const {
    return data_->fitsXml();
}

const Guid& Computer::id() const {
    return data_->id;
}
uint16_t Computer::port() const {
    return data_->port;
}
ComputerKind Computer::kind() const {
    return data_->kind;
}
bool Computer::isPersistent() const {
    return data_->persistent;
}
bool Computer::isResolved() const {
    return data_->resolved;
}
const std::string& Computer::address() const {
    return data_->address;
}

// Each emplace_front puts its property before the earlier ones, so the calls run in reverse: id
// goes in first and is enumerated last. An unresolved record leaves the list unchanged.
void Computer::appendProps(Records& records) const {
    if (!data_->resolved)
        return;
    records.emplace_front();
    Record& record = records.front();
    record.emplace_front(u"id", Mod::Platform::formatGuid(data_->id));
    record.emplace_front(u"displayname", data_->displayname);
    record.emplace_front(u"name", data_->name);
    if (!data_->domain.empty())
        record.emplace_front(u"domain", data_->domain);
    record.emplace_front(u"port", data_->port);
}

// Here the domain is part of the name and not a property of its own, and persistent does not come
// from the record's flag.
void Computer::appendAttachedProps(Records& records) const {
    if (!data_->resolved)
        return;
    records.emplace_front();
    Record& record = records.front();
    record.emplace_front(u"name", data_->fullName());
    record.emplace_front(u"displayname", data_->displayname);
    record.emplace_front(u"port", data_->port);
    record.emplace_front(u"persistent", true);
}

} // namespace Mod::Params
