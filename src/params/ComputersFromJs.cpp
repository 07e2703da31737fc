// Reading the known-computers array and the known-computers document text of a call.
#include "params/Computers.h"

#include "types/JsConvert.h"
#include "types/JsReadScope.h"

#include <forward_list>

namespace Mod::Params {

Computers Computers::fromJs(v8::Local<v8::Value> parameter) {
    using namespace Mod::Types;
    std::forward_list<v8::Local<v8::Object>> elements;
    jsArrayToObjectList(jsProperty(parameter, "knownComputers"), elements);
    elements.reverse(); // the reader gives them in reverse array order
    std::vector<KnownComputerFields> entries;
    for (v8::Local<v8::Object> element : elements) {
        KnownComputerFields entry;
        jsValueToWString(jsProperty(element, "name"), entry.name);
        jsValueToWString(jsProperty(element, "displayname"), entry.displayname);
        jsValueToBool(jsProperty(element, "persistent"), entry.persistent);
        jsValueToUint16(jsProperty(element, "port"), entry.port);
        entries.push_back(std::move(entry));
    }
    if (JsReadScope::failed())
        return Computers(); // a read threw: the call runs nothing
    return fromEntries(entries);
}

void readKnownComputersXml(v8::Local<v8::Value> parameter, std::string& target) {
    target.clear();
    Mod::Types::jsValueToUtf8String(Mod::Types::jsProperty(parameter, "knownComputers"), target);
}

} // namespace Mod::Params
