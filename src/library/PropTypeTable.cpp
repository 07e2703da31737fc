// The table of answer element names whose values are numbers or booleans; every other element
// carries text. Built once, read-only afterwards, so it is read from any thread without a lock.
#include "library/PropTypeTable.h"

#include <unordered_map>

namespace Mod::Library {

namespace {

using Mod::Types::PropType;

const std::unordered_map<std::u16string, PropType>& table() {
    // "read_logblook" is the name under which the licence manager sends that right.
    static const std::unordered_map<std::u16string, PropType> types = {
        {u"statelog", PropType::Int32},
        {u"statephy", PropType::Int32},
        {u"status", PropType::Int32},
        {u"type", PropType::Int32},
        {u"iconindex", PropType::Int32},
        {u"value", PropType::Int32},
        {u"validity", PropType::Int32},
        {u"validityact", PropType::Int32},
        {u"productversion", PropType::UInt32},
        {u"count", PropType::UInt32},
        {u"timestep", PropType::UInt32},
        {u"timeunit", PropType::UInt32},
        {u"delete_lk", PropType::Bool},
        {u"delete_logbook", PropType::Bool},
        {u"display_lk", PropType::Bool},
        {u"read_logblook", PropType::Bool},
        {u"transfer_lk_fromclient", PropType::Bool},
        {u"transfer_lk_toclient", PropType::Bool},
        {u"upgrade_lk", PropType::Bool},
    };
    return types;
}

} // namespace

void initPropTypeTable() {
    table();
}

void destroyPropTypeTable() {}

PropType propTypeOf(const std::u16string& elementName) {
    const auto& types = table();
    const auto found = types.find(elementName);
    return found == types.end() ? PropType::Text : found->second;
}

} // namespace Mod::Library
