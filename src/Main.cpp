// Module entry: the module record, the static start-up in its fixed order, the exit hook and
// the export of every JavaScript function.
#include "HandlerRegistry.h"
#include "ModuleGlobals.h"
#include "async/OperationsInFlight.h"
#include "library/CKezAPI.h"
#include "library/PropTypeTable.h"
#include "params/ComputerIdRegistry.h"
#include "params/ResolveHost.h"
#include "platform/ModuleFile.h"

#include <cstdlib>
#include <string>

#include <nan.h>
#include <node.h>

namespace {

void initModule(v8::Local<v8::Object> exports, v8::Local<v8::Value>, void*);

node::node_module gModuleRecord = {
    NODE_MODULE_VERSION, // the module version of the Node.js headers the add-on is built with
    0,                   // flags
    nullptr,             // library handle
    "src/Main",          // file name
    initModule,          // register function
    nullptr,             // context-aware register function
    "Mod_Kez",           // module name
    nullptr,             // private data
    nullptr,             // link (Node fills it)
};

void registerModule() {
    node_module_register(&gModuleRecord);
}

void stopSocketLibraryAtExit() {
    Mod::Params::WinSockSession::stop();
}

// Everything that must exist before the first JavaScript call, in order; each teardown is
// registered right after its start-up, so process exit runs them in reverse.
struct ModuleLoad {
    ModuleLoad() {
        registerModule();
        Mod::Library::initPropTypeTable();
        std::atexit(Mod::Library::destroyPropTypeTable);
        createModuleGlobals();
        Mod::Params::ComputerIdRegistry::instance();
        Mod::Params::WinSockSession::start();
        std::atexit(stopSocketLibraryAtExit);
        CKezAPI::registerApiInstanceCleanup();
    }
} gModuleLoad;

void onNodeExit(void*) {
    // Commands queued from an exit listener, or still running, finish before the client API is
    // cleaned up and the teardown at process exit destroys what they use. Those that still run
    // after the wait are asked to end, on the shared session and on private ones alike; the
    // process cannot end before them anyway, because the thread pool is joined at process
    // exit, so waiting for them costs no time.
    if (!Mod::Async::OperationsInFlight::waitForAll()) {
        libraryObject()->abortRunningTask();
        Mod::Async::OperationsInFlight::waitForAllUnbounded();
    }
    libraryObject()->shutdown();
}

struct ExportRow {
    const char* name;
    bool twin; // also exported under the name with the suffix "Sync"
};

// The module's function index, in its order.
const ExportRow kExports[] = {
    {"isAvailable", false},
    {"xml2knownComputers", true},
    {"removeAllAttachedComputers", true},
    {"openSession", true},
    {"getAttachedComputers", true},
    {"getLocalMachineInfo", true},
    {"addAttachedComputer", true},
    {"abortTask", true},
    {"modifyAttachedComputer", true},
    {"removeAttachedComputer", true},
    {"getComputerRights", true},
    {"setComputerRights", true},
    {"knownComputers2Xml", true},
    {"startAttachedComputersNotifications", false},
    {"stopAttachedComputersNotifications", true},
    {"getLoadIntoTargetInfo", true},
    {"getLoadFromTargetInfo", true},
    {"getContainers", true},
    {"createContainer", true},
    {"renameContainer", true},
    {"deleteContainer", true},
    {"getLicenses", true},
    {"deleteOffline", true},
    {"getOfflineTransferableLks", true},
    {"deleteLicenseKey", true},
    {"upgradeLicenseKey", true},
    {"downgradeLicenseKey", true},
    {"transferLicense", true},
    {"getUpgradeInfo", true},
    {"getAddInMenus", true},
    {"getTargetOcxParam", true},
    {"sendTargetOcxParam", true},
    {"initializePlugins", true},
    {"getHistory", true},
    {"reportGetConfig", true},
    {"networkGetConfig", true},
    {"reportSetConfig", true},
    {"reportGetEntries", true},
    {"getReportEntriesAsXML", true},
    {"reportManual", true},
    {"getStatisticData", true},
    {"getUsedFiles", true},
    {"putHistory", true},
    {"removeFromHistory", true},
    {"addToHistory", true},
    {"getVersionInfo", true},
    {"getFileVersionInfoForPxt", true},
    {"checkComputer", true},
    {"getProtocolEntries", true},
    {"search", true},
    {"deleteProtocolEntries", true},
    {"getInstalledSoftware", true},
    {"getTargetInfo", true},
    {"getTargetLkDemand", true},
    {"closeTarget", true},
    {"getMatchingLicenseKey", true},
    {"getAddColumns", true},
    {"getLicenseMetadata", true},
    {"startUsbNotifications", false},
    {"stopUsbNotifications", true},
};

// The module queues its work on the default loop, which only the main thread runs; a worker
// thread has a loop of its own.
bool onMainThread() {
    return node::GetCurrentEventLoop(v8::Isolate::GetCurrent()) == uv_default_loop();
}

void initModule(v8::Local<v8::Object> exports, v8::Local<v8::Value>, void*) {
    // The process-wide objects exist from the load on and are destroyed at process exit, so
    // the file stays loaded until then, even when the thread that loaded it ends and closes it.
    Mod::Platform::keepModuleLoaded();
    if (!onMainThread()) {
        Nan::ThrowError("Mod_Kez loads only in the main thread, not in a worker thread.");
        return;
    }
    // Once per process, however often the exports are made.
    static bool exitHookRegistered = false;
    if (!exitHookRegistered) {
        node::AtExit(node::GetCurrentEnvironment(Nan::GetCurrentContext()), onNodeExit, nullptr);
        exitHookRegistered = true;
    }
    for (const ExportRow& row : kExports) {
        Nan::FunctionCallback handler = Mod::Handlers::findHandler(row.name);
        if (handler == nullptr)
            continue; // its operation is not built yet
        Nan::Set(exports, Nan::New(row.name).ToLocalChecked(),
                 Mod::Handlers::newExportedFunction(handler));
        if (row.twin)
            Nan::Set(exports, Nan::New(std::string(row.name) + "Sync").ToLocalChecked(),
                     Mod::Handlers::newExportedFunction(handler));
    }
}

} // namespace

// The static constructor as Node's module declaration exports it.
extern "C" {
__attribute__((visibility("default"))) void (*_register_Mod_Kez_)() = registerModule;

// Node calls this entry when the library is already in the process, so that its static
// constructors do not register the module record again: a load in a worker thread after the
// main thread, or a second load of the file.
__attribute__((visibility("default"))) void NODE_MODULE_INITIALIZER(v8::Local<v8::Object> exports,
                                                                    v8::Local<v8::Value> module,
                                                                    v8::Local<v8::Context>) {
    initModule(exports, module, nullptr);
}
}
