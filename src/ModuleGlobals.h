// The process-wide objects that live as long as the loaded module.
#pragma once
#include "computers/KezComputers.h"
#include "computers/UsbNotifier.h"
#include "library/KezLibrary.h"

#include <memory>

// The owners of the process-wide objects. They are set once while the module loads and
// emptied by destroyModuleGlobals at process exit.
struct ModuleGlobals {
    std::unique_ptr<KezLibrary> library;
    std::unique_ptr<UsbNotifier> usbNotifier;
    std::unique_ptr<KezComputers> computers;
};
ModuleGlobals& moduleGlobals();

// The one KezLibrary.
inline KezLibrary* libraryObject() {
    return moduleGlobals().library.get();
}

// The one KezComputers.
inline KezComputers* computersObject() {
    return moduleGlobals().computers.get();
}

// The one UsbNotifier.
inline UsbNotifier* usbNotifierObject() {
    return moduleGlobals().usbNotifier.get();
}

// Starts the XML library and creates the process-wide objects; registers their deletion at exit.
void createModuleGlobals();
// Deletes the process-wide objects and terminates the XML library.
void destroyModuleGlobals();
