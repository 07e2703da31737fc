// A shared library loaded with dlopen(RTLD_NOW | RTLD_LOCAL) and freed with dlclose.
#include "platform/SharedLibrary.h"

#include <dlfcn.h>

#include "platform/LastError.h"
#include "platform/TextCompare.h"

namespace Mod::Platform {

namespace {
constexpr uint32_t kErrorModNotFound = 126;  // ERROR_MOD_NOT_FOUND
constexpr uint32_t kErrorProcNotFound = 127; // ERROR_PROC_NOT_FOUND
constexpr uint32_t kErrorInvalidHandle = 6;  // ERROR_INVALID_HANDLE
} // namespace

SharedLibrary::~SharedLibrary() {
    free();
}

// The source is left with a null handle, so its destructor closes nothing and the library is
// closed once, by the new owner.
SharedLibrary::SharedLibrary(SharedLibrary&& other) noexcept : handle_(other.handle_) {
    other.handle_ = nullptr;
}

SharedLibrary& SharedLibrary::operator=(SharedLibrary&& other) noexcept {
    // Without this check a self-move would close the library and lose the handle.
    if (this != &other) {
        free();
        handle_ = other.handle_;
        other.handle_ = nullptr;
    }
    return *this;
}

bool SharedLibrary::load(const std::u16string& path) {
    // An empty path would make dlopen hand out the main program; a NUL would cut the path.
    if (path.empty() || path.find(u'\0') != std::u16string::npos) {
        setLastError(kErrorModNotFound);
        return false;
    }
    std::string file = utf16ToUtf8(path);
    dlerror();
    void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        setLastError(kErrorModNotFound);
        return false;
    }
    // The old library goes only after the new one has opened, which keeps it usable when dlopen
    // fails. Loading the same library again also works: dlopen counts references, so the count
    // goes from 1 to 2 and back to 1.
    free();
    handle_ = handle;
    return true;
}

void* SharedLibrary::symbol(const char* name) const {
    if (handle_ == nullptr) {
        setLastError(kErrorInvalidHandle);
        return nullptr;
    }
    if (name == nullptr) {
        setLastError(kErrorProcNotFound);
        return nullptr;
    }
    dlerror();
    void* address = dlsym(handle_, name);
    if (address == nullptr) {
        setLastError(kErrorProcNotFound);
    }
    return address;
}

// Clearing the handle makes a repeated call harmless, as when the destructor follows an explicit
// free. Addresses obtained from symbol() must not be used afterwards, because dlclose may unmap
// the code behind them.
void SharedLibrary::free() {
    if (handle_ != nullptr) {
        dlclose(handle_);
        handle_ = nullptr;
    }
}

} // namespace Mod::Platform
