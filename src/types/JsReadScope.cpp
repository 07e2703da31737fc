// The reading scope of a call's parameters: a catch for what getters and Proxy traps throw.
#include "types/JsReadScope.h"

namespace Mod::Types {

namespace {

// The innermost open scope; exported functions run on the JavaScript thread only.
thread_local JsReadScope* current = nullptr;

} // namespace

JsReadScope::JsReadScope() : outer_(current) {
    tryCatch_.emplace();
    current = this;
}

JsReadScope::~JsReadScope() {
    if (!open_)
        return;
    current = outer_;
    if (tryCatch_->HasCaught())
        tryCatch_->ReThrow();
}

bool JsReadScope::failed() {
    return current != nullptr && current->tryCatch_ && current->tryCatch_->HasCaught();
}

bool JsReadScope::endReading() {
    JsReadScope* scope = current;
    if (scope == nullptr)
        return false;
    scope->open_ = false;
    current = scope->outer_;
    if (scope->tryCatch_->HasCaught()) {
        scope->tryCatch_->ReThrow();
        return true;
    }
    // The call runs outside the catch.
    scope->tryCatch_.reset();
    return false;
}

} // namespace Mod::Types
