// The file of the loaded object that holds this code, found with dladdr, and a reference to
// it that keeps it loaded.
#include "platform/ModuleFile.h"

#include <cerrno>
#include <climits>
#include <dlfcn.h>
#include <filesystem>
#include <link.h>
#include <unistd.h>

#include "platform/LastError.h"
#include "platform/TextCompare.h"

namespace Mod::Platform {

namespace {

constexpr uint32_t kErrorModNotFound = 126; // ERROR_MOD_NOT_FOUND

// An address inside this code: the function itself.
const void* anchorAddress() {
    return reinterpret_cast<const void*>(&moduleFileName);
}

std::string executablePath() {
    char buffer[PATH_MAX + 1];
    ssize_t n = readlink("/proc/self/exe", buffer, PATH_MAX);
    if (n <= 0) {
        return {};
    }
    return std::string(buffer, static_cast<size_t>(n));
}

} // namespace

std::u16string moduleFileName() {
    Dl_info info{};
    link_map* map = nullptr;
    if (dladdr1(anchorAddress(), &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) == 0) {
        setLastError(kErrorModNotFound);
        return {};
    }
    std::string file;
    // The main program's link map has an empty name (and comes first in the chain).
    bool mainProgram = map != nullptr &&
                       (map->l_prev == nullptr || map->l_name == nullptr || map->l_name[0] == '\0');
    if (mainProgram) {
        file = executablePath();
    } else if (map != nullptr && map->l_name != nullptr) {
        file = map->l_name;
    } else if (info.dli_fname != nullptr) {
        file = info.dli_fname;
    }
    if (file.empty()) {
        setLastError(kErrorModNotFound);
        return {};
    }
    std::error_code error;
    std::filesystem::path path(file);
    if (!path.is_absolute() && !mainProgram && map != nullptr) {
        // Loaded under a relative path: the loader kept the folder it was loaded from, made
        // absolute with the working folder of that moment.
        char origin[PATH_MAX + 1] = {};
        if (dlinfo(map, RTLD_DI_ORIGIN, origin) == 0 && origin[0] == '/') {
            path = std::filesystem::path(origin) / path.filename();
        }
    }
    if (!path.is_absolute()) {
        path = std::filesystem::absolute(path, error);
        if (error) {
            setLastError(kErrorModNotFound);
            return {};
        }
    }
    return utf8ToUtf16(path.lexically_normal().string());
}

bool keepModuleLoaded() {
    Dl_info info{};
    if (dladdr(anchorAddress(), &info) == 0 || info.dli_fname == nullptr) {
        setLastError(kErrorModNotFound);
        return false;
    }
    // A reference of its own that is never given back, on a file that is never unloaded.
    if (dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE) == nullptr) {
        setLastError(kErrorModNotFound);
        return false;
    }
    return true;
}

} // namespace Mod::Platform
