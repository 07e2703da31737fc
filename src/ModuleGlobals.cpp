// Creation and deletion of the process-wide objects.
#include "ModuleGlobals.h"

#include <cstdlib>
#include <exception>

#include <xercesc/util/PlatformUtils.hpp>

std::unique_ptr<KezLibrary> gLibrary;

void createModuleGlobals() {
    try {
        xercesc::XMLPlatformUtils::Initialize("en_US");
        gLibrary = std::make_unique<KezLibrary>();
    } catch (...) {
        // There is no partly initialised module.
        std::terminate();
    }
    std::atexit(destroyModuleGlobals);
}

void destroyModuleGlobals() {
    gLibrary.reset();
    xercesc::XMLPlatformUtils::Terminate();
}
