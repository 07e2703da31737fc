// Reading the id of a kind from a call's parameter object.
#include "params/Id.h"

#include "types/JsConvert.h"

namespace Mod::Params {

Id Id::fromJs(v8::Local<v8::Value> parameter, IdKind kind) {
    using namespace Mod::Types;
    Mod::Platform::Guid guid;
    const Source source = sourceOf(kind);
    v8::Local<v8::Value> holder = jsProperty(parameter, source.object);
    if (holder->IsObject())
        jsValueToGuid(jsProperty(holder, source.property), guid);
    return fromGuid(guid, kind);
}

} // namespace Mod::Params
