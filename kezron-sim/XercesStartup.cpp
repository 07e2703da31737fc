// Starts the XML library once for the stand-in; never terminated.
#include "XercesStartup.h"

#include <mutex>

#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/XMLException.hpp>

namespace KezronSim {

bool ensureXerces() {
    static std::once_flag once;
    static bool started = false;
    std::call_once(once, [] {
        try {
            // Reference-counted: the module's own start and ours do not disturb each other.
            xercesc::XMLPlatformUtils::Initialize();
            started = true;
        } catch (...) {
            started = false;
        }
    });
    return started;
}

} // namespace KezronSim
