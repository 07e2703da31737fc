// License::fromJs: reads the kind's licence-key object of the parameter object.
#include "params/License.h"

#include "types/JsConvert.h"

namespace Mod::Params {

License License::fromJs(v8::Local<v8::Value> parameter, LicenseKind kind) {
    using namespace Mod::Types;
    LicenseData fields;
    // jsProperty answers undefined unless its value is an object, so a missing or non-object
    // licence object reads nothing.
    const v8::Local<v8::Value> object = jsProperty(parameter, objectNameOf(kind));
    if (object->IsObject()) {
        jsValueToWString(jsProperty(object, "name"), fields.name);
        jsValueToWString(jsProperty(object, "serialid"), fields.serialid);
        if (readsPathAndPcName(kind)) {
            jsValueToWString(jsProperty(object, "path"), fields.path);
            jsValueToWString(jsProperty(object, "pcname"), fields.pcname);
        }
        jsValueToGuid(jsProperty(object, "plugintype"), fields.plugintype);
    }
    return fromFields(kind, fields);
}

License License::fromJs(v8::Local<v8::Value> parameter, uint32_t kind) {
    return fromJs(parameter, static_cast<LicenseKind>(kind));
}

} // namespace Mod::Params
