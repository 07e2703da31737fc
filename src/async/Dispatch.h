// dispatchCall: runs a bound call at once on the JavaScript thread or queues it on the pool.
#pragma once
#include "async/AsyncWorker.h"
#include "async/OperationsInFlight.h"
#include "async/ResultKind.h"
#include "types/Enums.h"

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
        value = toJsValue(result);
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

template <class Binder>
void dispatchCall(const Nan::FunctionCallbackInfo<v8::Value>& info, Binder&& bound,
                  Mod::Enums::DispatchMode mode = Mod::Enums::DispatchMode::ByCallback) {
    const bool hasCallback = info.Length() >= 1 && info[0]->IsFunction();
    if (!hasCallback && mode != Mod::Enums::DispatchMode::AlwaysQueued) {
        runSync(info, std::move(bound));
        return;
    }
    Nan::Callback* callback = hasCallback ? new Nan::Callback(info[0].As<v8::Function>()) : nullptr;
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
