// The process-wide holder of the licence manager's client API and its table of entry points.
#pragma once
#include "library/KezApiExports.h"
#include "platform/SharedLibrary.h"

#include <memory>
#include <stdexcept>

// The loaded library and its seven entry points; all null until loaded.
class CKezAPIImpl {
public:
    CKezAPIImpl() = default;
    virtual ~CKezAPIImpl();
    CKezAPIImpl(const CKezAPIImpl&) = delete;
    CKezAPIImpl& operator=(const CKezAPIImpl&) = delete;

    // Finds the library through the registry and loads it; throws std::runtime_error with
    // "KEZ API registry is corrupt!", "KEZ API not found!" (also for a folder that is empty
    // or relative) or "A function is missing!".
    void load();

    Mod::Platform::SharedLibrary module;
    KezGlobalInitFn KezGlobalInit = nullptr;
    KezGlobalCleanupFn KezGlobalCleanup = nullptr;
    KezSessionInitFn KezSessionInit = nullptr;
    KezSessionCleanupFn KezSessionCleanup = nullptr;
    KezAbortTaskFn KezAbortTask = nullptr;
    KezExecFn KezExec = nullptr;
    KezExecCleanupFn KezExecCleanup = nullptr;

private:
    void clear();
};

class CKezAPI {
public:
    virtual ~CKezAPI() = default;

    // The singleton, loading the library on the first successful call; a failed load throws
    // and leaves the next call to try again from the registry read on.
    static CKezAPI& instance();
    // Registers the deletion of the singleton (and so the freeing of the library) at exit.
    static void registerApiInstanceCleanup();

    const CKezAPIImpl& api() const { return *impl_; }
    const CKezAPIImpl* operator->() const { return impl_.get(); }

private:
    explicit CKezAPI(std::unique_ptr<CKezAPIImpl> impl) : impl_(std::move(impl)) {}
    std::unique_ptr<CKezAPIImpl> impl_;
};

// Registry location of the client API's folder.
inline constexpr const char16_t* kSharedPathKey = u"Software\\CORVANE\\PLOVA\\Global";
inline constexpr const char16_t* kSharedPathValue = u"SharedPath";
