// Base classes of things that load from a path: LoadableBase and LibraryLoader.
#pragma once
#include "platform/SharedLibrary.h"

#include <cstdint>
#include <string>

namespace Mod::Base {

class LoadableBase {
public:
    LoadableBase() = default;
    virtual ~LoadableBase() = default;
    LoadableBase(const LoadableBase&) = delete;
    LoadableBase& operator=(const LoadableBase&) = delete;

    virtual bool initialize() = 0;
    // An absolute path becomes the object's path; a relative one is taken below the folder of
    // the module's own file. Sets the state word to -1.
    virtual bool load(const std::u16string& path);

    const std::u16string& path() const { return path_; }
    int32_t state() const { return state_; }

private:
    int32_t state_ = 0;
    std::u16string path_;
};

class LibraryLoader : private LoadableBase {
public:
    bool initialize() override = 0;
    bool load(const std::u16string& path) override;
    bool hasModule() const { return module_.isLoaded(); }

protected:
    using LoadableBase::path;

private:
    Mod::Platform::SharedLibrary module_;
};

// The folder of the module's own file, with a trailing separator; false when it is unknown
// or not a directory.
bool makeModuleFolderPath(std::u16string& folder);

} // namespace Mod::Base
