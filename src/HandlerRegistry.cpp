// The table of registered handlers.
#include "HandlerRegistry.h"

#include "types/JsReadScope.h"

#include <string>
#include <unordered_map>
#include <vector>

namespace Mod::Handlers {

namespace {
// Two stores lie behind the exported functions. The map links names to handlers:
// HandlerRegistration objects fill it and findHandler reads it. The vector holds handlers that
// newExportedFunction has turned into JavaScript functions, which all enter through
// callInReadingScope and differ only in the index they carry as data.
std::unordered_map<std::string, Nan::FunctionCallback>& table() {
    // Local to the function, so the map is built on first use, whatever order the files' static
    // registrations run in.
    static std::unordered_map<std::string, Nan::FunctionCallback> handlers;
    return handlers;
}

// The exported handlers; a function's data is its index here.
std::vector<Nan::FunctionCallback>& exported() {
    static std::vector<Nan::FunctionCallback> handlers;
    return handlers;
}

NAN_METHOD(callInReadingScope) {
    const uint32_t index = Nan::To<uint32_t>(info.Data()).FromJust();
    Mod::Types::JsReadScope reading;
    exported()[index](info);
}
} // namespace

HandlerRegistration::HandlerRegistration(const char* name, Nan::FunctionCallback handler) {
    // A name registered twice keeps the later handler.
    table()[name] = handler;
}

Nan::FunctionCallback findHandler(const char* name) {
    auto it = table().find(name);
    return it == table().end() ? nullptr : it->second;
}

v8::Local<v8::Function> newExportedFunction(Nan::FunctionCallback handler) {
    exported().push_back(handler);
    // Entries are only appended, so an index stays valid once handed out: the first function gets
    // 0, the second 1.
    const auto index = static_cast<uint32_t>(exported().size() - 1);
    return Nan::GetFunction(
               Nan::New<v8::FunctionTemplate>(callInReadingScope, Nan::New<v8::Uint32>(index)))
        .ToLocalChecked();
}

} // namespace Mod::Handlers
