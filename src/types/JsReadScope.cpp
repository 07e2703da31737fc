// The reading scope of a call's parameters: a catch for what getters and Proxy traps throw.
#include "types/JsReadScope.h"

namespace Mod::Types {

namespace {

// The innermost open scope; handlers run on the JavaScript thread only.
thread_local JsReadScope* current = nullptr;

} // namespace

JsReadScope::JsReadScope() : outer_(current) {
    tryCatch_.emplace();
    current = this;
}

JsReadScope::~JsReadScope() {
    if (open_)
        current = outer_;
}

bool JsReadScope::failed() {
    return current != nullptr && current->tryCatch_ && current->tryCatch_->HasCaught();
}

bool JsReadScope::rethrowIfThrown() {
    if (!open_)
        return false;
    open_ = false;
    current = outer_;
    if (tryCatch_->HasCaught()) {
        tryCatch_->ReThrow();
        return true;
    }
    tryCatch_.reset();
    return false;
}

} // namespace Mod::Types
