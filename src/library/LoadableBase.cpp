// Loading from absolute paths or from paths below the module's own folder.
#include "library/LoadableBase.h"

#include "platform/ModuleFile.h"
#include "platform/TextCompare.h"

#include <filesystem>
#include <system_error>

namespace Mod::Base {

namespace {
bool isAbsolute(const std::u16string& path) {
    return !path.empty() && path[0] == u'/';
}
} // namespace

bool makeModuleFolderPath(std::u16string& folder) {
    std::u16string file = Mod::Platform::moduleFileName();
    if (file.empty() || file.size() > 260)
        return false;
    size_t slash = file.rfind(u'/');
    if (slash == std::u16string::npos)
        return false;
    // Keeps the slash so that a relative path can be appended directly: "/opt/app/mod.so" gives
    // "/opt/app/".
    std::u16string candidate = file.substr(0, slash + 1);
    std::error_code error;
    if (!std::filesystem::is_directory(Mod::Platform::utf16ToUtf8(candidate), error))
        return false;
    // Written only after the checks have passed, so a failure leaves the caller's string
    // untouched.
    folder = std::move(candidate);
    return true;
}

bool LoadableBase::load(const std::u16string& path) {
    if (isAbsolute(path)) {
        path_ = path;
    } else {
        std::u16string folder;
        if (makeModuleFolderPath(folder))
            path_ = folder + path;
    }
    state_ = -1;
    return true;
}

bool LibraryLoader::load(const std::u16string& path) {
    if (!LoadableBase::load(path))
        return false;
    // A module already held stays in place and counts as success, even when the new path is
    // relative.
    if (module_.isLoaded())
        return true;
    // Tests the argument itself, not the path built by the base: with no module held, a relative
    // path ends here.
    if (!isAbsolute(path))
        return false;
    return module_.load(path);
}

} // namespace Mod::Base
