// dispatchCall: runs a bound call at once on the JavaScript thread or queues it on the pool.
#pragma once
#include "async/AsyncWorker.h"
#include "async/ResultKind.h"
#include "types/Enums.h"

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
    auto* worker = new AsyncWorker<std::decay_t<Binder>>(callback, std::move(bound));
    Nan::AsyncQueueWorker(worker);
}

} // namespace Mod::Async
