// A reference by GUID to a licence-key container or to a computer, and its command fragment.
#pragma once
#include "params/ComputerIdRegistry.h"
#include "platform/Guid.h"
#include "types/JsForward.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Mod::Params {

// Which property is read and which fragment is written.
enum class IdKind : int32_t {
    SourceContainer = 0,      // sourcecontainer.id -> <source GUID="{...}"/>
    DestinationContainer = 1, // destinationcontainer.id -> <destination GUID="{...}"/>
    Container = 2,            // container.id -> <source GUID="{...}"/>
    ParentContainer = 3,      // container.parentid -> ` parent="{...}"`
    DeletedContainer = 4,     // container.id -> ` guid="{...}"`
    RenamedContainer = 5,     // container.id -> ` guid="{...}"`
    Computer = 6,             // computer.id -> the host XML registered for the GUID
};

struct IdData;

// A move-only handle owning one record, built complete and never changed. A moved-from
// handle owns nothing and must not be read.
class Id {
public:
    // Where an id of a kind is read from: parameter[object][property].
    struct Source {
        const char* object;
        const char* property;
    };
    static Source sourceOf(IdKind kind);

    // Reads the id of the kind from the parameter object (JavaScript thread only). A
    // missing, mistyped or malformed id leaves the nil GUID.
    static Id fromJs(v8::Local<v8::Value> parameter, IdKind kind);
    static Id fromGuid(const Mod::Platform::Guid& guid, IdKind kind);

    Id(Id&&) noexcept;
    Id& operator=(Id&&) noexcept;
    Id(const Id&) = delete;
    Id& operator=(const Id&) = delete;
    ~Id();

    // The fragment of the kind; the GUID is written whatever it holds (the nil GUID too).
    // The computer kind answers the registered host XML, or the empty text.
    std::u16string toXml(const ComputerIdRegistry& registry = ComputerIdRegistry::instance()) const;
    // The GUID is not the nil GUID.
    bool isSet() const;
    const Mod::Platform::Guid& guid() const;
    IdKind kind() const;

private:
    explicit Id(std::unique_ptr<IdData> data);
    std::unique_ptr<IdData> data_;
};

} // namespace Mod::Params
