// Handlers of the computer and rights functions.
#include "HandlerRegistry.h"

#include "ModuleGlobals.h"
#include "async/Dispatch.h"
#include "params/Computer.h"
#include "params/Entry.h"
#include "params/Id.h"
#include "types/JsConvert.h"

#include <functional>

using Mod::Async::dispatchCall;
using Mod::Params::Computer;
using Mod::Params::ComputerKind;
using Mod::Params::Entry;
using Mod::Params::EntryKind;
using Mod::Params::Id;
using Mod::Params::IdKind;
using Mod::Types::argAfterCallback;
using std::placeholders::_1;

namespace Mod::Handlers {

namespace {

// Turns JavaScript calls into calls on the library object. A handler converts the argument after
// the callback into a native parameter, binds it to a KezLibrary method and gives the binding to
// dispatchCall, which supplies the call info for _1. Conversion comes first because V8 values may
// be touched only on the JavaScript thread, while the bound call may run elsewhere. The array at
// the end registers the handlers by name when the module is loaded.
NAN_METHOD(openSession) {
    Entry language = Entry::fromJs(argAfterCallback(info), EntryKind::LanguageId);
    dispatchCall(info,
                 std::bind(&KezLibrary::openSession, libraryObject(), _1, std::move(language)));
}

NAN_METHOD(getComputerRights) {
    Id computer = Id::fromJs(argAfterCallback(info), IdKind::Computer);
    // The binding owns the moved Id, so the call doesn't depend on this function's locals.
    dispatchCall(
        info, std::bind(&KezLibrary::getComputerRights, libraryObject(), _1, std::move(computer)));
}

NAN_METHOD(setComputerRights) {
    Entry rights = Entry::fromJs(argAfterCallback(info), EntryKind::Rights);
    dispatchCall(info,
                 std::bind(&KezLibrary::setComputerRights, libraryObject(), _1, std::move(rights)));
}

NAN_METHOD(checkComputer) {
    // Same kind as in getInstalledSoftware, so both functions read their computer by the same
    // rules.
    Computer computer = Computer::fromJs(argAfterCallback(info), ComputerKind::CommandTarget);
    dispatchCall(info,
                 std::bind(&KezLibrary::checkComputer, libraryObject(), _1, std::move(computer)));
}

NAN_METHOD(getInstalledSoftware) {
    Computer computer = Computer::fromJs(argAfterCallback(info), ComputerKind::CommandTarget);
    dispatchCall(info, std::bind(&KezLibrary::getInstalledSoftware, libraryObject(), _1,
                                 std::move(computer)));
}

} // namespace

// Const at namespace scope gives internal linkage, so other handler files can use the same array
// name.
const HandlerRegistration registrations[] = {
    {"openSession", openSession},
    {"getComputerRights", getComputerRights},
    {"setComputerRights", setComputerRights},
    {"checkComputer", checkComputer},
    {"getInstalledSoftware", getInstalledSoftware},
};

} // namespace Mod::Handlers
