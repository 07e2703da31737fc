// Creation and deletion of the process-wide objects.
#include "ModuleGlobals.h"

#include <cstdlib>
#include <exception>

#include <xercesc/util/PlatformUtils.hpp>

ModuleGlobals& moduleGlobals() {
    // First used by createModuleGlobals, so the holder outlives destroyModuleGlobals, which is
    // registered after it.
    static ModuleGlobals globals;
    return globals;
}

void createModuleGlobals() {
    ModuleGlobals& globals = moduleGlobals();
    try {
        xercesc::XMLPlatformUtils::Initialize("en_US");
        globals.library = std::make_unique<KezLibrary>();
        // Its listener is idle: no thread runs until the first start.
        globals.usbNotifier = std::make_unique<UsbNotifier>();
        // Its watcher is idle: no thread runs until the first start.
        globals.computers = std::make_unique<KezComputers>();
    } catch (...) {
        // There is no partly initialised module.
        std::terminate();
    }
    std::atexit(destroyModuleGlobals);
}

void destroyModuleGlobals() {
    ModuleGlobals& globals = moduleGlobals();
    globals.library.reset();
    globals.usbNotifier.reset(); // stops the listener when it runs
    globals.computers.reset();   // stops the watcher thread when it runs
    xercesc::XMLPlatformUtils::Terminate();
}
