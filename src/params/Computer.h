// A licence-manager endpoint: host name, DNS domain, port, display name and process-wide id.
#pragma once
#include "params/ComputerIdRegistry.h"
#include "platform/Guid.h"
#include "types/JsForward.h"
#include "types/ResultMap.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace Mod::Params {

// How a record is read, completed, registered and written.
enum class ComputerKind : uint32_t {
    NewAttached = 0,      // addAttachedComputer, addToHistory, removeFromHistory
    ExistingAttached = 1, // modifyAttachedComputer
    StoredAttached = 2,   // an attached computer read back from the registry
    LocalMachine = 3,     // this machine
    CommandTarget = 4,    // the target of one licence-manager command
    KnownHost = 5,        // an entry of the known-computers list or document
};

// The licence manager's port when none is given.
constexpr uint16_t kDefaultLicenceManagerPort = 4410;

// What JavaScript gave in the object "computer". A field keeps its default when the
// property was missing or of the wrong type.
struct ComputerFields {
    Mod::Platform::Guid id; // set only from a braced GUID text that is not the nil GUID
    std::u16string name;
    std::u16string displayname;
    std::u16string domain;
    uint16_t port = 0;
};

struct ComputerData;

// A move-only handle owning one record, which is complete once a factory returns and never
// changes afterwards. A moved-from handle owns nothing and must not be read.
//
// Texts and XML: the plain accessors (name, fullName, hostPortText, key, displayName)
// give the raw texts, for result properties and the registry. Wherever a text of a computer
// goes into an XML command document, use its xml...() twin: the same text escaped for an
// XML attribute value (& < > " as entity references, LF CR TAB as character references).
// hostXml() and findHostXml() are XML already. Never escape an xml...() text again.
class Computer {
public:
    // Reads the property "computer" of the parameter object (JavaScript thread only).
    static Computer fromJs(v8::Local<v8::Value> parameter, ComputerKind kind);

    // The record of the fields as read by fromJs: NewAttached and ExistingAttached take all
    // fields, CommandTarget ignores id and display name, the other kinds ignore the id. A
    // port suffix in the name ("pc01:5000") wins over the port field for NewAttached,
    // ExistingAttached and CommandTarget. Completed and registered.
    static Computer fromFields(const ComputerFields& fields, ComputerKind kind,
                               ComputerIdRegistry& registry = ComputerIdRegistry::instance());

    // A record from a host text "name[.domain][:port]". An absent display name differs from
    // an empty one only in being absent; both become the host-port text. A non-empty id text
    // that is no braced GUID gives a record with only its kind (not completed, not resolved,
    // not registered); an empty id text leaves the record unregistered with the nil id.
    static Computer fromText(const std::u16string& hostText,
                             const std::optional<std::u16string>& displayName,
                             const std::u16string& idText, bool persistent, ComputerKind kind,
                             ComputerIdRegistry& registry = ComputerIdRegistry::instance());

    // A record with only its kind: not completed, not resolved, not registered.
    static Computer bare(ComputerKind kind);

    // The local machine: its name, display name "localhost", the active TCP port, the fixed
    // id {00000000-0000-0000-0100-000000000000}; completed and registered.
    static Computer makeLocal(ComputerIdRegistry& registry = ComputerIdRegistry::instance());

    // The fixed id of the local machine.
    static const Mod::Platform::Guid& localMachineId();

    // Registers a resolved record once more, so that its id names this record's host again
    // after another record built on its address registered its own host XML for that id.
    // Records of the kinds and ids that are never registered stay unregistered.
    void registerAgain(ComputerIdRegistry& registry = ComputerIdRegistry::instance()) const;

    // The host XML registered for the GUID, or the empty text.
    static std::u16string
    findHostXml(const Mod::Platform::Guid& id,
                const ComputerIdRegistry& registry = ComputerIdRegistry::instance());

    Computer(Computer&&) noexcept;
    Computer& operator=(Computer&&) noexcept;
    Computer(const Computer&) = delete;
    Computer& operator=(const Computer&) = delete;
    ~Computer();

    // Raw texts.
    std::u16string name() const;         // the name alone
    std::u16string fullName() const;     // name.domain, or the name
    std::u16string hostPortText() const; // name.domain:port, or name:port
    std::u16string key() const;          // CommandTarget only: name[.domain]:port as given
    const std::u16string& displayName() const;
    const std::u16string& domain() const;

    // The same texts escaped for an XML attribute value.
    std::u16string xmlName() const;
    std::u16string xmlFullName() const;
    std::u16string xmlHostPortText() const;
    std::u16string xmlKey() const;
    std::u16string xmlDisplayName() const;

    // The record's XML fragment: a host element (KnownHost) or a source element.
    std::u16string hostXml() const;

    const Mod::Platform::Guid& id() const;
    uint16_t port() const;
    ComputerKind kind() const;
    bool isPersistent() const;
    bool isResolved() const;
    // True when an XML document can carry every character of the name and the domain; a
    // record whose texts do not fit is never resolved.
    bool fitsXml() const;
    // The 14 address bytes of the lookup; empty when the record did not resolve.
    const std::string& address() const;

    // When resolved, a new record in front of the others with (as JavaScript enumerates
    // them) port, domain (when not empty), name, displayname, id.
    void appendProps(Mod::Types::Records& records) const;
    // When resolved, a new record in front of the others with persistent (always true),
    // port, displayname, name (the full name).
    void appendAttachedProps(Mod::Types::Records& records) const;

private:
    explicit Computer(std::unique_ptr<ComputerData> data);
    std::unique_ptr<ComputerData> data_;
};

} // namespace Mod::Params
