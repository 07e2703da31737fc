// Entry::fromJs: reads the kind's properties of the parameter's `entry` object.
#include "params/Entry.h"

#include "types/JsConvert.h"

namespace Mod::Params {

Entry Entry::fromJs(v8::Local<v8::Value> parameter, EntryKind kind) {
    EntryFields fields;
    // jsProperty answers undefined unless its value is an object, so a missing or non-object
    // `entry` reads nothing.
    const v8::Local<v8::Value> entry = Mod::Types::jsProperty(parameter, "entry");
    if (entry->IsObject()) {
        for (const EntryRead& read : readsOf(kind)) {
            const v8::Local<v8::Value> value = Mod::Types::jsProperty(entry, read.property);
            if (read.text != nullptr)
                Mod::Types::jsValueToWString(value, fields.*read.text);
            else
                Mod::Types::jsValueToInt32(value, fields.*read.number);
        }
    }
    return fromFields(kind, fields);
}

Entry Entry::fromJs(v8::Local<v8::Value> parameter, uint32_t kind) {
    return fromJs(parameter, static_cast<EntryKind>(kind));
}

} // namespace Mod::Params
