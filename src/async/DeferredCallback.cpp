// A callback called from a zero-time timer of the event loop.
#include "async/DeferredCallback.h"

#include <memory>

namespace Mod::Async {

DeferredCallback::DeferredCallback(v8::Local<v8::Function> function)
    : callback_(function), resource_("Mod_Kez:DeferredCallback") {}

void DeferredCallback::queue(v8::Local<v8::Function> function) noexcept {
    try {
        std::unique_ptr<DeferredCallback> pending(new DeferredCallback(function));
        uv_loop_t* loop = Nan::GetCurrentEventLoop();
        if (uv_timer_init(loop, &pending->timer_) != 0)
            return;
        pending->timer_.data = pending.get();
        if (uv_timer_start(&pending->timer_, onTimer, 0, 0) != 0) {
            // The handle is initialised: it is freed by its close callback.
            uv_close(reinterpret_cast<uv_handle_t*>(&pending.release()->timer_), onClose);
            return;
        }
        static_cast<void>(pending.release()); // owned by the timer until it is closed
    } catch (...) {
        // Without memory for it the callback is not called.
    }
}

void DeferredCallback::onTimer(uv_timer_t* timer) {
    auto* self = static_cast<DeferredCallback*>(timer->data);
    uv_close(reinterpret_cast<uv_handle_t*>(timer), onClose);
    Nan::HandleScope scope;
    self->callback_.Call(0, nullptr, &self->resource_);
}

void DeferredCallback::onClose(uv_handle_t* handle) {
    Nan::HandleScope scope; // the async resource is destroyed with it
    std::unique_ptr<DeferredCallback> done(static_cast<DeferredCallback*>(handle->data));
}

} // namespace Mod::Async
