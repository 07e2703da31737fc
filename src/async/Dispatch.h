// dispatchCall: runs a bound call at once on the JavaScript thread or queues it on the pool.
#pragma once
#include "async/AsyncWorker.h"
#include "async/DeferredCallback.h"
#include "async/OperationsInFlight.h"
#include "async/ResultKind.h"
#include "types/Enums.h"
#include "types/JsReadScope.h"

#include <cstddef>
#include <type_traits>
#include <utility>

#include <nan.h>

namespace Mod::Async {

// Synchronous path: run the call with CallInfo::Sync and return its converted result.
template <class Binder>
void runSync(const Nan::FunctionCallbackInfo<v8::Value>& info, Binder&& bound) {
    Binder local(std::move(bound));
    auto result = invokeGuarded(local, Mod::Enums::CallInfo::Sync);
    v8::Local<v8::Value> value;
    try {
        value = toJsValue(std::move(result));
    } catch (...) {
        // A conversion that cannot allocate leaves the return value undefined.
    }
    if (!value.IsEmpty())
        info.GetReturnValue().Set(value);
}

// A queued operation that the exit waits for. Notification waits are not counted: they last
// until their watcher or listener is stopped, which the exit does itself.
template <class Binder> class CountedWorker : public AsyncWorker<Binder> {
public:
    CountedWorker(Nan::Callback* callback, Binder&& binder)
        : AsyncWorker<Binder>(callback, std::move(binder)) {
        OperationsInFlight::queued();
    }
    void Execute() override {
        AsyncWorker<Binder>::Execute();
        OperationsInFlight::finished();
    }
};

// An operation without result that must not wait for a pool thread (the stops of the
// notification loops, whose waits may hold every one): run at once with CallInfo::Sync, then
// call a function given as first argument from the event loop, with no argument.
template <class Binder>
void runThenCallBack(const Nan::FunctionCallbackInfo<v8::Value>& info, Binder&& bound) {
    static_assert(
        std::is_same_v<std::invoke_result_t<Binder&, Mod::Enums::CallInfo>, std::nullptr_t>,
        "only an operation without result is run this way");
    Binder local(std::move(bound));
    invokeGuarded(local, Mod::Enums::CallInfo::Sync);
    if (info.Length() >= 1 && info[0]->IsFunction())
        DeferredCallback::queue(info[0].As<v8::Function>());
}

template <class Binder>
void dispatchCall(const Nan::FunctionCallbackInfo<v8::Value>& info, Binder&& bound,
                  Mod::Enums::DispatchMode mode = Mod::Enums::DispatchMode::ByCallback) {
    // The parameters are read: when a read threw, the exception goes back and nothing runs.
    if (Mod::Types::JsReadScope::endReading())
        return;
    // Only an operation without result is run then called back; others go by their callback.
    if constexpr (std::is_same_v<std::invoke_result_t<Binder&, Mod::Enums::CallInfo>,
                                 std::nullptr_t>) {
        if (mode == Mod::Enums::DispatchMode::RunThenCallBack) {
            runThenCallBack(info, std::move(bound));
            return;
        }
    }
    const bool hasCallback = info.Length() >= 1 && info[0]->IsFunction();
    if (!hasCallback) {
        runSync(info, std::move(bound));
        return;
    }
    Nan::Callback* callback = new Nan::Callback(info[0].As<v8::Function>());
    // NAN's worker ownership: the worker deletes itself (and its callback) after completion.
    using Plain = std::decay_t<Binder>;
    Nan::AsyncWorker* worker = nullptr;
    if constexpr (std::is_same_v<typename AsyncWorker<Plain>::Result, Mod::Types::extResult_t>)
        worker = new AsyncWorker<Plain>(callback, std::move(bound));
    else
        worker = new CountedWorker<Plain>(callback, std::move(bound));
    Nan::AsyncQueueWorker(worker);
}

} // namespace Mod::Async
