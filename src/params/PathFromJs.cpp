// Reading the folder path of a kind from a call's parameter object.
#include "params/Path.h"

#include "types/JsConvert.h"

namespace Mod::Params {

Path Path::fromJs(v8::Local<v8::Value> parameter, PathKind kind) {
    using namespace Mod::Types;
    std::u16string text;
    v8::Local<v8::Value> container = jsProperty(parameter, "container");
    if (container->IsObject())
        jsValueToWString(jsProperty(container, propertyOf(kind)), text);
    return fromText(text, kind);
}

} // namespace Mod::Params
