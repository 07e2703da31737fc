// Handlers of the licence-key folder functions.
#include "HandlerRegistry.h"

#include "ModuleGlobals.h"
#include "async/Dispatch.h"
#include "params/Computer.h"
#include "params/Id.h"
#include "params/Path.h"
#include "types/JsConvert.h"

#include <functional>

using Mod::Async::dispatchCall;
using Mod::Params::Computer;
using Mod::Params::ComputerKind;
using Mod::Params::Id;
using Mod::Params::IdKind;
using Mod::Params::Path;
using Mod::Params::PathKind;
using Mod::Types::argAfterCallback;
using std::placeholders::_1;

namespace Mod::Handlers {

namespace {

// Serves the folder functions by reading native Id, Path and Computer values and binding them to
// KezLibrary methods for dispatchCall. Handlers with several parameters read all of them from the
// same JavaScript argument, and the kind given to fromJs selects which one is meant. The reads are
// separate statements, which fixes their order; inside one std::bind call the order would be
// unspecified.
NAN_METHOD(getContainers) {
    Computer computer = Computer::fromJs(argAfterCallback(info), ComputerKind::CommandTarget);
    dispatchCall(info,
                 std::bind(&KezLibrary::getContainers, libraryObject(), _1, std::move(computer)));
}

NAN_METHOD(createContainer) {
    // The Id names the parent here, whereas deleteContainer and renameContainer read the Id of the
    // folder itself.
    Id parent = Id::fromJs(argAfterCallback(info), IdKind::ParentContainer);
    Path folder = Path::fromJs(argAfterCallback(info), PathKind::Path);
    dispatchCall(info, std::bind(&KezLibrary::createContainer, libraryObject(), _1,
                                 std::move(parent), std::move(folder)));
}

NAN_METHOD(deleteContainer) {
    Id folder = Id::fromJs(argAfterCallback(info), IdKind::DeletedContainer);
    // Uses the same path kind as createContainer, but next to the Id of the folder to delete.
    Path path = Path::fromJs(argAfterCallback(info), PathKind::Path);
    dispatchCall(info, std::bind(&KezLibrary::deleteContainer, libraryObject(), _1,
                                 std::move(folder), std::move(path)));
}

NAN_METHOD(renameContainer) {
    Id folder = Id::fromJs(argAfterCallback(info), IdKind::RenamedContainer);
    // Both names have the type Path, so the compiler can't notice a swap. The new name comes
    // first, here and in the binding below.
    Path newName = Path::fromJs(argAfterCallback(info), PathKind::NewPath);
    Path oldName = Path::fromJs(argAfterCallback(info), PathKind::OldPath);
    dispatchCall(info, std::bind(&KezLibrary::renameContainer, libraryObject(), _1,
                                 std::move(folder), std::move(newName), std::move(oldName)));
}

} // namespace

// Built during static initialisation; each element's constructor enters its name and function in
// the handler table.
const HandlerRegistration registrations[] = {
    {"getContainers", getContainers},
    {"createContainer", createContainer},
    {"renameContainer", renameContainer},
    {"deleteContainer", deleteContainer},
};

} // namespace Mod::Handlers
