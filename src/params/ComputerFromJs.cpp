// Reading the object "computer" of a call's parameter object into a computer record.
#include "params/Computer.h"

#include "types/JsConvert.h"
#include "types/JsReadScope.h"

#include <algorithm>

namespace Mod::Params {

Computer Computer::fromJs(v8::Local<v8::Value> parameter, ComputerKind kind) {
    using namespace Mod::Types;
    ComputerFields fields;
    v8::Local<v8::Value> computer = jsProperty(parameter, "computer");
    if (!computer->IsObject())
        return fromFields(fields, kind);
    if (kind == ComputerKind::NewAttached || kind == ComputerKind::ExistingAttached)
        jsValueToGuid(jsProperty(computer, "id"), fields.id);
    jsValueToWString(jsProperty(computer, "name"), fields.name);
    if (kind != ComputerKind::CommandTarget)
        jsValueToWString(jsProperty(computer, "displayname"), fields.displayname);
    jsValueToWString(jsProperty(computer, "domain"), fields.domain);
    jsValueToUint16(jsProperty(computer, "port"), fields.port);
    // A read that threw ends the call before it runs: no lookup, no registration.
    if (JsReadScope::failed())
        return bare(kind);
    // The display name enters no command document; as before it ends at its first NUL.
    fields.displayname.resize(std::min(fields.displayname.size(), fields.displayname.find(u'\0')));
    return fromFields(fields, kind);
}

} // namespace Mod::Params
