// Finding and loading the client API once per process.
#include "library/CKezAPI.h"

#include "platform/LastError.h"
#include "platform/Registry.h"

#include <atomic>
#include <cstdlib>
#include <mutex>

namespace {

// The folder named by SharedPath; throws when the key or value is missing or not REG_SZ.
std::u16string readSharedPath() {
    using namespace Mod::Platform;
    int32_t status = kRegSuccess;
    auto key = RegistryKey::open(Hive::LocalMachine, kSharedPathKey, &status);
    if (!key) {
        setLastError(static_cast<uint32_t>(status));
        throw std::runtime_error("KEZ API registry is corrupt!");
    }
    auto value = key->queryValue(kSharedPathValue, &status);
    if (!value || value->type != RegType::Sz) {
        setLastError(static_cast<uint32_t>(value ? kRegInvalidParameter : status));
        throw std::runtime_error("KEZ API registry is corrupt!");
    }
    std::u16string folder(value->data.size() / 2, u'\0');
    for (size_t i = 0; i < folder.size(); ++i)
        folder[i] = static_cast<char16_t>(value->data[2 * i] | (value->data[2 * i + 1] << 8));
    size_t nul = folder.find(u'\0');
    if (nul != std::u16string::npos)
        folder.resize(nul);
    return folder;
}

// The library's file below the folder: QRD/libkezapi64x.so.
std::u16string libraryPath(std::u16string folder) {
    if (!folder.empty() && folder.back() != u'/')
        folder += u'/';
    return folder + u"QRD/libkezapi64x.so";
}

// The once-flag of the singleton: the mutex lets one caller load while the others wait; a
// failed load leaves the instance unset so that the next caller tries again.
std::mutex gInstanceMutex;
std::atomic<CKezAPI*> gInstanceReady{nullptr};
// A function-local holder: it is made on first use, before the deletion at exit is
// registered, so that deletion always finds it alive.
std::unique_ptr<CKezAPI>& instanceHolder() {
    static std::unique_ptr<CKezAPI> holder;
    return holder;
}

void deleteInstance() {
    std::lock_guard<std::mutex> lock(gInstanceMutex);
    gInstanceReady.store(nullptr);
    instanceHolder().reset();
}

} // namespace

CKezAPIImpl::~CKezAPIImpl() {
    clear();
}

void CKezAPIImpl::clear() {
    module.free();
    KezGlobalInit = nullptr;
    KezGlobalCleanup = nullptr;
    KezSessionInit = nullptr;
    KezSessionCleanup = nullptr;
    KezAbortTask = nullptr;
    KezExec = nullptr;
    KezExecCleanup = nullptr;
}

void CKezAPIImpl::load() {
    const std::u16string folder = readSharedPath();
    // Only an absolute folder names the client API: an empty or relative one would be taken
    // from the process's working folder, and code from wherever that is would be loaded.
    if (folder.empty() || folder.front() != u'/')
        throw std::runtime_error("KEZ API not found!");
    const std::u16string path = libraryPath(folder);
    if (!module.load(path))
        throw std::runtime_error("KEZ API not found!");
    KezGlobalInit = reinterpret_cast<KezGlobalInitFn>(module.symbol("KezGlobalInit"));
    KezGlobalCleanup = reinterpret_cast<KezGlobalCleanupFn>(module.symbol("KezGlobalCleanup"));
    KezSessionInit = reinterpret_cast<KezSessionInitFn>(module.symbol("KezSessionInit"));
    KezSessionCleanup = reinterpret_cast<KezSessionCleanupFn>(module.symbol("KezSessionCleanup"));
    KezAbortTask = reinterpret_cast<KezAbortTaskFn>(module.symbol("KezAbortTask"));
    KezExec = reinterpret_cast<KezExecFn>(module.symbol("KezExec"));
    KezExecCleanup = reinterpret_cast<KezExecCleanupFn>(module.symbol("KezExecCleanup"));
    if (!KezGlobalInit || !KezGlobalCleanup || !KezSessionInit || !KezSessionCleanup ||
        !KezAbortTask || !KezExec || !KezExecCleanup) {
        clear();
        throw std::runtime_error("A function is missing!");
    }
}

CKezAPI& CKezAPI::instance() {
    if (CKezAPI* ready = gInstanceReady.load(std::memory_order_acquire))
        return *ready;
    std::lock_guard<std::mutex> lock(gInstanceMutex);
    if (!instanceHolder()) {
        auto impl = std::make_unique<CKezAPIImpl>();
        impl->load(); // throws; nothing is kept
        instanceHolder().reset(new CKezAPI(std::move(impl)));
        gInstanceReady.store(instanceHolder().get(), std::memory_order_release);
    }
    return *instanceHolder();
}

void CKezAPI::registerApiInstanceCleanup() {
    instanceHolder();
    std::atexit(deleteInstance);
}
