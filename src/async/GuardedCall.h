// Running a bound call so that nothing it throws escapes into libuv or V8.
#pragma once
#include "types/Enums.h"
#include "types/ResultMap.h"

#include <cstddef>
#include <string>
#include <type_traits>

namespace Mod::Async {

// The result an operation stands for when it failed by throwing: a well-formed value of its
// kind. A result map carries the error result with exitcode -99; a text is empty; an
// operation without result gives nothing; a notification ends its loop without a callback.
constexpr int32_t kUnexpectedFailureCode = -99;
inline const char16_t* unexpectedFailureText() {
    return u"The operation failed unexpectedly.";
}

template <class R> R failedResult();
template <> inline ResultMap failedResult<ResultMap>() {
    return Mod::Types::makeErrorResult(kUnexpectedFailureCode, unexpectedFailureText());
}
template <> inline std::u16string failedResult<std::u16string>() {
    return std::u16string();
}
template <> inline std::nullptr_t failedResult<std::nullptr_t>() {
    return nullptr;
}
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
            return R(); // not even the error record could be made
        }
    }
}

} // namespace Mod::Async
