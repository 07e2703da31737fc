// The bound call of a notification loop: the starter of a watcher or listener, its object and
// the loop. The repeat waits copy it and so share the loop.
#pragma once
#include "async/NotificationLoop.h"
#include "types/Enums.h"
#include "types/ResultMap.h"

#include <memory>
#include <utility>

namespace Mod::Async {

template <class Object> class NotificationCall {
public:
    using Operation = Mod::Types::extResult_t (Object::*)(Mod::Enums::CallInfo,
                                                          const std::shared_ptr<NotificationLoop>&);

    NotificationCall(Operation operation, Object* object, std::shared_ptr<NotificationLoop> loop)
        : operation_(operation), object_(object), loop_(std::move(loop)) {}

    Mod::Types::extResult_t operator()(Mod::Enums::CallInfo callInfo) {
        return (object_->*operation_)(callInfo, loop_);
    }

    // A stop came after the loop was begun: its results are no longer reported.
    bool loopStopped() const { return loop_->stopped(); }

private:
    Operation operation_;
    Object* object_;
    std::shared_ptr<NotificationLoop> loop_;
};

} // namespace Mod::Async
