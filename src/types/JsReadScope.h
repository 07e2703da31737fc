// The reading of a call's parameters: what a getter or Proxy trap throws stops the reading and
// goes back to the caller, and the call then runs nothing.
#pragma once
#include <optional>

#include <nan.h>

namespace Mod::Types {

// Lives on the stack while one exported function runs (JavaScript thread only); the module's
// functions are exported inside one. Once a read has thrown, the property readers of this
// thread read nothing more.
class JsReadScope {
public:
    JsReadScope();
    // A reading that threw and was never ended throws on to the caller.
    ~JsReadScope();
    JsReadScope(const JsReadScope&) = delete;
    JsReadScope& operator=(const JsReadScope&) = delete;

    // True while the innermost open scope of this thread holds a caught exception.
    static bool failed();

    // Ends the reading of the innermost open scope, before the call runs. When a read threw,
    // the exception is thrown on to the caller and the answer is true: the call must then
    // return at once, without running anything.
    static bool endReading();

private:
    std::optional<Nan::TryCatch> tryCatch_;
    JsReadScope* outer_;
    bool open_ = true;
};

} // namespace Mod::Types
