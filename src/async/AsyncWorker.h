// The worker that carries one bound call to a libuv pool thread and its result back.
#pragma once
#include "async/ResultKind.h"
#include "types/Enums.h"
#include "types/ResultMap.h"

#include <type_traits>
#include <utility>

#include <nan.h>

namespace Mod::Async {

template <class Binder> class AsyncReWorker;

// Frees a result that has reached JavaScript on a pool thread, so that the JavaScript thread
// does not spend its time on the many small pieces of a long list.
class ResultRelease : public Nan::AsyncWorker {
public:
    explicit ResultRelease(ResultMap&& map)
        : Nan::AsyncWorker(nullptr, "Mod_Kez:ResultRelease"), map_(std::move(map)) {}
    void Execute() override { ResultMap().swap(map_); }
    void HandleOKCallback() override {}
    void HandleErrorCallback() override {}

private:
    ResultMap map_;
};

// Queues the release; without memory for it, the map goes here and now.
inline void releaseOnPool(ResultMap&& map) noexcept {
    try {
        // NAN's worker ownership: the worker deletes itself after completion.
        Nan::AsyncQueueWorker(new ResultRelease(std::move(map)));
    } catch (...) {
    }
}

template <class Binder> class AsyncWorker : public Nan::AsyncWorker {
public:
    using Result = std::invoke_result_t<Binder&, Mod::Enums::CallInfo>;

    AsyncWorker(Nan::Callback* callback, Binder&& binder)
        : Nan::AsyncWorker(callback, "Mod_Kez:AsyncWorker"), callInfo(Mod::Enums::CallInfo::Async),
          result(), binder(std::move(binder)) {}
    ~AsyncWorker() override = default;

    // Pool thread: run the operation; nothing may escape.
    void Execute() override { result = invokeGuarded(binder, callInfo); }

    // JavaScript thread: deliver the result.
    void HandleOKCallback() override {
        if (callback == nullptr || callback->IsEmpty())
            return;
        if constexpr (std::is_same_v<Result, Mod::Types::extResult_t>) {
            // A loop stopped since it was begun reports nothing more, whatever its call saw.
            if (result.state() == Mod::Enums::NotifyState::Finished || binder.loopStopped())
                return;
            callbackWithResult();
            if (result.state() == Mod::Enums::NotifyState::Changed && !binder.loopStopped())
                queueRepeat();
        } else {
            callbackWithResult();
        }
    }

protected:
    // Converts the result and calls the callback with it, or with no argument.
    void callbackWithResult() {
        Nan::HandleScope scope;
        v8::Local<v8::Value> value;
        try {
            value = toJsValue(result);
        } catch (...) {
            // A conversion that cannot allocate calls back without an argument.
        }
        if (value.IsEmpty()) {
            callback->Call(0, nullptr, async_resource);
        } else {
            v8::Local<v8::Value> argv[] = {value};
            callback->Call(1, argv, async_resource);
        }
        // A plain map is needed no more: it is freed on a pool thread rather than here. (A
        // notification result is kept, to be compared with the next one.)
        if constexpr (std::is_same_v<Result, ResultMap>)
            releaseOnPool(std::move(result));
    }

    // Hands the callback, the binder and the result to the next wait of a notification loop.
    void queueRepeat() {
        try {
            auto* next = new AsyncReWorker<Binder>(binder, callback, result);
            callback = nullptr; // the repeat worker owns it now
            Nan::AsyncQueueWorker(next);
        } catch (...) {
            // Without memory for the next wait the loop ends; the callback is released.
        }
    }

    Mod::Enums::CallInfo callInfo;
    Result result;
    Binder binder;
};

// A repeated wait of a notification loop; reports only results that differ from the last one.
template <class Binder> class AsyncReWorker : public AsyncWorker<Binder> {
    using Base = AsyncWorker<Binder>;

public:
    AsyncReWorker(const Binder& binder, Nan::Callback* callback,
                  const Mod::Types::extResult_t& last)
        : Base(callback, Binder(binder)), previous(last) {
        this->callInfo = Mod::Enums::CallInfo::AsyncRepeat;
    }
    ~AsyncReWorker() override = default;

    void HandleOKCallback() override {
        if (this->callback == nullptr || this->callback->IsEmpty())
            return;
        if (this->result.state() == Mod::Enums::NotifyState::Finished || this->binder.loopStopped())
            return;
        const bool report =
            previous.map.empty() || !Mod::Types::resultMapsEqual(this->result.map, previous.map);
        if (report)
            this->callbackWithResult();
        // The callback may have stopped the loop.
        if (this->result.state() == Mod::Enums::NotifyState::Changed && !this->binder.loopStopped())
            this->queueRepeat();
    }

private:
    Mod::Types::extResult_t previous;
};

} // namespace Mod::Async
