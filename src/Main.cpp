// Module entry: the module record, the static start-up in its fixed order, the exit hook and
// the export of every JavaScript function.
#include "Handlers.h"
#include "ModuleGlobals.h"
#include "library/CKezAPI.h"
#include "library/PropTypeTable.h"
#include "params/ComputerIdRegistry.h"
#include "params/ResolveHost.h"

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
    libraryObject()->shutdown();
}

using Handler = Nan::FunctionCallback;

struct ExportRow {
    const char* name;
    Handler handler;
    bool twin; // also exported under the name with the suffix "Sync"
};

// In the order of the module's function index.
const ExportRow kExports[] = {
    {"isAvailable", Mod::Handlers::isAvailable, false},
    {"abortTask", Mod::Handlers::abortTask, true},
    {"getLicenses", Mod::Handlers::getLicenses, true},
    {"deleteOffline", Mod::Handlers::deleteOffline, true},
    {"getOfflineTransferableLks", Mod::Handlers::getOfflineTransferableLks, true},
    {"deleteLicenseKey", Mod::Handlers::deleteLicenseKey, true},
    {"upgradeLicenseKey", Mod::Handlers::upgradeLicenseKey, true},
    {"downgradeLicenseKey", Mod::Handlers::downgradeLicenseKey, true},
    {"transferLicense", Mod::Handlers::transferLicense, true},
    {"getUpgradeInfo", Mod::Handlers::getUpgradeInfo, true},
    {"getVersionInfo", Mod::Handlers::getVersionInfo, true},
    {"getFileVersionInfoForPxt", Mod::Handlers::getFileVersionInfoForPxt, true},
    {"getMatchingLicenseKey", Mod::Handlers::getMatchingLicenseKey, true},
    {"getLicenseMetadata", Mod::Handlers::getLicenseMetadata, true},
};

void initModule(v8::Local<v8::Object> exports, v8::Local<v8::Value>, void*) {
    node::AtExit(node::GetCurrentEnvironment(Nan::GetCurrentContext()), onNodeExit, nullptr);
    for (const ExportRow& row : kExports) {
        Nan::Export(exports, row.name, row.handler);
        if (row.twin)
            Nan::Export(exports, (std::string(row.name) + "Sync").c_str(), row.handler);
    }
}

} // namespace

// The static constructor as Node's module declaration exports it.
extern "C" {
__attribute__((visibility("default"))) void (*_register_Mod_Kez_)() = registerModule;
}
