// The four kinds of operation result and how each reaches JavaScript.
#pragma once
#include "types/JsConvert.h"
#include "types/ResultMap.h"

#include <cstddef>
#include <string>

#include <nan.h>

namespace Mod::Async {

// What a result becomes in JavaScript; an empty handle means "no value".
inline v8::Local<v8::Value> toJsValue(const ResultMap& map) { return Mod::Types::resultToJsObject(map); }
inline v8::Local<v8::Value> toJsValue(const Mod::Types::extResult_t& ext) {
    return Mod::Types::resultToJsObject(ext.map);
}
inline v8::Local<v8::Value> toJsValue(const std::u16string& text) { return Mod::Types::toJsString(text); }
inline v8::Local<v8::Value> toJsValue(std::nullptr_t) { return v8::Local<v8::Value>(); }

// The result an operation stands for when it failed by throwing: a well-formed value of its
// kind, so that nothing escapes into libuv or V8. A result map carries the error result with
// exitcode -99; a text is empty; a notification ends its loop without a callback.
constexpr int32_t kUnexpectedFailureCode = -99;
inline const char16_t* unexpectedFailureText() { return u"The operation failed unexpectedly."; }

template <class R> R failedResult();
template <> inline ResultMap failedResult<ResultMap>() {
    return Mod::Types::makeErrorResult(kUnexpectedFailureCode, unexpectedFailureText());
}
template <> inline std::u16string failedResult<std::u16string>() { return std::u16string(); }
template <> inline std::nullptr_t failedResult<std::nullptr_t>() { return nullptr; }
template <> inline Mod::Types::extResult_t failedResult<Mod::Types::extResult_t>() {
    return Mod::Types::extResult_t(Mod::Enums::NotifyState::Finished);
}

// Runs the bound call and turns anything it throws into the failed result of its kind.
template <class Binder>
auto invokeGuarded(Binder& binder, Mod::Enums::CallInfo callInfo) noexcept
    -> std::invoke_result_t<Binder&, Mod::Enums::CallInfo> {
    using R = std::invoke_result_t<Binder&, Mod::Enums::CallInfo>;
    try {
        return binder(callInfo);
    } catch (...) {
        try {
            return failedResult<R>();
        } catch (...) {
            return R();
        }
    }
}

} // namespace Mod::Async
