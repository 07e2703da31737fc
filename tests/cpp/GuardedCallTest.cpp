// A bound operation that throws still yields a well-formed result of its kind.
#include "async/GuardedCall.h"

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>

namespace {

using Mod::Async::invokeGuarded;
using Mod::Enums::CallInfo;
using Mod::Enums::NotifyState;

TEST(GuardedCallTest, ThrowingOperationsGiveTheFailedResultOfTheirKind) {
    // The return type is spelled out because a body that only throws would be deduced as void,
    // which does not fit the std::function.
    std::function<ResultMap(CallInfo)> map = [](CallInfo) -> ResultMap { throw std::bad_alloc(); };
    ResultMap r = invokeGuarded(map, CallInfo::Async);
    // at() throws if the key is absent, which fails the test. The reference points into r, so r
    // must stay alive.
    const auto& record =
        r.at(Mod::Types::rootProp_t(u"result", Mod::Types::RootKind::Object)).front();
    EXPECT_EQ(record.front().name(), u"exitcode");
    EXPECT_EQ(record.front().intValue(), -99);

    // An int is not a std::exception, so a handler for that type alone would let it through.
    std::function<std::u16string(CallInfo)> text = [](CallInfo) -> std::u16string { throw 42; };
    EXPECT_EQ(invokeGuarded(text, CallInfo::Sync), u"");

    std::function<Mod::Types::extResult_t(CallInfo)> notify =
        [](CallInfo) -> Mod::Types::extResult_t { throw std::runtime_error("x"); };
    // A repeating call that throws also reports Finished.
    EXPECT_EQ(invokeGuarded(notify, CallInfo::AsyncRepeat).state(), NotifyState::Finished);

    std::function<std::nullptr_t(CallInfo)> nothing = [](CallInfo) -> std::nullptr_t { throw 1; };
    EXPECT_EQ(invokeGuarded(nothing, CallInfo::Async), nullptr);
}

TEST(GuardedCallTest, ResultsAndCallInfoPassThrough) {
    // Starts with a different value from the one passed below, so the check proves that the
    // argument arrived.
    CallInfo seen = CallInfo::Async;
    std::function<std::u16string(CallInfo)> text = [&](CallInfo c) {
        seen = c;
        return std::u16string(u"ok");
    };
    EXPECT_EQ(invokeGuarded(text, CallInfo::Sync), u"ok");
    EXPECT_EQ(seen, CallInfo::Sync);
}

} // namespace
