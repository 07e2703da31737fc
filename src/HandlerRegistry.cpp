// The table of registered handlers.
#include "HandlerRegistry.h"

#include <string>
#include <unordered_map>

namespace Mod::Handlers {

namespace {
std::unordered_map<std::string, Nan::FunctionCallback>& table() {
    static std::unordered_map<std::string, Nan::FunctionCallback> handlers;
    return handlers;
}
} // namespace

HandlerRegistration::HandlerRegistration(const char* name, Nan::FunctionCallback handler) {
    table()[name] = handler;
}

Nan::FunctionCallback findHandler(const char* name) {
    auto it = table().find(name);
    return it == table().end() ? nullptr : it->second;
}

} // namespace Mod::Handlers
