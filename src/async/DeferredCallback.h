// A JavaScript callback called with no argument from the event loop once the running
// JavaScript has returned, without a thread of the pool.
#pragma once
#include <nan.h>

namespace Mod::Async {

class DeferredCallback {
public:
    // On the JavaScript thread. Nothing is called when the callback cannot be set up.
    static void queue(v8::Local<v8::Function> function) noexcept;

    DeferredCallback(const DeferredCallback&) = delete;
    DeferredCallback& operator=(const DeferredCallback&) = delete;

private:
    explicit DeferredCallback(v8::Local<v8::Function> function);
    static void onTimer(uv_timer_t* timer);
    static void onClose(uv_handle_t* handle);

    Nan::Callback callback_;
    Nan::AsyncResource resource_;
    uv_timer_t timer_{};
};

} // namespace Mod::Async
