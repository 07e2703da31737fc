// The id record: where each kind reads its GUID and the command fragment it writes.
#include "params/Id.h"

#include "FormatWString.h"
#include "params/Computer.h"

namespace Mod::Params {

// Pairs a GUID with a kind that decides both where it is read and how it is written. fromJs asks
// sourceOf for the object and property, then builds the record through fromGuid; toXml later picks
// the fragment by the same kind. The accessors dereference the record without a null test.
struct IdData {
    IdKind kind;
    Mod::Platform::Guid guid;
};

Id::Id(std::unique_ptr<IdData> data) : data_(std::move(data)) {}
Id::Id(Id&&) noexcept = default;
Id& Id::operator=(Id&&) noexcept = default;
Id::~Id() = default;

Id::Source Id::sourceOf(IdKind kind) {
    switch (kind) {
    case IdKind::SourceContainer:
        return {"sourcecontainer", "id"};
    case IdKind::DestinationContainer:
        return {"destinationcontainer", "id"};
    case IdKind::ParentContainer:
        return {"container", "parentid"};
    case IdKind::Computer:
        return {"computer", "id"};
    // Container, DeletedContainer and RenamedContainer share this source and differ only in what
    // toXml writes.
    default:
        return {"container", "id"};
    }
}

Id Id::fromGuid(const Mod::Platform::Guid& guid, IdKind kind) {
    return Id(std::make_unique<IdData>(IdData{kind, guid}));
}

std::u16string Id::toXml(const ComputerIdRegistry& registry) const {
    const char16_t* format = nullptr;
    switch (data_->kind) {
    case IdKind::SourceContainer:
    case IdKind::Container:
        format = u"<source GUID=\"%s\"/>";
        break;
    case IdKind::DestinationContainer:
        format = u"<destination GUID=\"%s\"/>";
        break;
    case IdKind::ParentContainer:
        format = u" parent=\"%s\"";
        break;
    case IdKind::DeletedContainer:
    case IdKind::RenamedContainer:
        format = u" guid=\"%s\"";
        break;
    case IdKind::Computer:
        // Already XML, escaped when it was registered.
        return Computer::findHostXml(data_->guid, registry);
    }
    // The switch has no default, so a kind value outside the enumeration arrives here with a null
    // format and gives the empty text.
    if (format == nullptr)
        return {};
    // The braced, upper-case GUID text holds no character that needs escaping.
    return formatWString(format, Mod::Platform::formatGuid(data_->guid));
}

bool Id::isSet() const {
    // An id that fromJs could not read keeps the nil GUID, so it counts as not set.
    return !data_->guid.isNil();
}
const Mod::Platform::Guid& Id::guid() const {
    return data_->guid;
}
IdKind Id::kind() const {
    return data_->kind;
}

} // namespace Mod::Params
