// Entry::fromJs: reads the kind's properties of the parameter's `entry` object.
#include "params/Entry.h"

#include "types/JsConvert.h"

#include <algorithm>

namespace Mod::Params {

Entry Entry::fromJs(v8::Local<v8::Value> parameter, EntryKind kind) {
    EntryFields fields;
    // jsProperty answers undefined unless its value is an object, so a missing or non-object
    // `entry` reads nothing.
    const v8::Local<v8::Value> entry = Mod::Types::jsProperty(parameter, "entry");
    if (entry->IsObject()) {
        for (const EntryRead& read : readsOf(kind)) {
            const v8::Local<v8::Value> value = Mod::Types::jsProperty(entry, read.property);
            if (read.text != nullptr) {
                Mod::Types::jsValueToWString(value, fields.*read.text);
            } else {
                Mod::Types::jsValueToInt32(value, fields.*read.number);
                if (!value->IsNullOrUndefined() && !value->IsInt32())
                    fields.numberMistyped = true;
            }
        }
    }
    // The file path goes to the file system, not into a document; as before it ends at its
    // first NUL.
    if (kind == EntryKind::FilePath) {
        std::u16string& path = fields.filepath;
        path.resize(std::min(path.size(), path.find(u'\0')));
    }
    return fromFields(kind, fields);
}

Entry Entry::fromJs(v8::Local<v8::Value> parameter, uint32_t kind) {
    return fromJs(parameter, static_cast<EntryKind>(kind));
}

} // namespace Mod::Params
