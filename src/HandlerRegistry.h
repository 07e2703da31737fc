// The native functions behind the exported JavaScript functions, registered by name by the
// files that define them; the module entry exports them in the order of its function index.
#pragma once
#include <nan.h>

namespace Mod::Handlers {

// Registers a handler under its JavaScript name (a static object in the defining file).
struct HandlerRegistration {
    HandlerRegistration(const char* name, Nan::FunctionCallback handler);
};

// The handler registered under the name, or null.
Nan::FunctionCallback findHandler(const char* name);

// The JavaScript function of a handler: it runs the handler inside the reading scope of its
// parameters, so that what a getter or Proxy trap throws goes back to the caller and the call
// runs nothing.
v8::Local<v8::Function> newExportedFunction(Nan::FunctionCallback handler);

} // namespace Mod::Handlers
