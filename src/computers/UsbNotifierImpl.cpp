// The making and unmaking of the USB volume notifier's lock and condition.
#include "computers/UsbNotifierImpl.h"

#include <stdexcept>

UsbNotifierImpl::UsbNotifierImpl() {
    if (uv_mutex_init(&mutex) != 0)
        throw std::runtime_error("the USB notifier's mutex cannot be made");
    if (uv_cond_init(&condition) != 0) {
        uv_mutex_destroy(&mutex);
        throw std::runtime_error("the USB notifier's condition cannot be made");
    }
}

UsbNotifierImpl::~UsbNotifierImpl() {
    uv_cond_destroy(&condition);
    uv_mutex_destroy(&mutex);
}
