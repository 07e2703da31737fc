// Loading a shared library at run time and finding its entry points.
#pragma once
#include <string>

namespace Mod::Platform {

// Owns one loaded library; frees it when destroyed.
class SharedLibrary {
public:
    SharedLibrary() = default;
    ~SharedLibrary();
    SharedLibrary(SharedLibrary&& other) noexcept;
    SharedLibrary& operator=(SharedLibrary&& other) noexcept;
    SharedLibrary(const SharedLibrary&) = delete;
    SharedLibrary& operator=(const SharedLibrary&) = delete;

    // Loads the library at the path (UTF-8 for dlopen, RTLD_NOW | RTLD_LOCAL; a path without
    // a slash is searched like dlopen searches). On success a library held before is freed;
    // on failure (last error 126, ERROR_MOD_NOT_FOUND) the object is left as it was. The
    // empty path and a path holding NUL are refused.
    bool load(const std::u16string& path);
    // The address of an exported symbol, or null (last error 127, ERROR_PROC_NOT_FOUND).
    void* symbol(const char* name) const;
    bool isLoaded() const { return handle_ != nullptr; }
    void free();

private:
    void* handle_ = nullptr;
};

} // namespace Mod::Platform
