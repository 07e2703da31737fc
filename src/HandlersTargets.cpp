// Handlers of the target and plug-in functions.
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

using TargetCommand = ResultMap (KezLibrary::*)(Mod::Enums::CallInfo, const Id&) const;
using ComputerCommand = ResultMap (KezLibrary::*)(Mod::Enums::CallInfo, const Computer&) const;

// A command on the target named by container.id.
void onTarget(Nan::NAN_METHOD_ARGS_TYPE info, TargetCommand command) {
    // The parameter is read before the dispatch, because dispatchCall ends the reading and runs
    // nothing when a read threw.
    Id target = Id::fromJs(argAfterCallback(info), IdKind::Container);
    // The binding owns the moved target, since a queued call runs on a pool thread after this
    // handler has returned. The place _1 receives the CallInfo: Async when the first argument is a
    // function, which then gets the result, otherwise Sync with the result returned directly.
    dispatchCall(info, std::bind(command, libraryObject(), _1, std::move(target)));
}

// A command on the computer of the property "computer".
void onComputer(Nan::NAN_METHOD_ARGS_TYPE info, ComputerCommand command) {
    Computer computer = Computer::fromJs(argAfterCallback(info), ComputerKind::CommandTarget);
    // The result is a ResultMap, so a queued command becomes a CountedWorker, which the exit hook
    // waits for before it shuts the library down.
    dispatchCall(info, std::bind(command, libraryObject(), _1, std::move(computer)));
}

NAN_METHOD(getTargetInfo) {
    onTarget(info, &KezLibrary::getTargetInfo);
}

NAN_METHOD(getTargetLkDemand) {
    onTarget(info, &KezLibrary::getTargetLkDemand);
}

NAN_METHOD(getLoadFromTargetInfo) {
    onTarget(info, &KezLibrary::getLoadFromTargetInfo);
}

NAN_METHOD(getLoadIntoTargetInfo) {
    onTarget(info, &KezLibrary::getLoadIntoTargetInfo);
}

NAN_METHOD(closeTarget) {
    onTarget(info, &KezLibrary::closeTarget);
}

NAN_METHOD(getAddColumns) {
    onTarget(info, &KezLibrary::getAddColumns);
}

NAN_METHOD(getAddInMenus) {
    onComputer(info, &KezLibrary::getAddInMenus);
}

NAN_METHOD(initializePlugins) {
    onComputer(info, &KezLibrary::initializePlugins);
}

// onComputer binds one parameter only, so the three reads are written out here, all before
// dispatchCall.
NAN_METHOD(getTargetOcxParam) {
    Computer computer = Computer::fromJs(argAfterCallback(info), ComputerKind::CommandTarget);
    Entry plugin = Entry::fromJs(argAfterCallback(info), EntryKind::Plugin);
    Entry subPlugin = Entry::fromJs(argAfterCallback(info), EntryKind::SubPlugin);
    // Both plug-in arguments are of type Entry, so the compiler would accept them swapped; their
    // order must follow the member function's parameters.
    dispatchCall(info, std::bind(&KezLibrary::getTargetOcxParam, libraryObject(), _1,
                                 std::move(computer), std::move(plugin), std::move(subPlugin)));
}

NAN_METHOD(sendTargetOcxParam) {
    Computer computer = Computer::fromJs(argAfterCallback(info), ComputerKind::CommandTarget);
    Entry plugin = Entry::fromJs(argAfterCallback(info), EntryKind::Plugin);
    Entry subPlugin = Entry::fromJs(argAfterCallback(info), EntryKind::SubPlugin);
    Entry command = Entry::fromJs(argAfterCallback(info), EntryKind::Command);
    dispatchCall(info, std::bind(&KezLibrary::sendTargetOcxParam, libraryObject(), _1,
                                 std::move(computer), std::move(plugin), std::move(subPlugin),
                                 std::move(command)));
}

} // namespace

// Main.cpp skips a name of kExports for which findHandler returns null, so the spelling must agree
// in both tables. One row also serves the twin: getTargetInfo and getTargetInfoSync share a
// handler, and the first argument decides whether the call is queued.
const HandlerRegistration registrations[] = {
    {"getLoadIntoTargetInfo", getLoadIntoTargetInfo},
    {"getLoadFromTargetInfo", getLoadFromTargetInfo},
    {"getAddInMenus", getAddInMenus},
    {"getTargetOcxParam", getTargetOcxParam},
    {"sendTargetOcxParam", sendTargetOcxParam},
    {"initializePlugins", initializePlugins},
    {"getTargetInfo", getTargetInfo},
    {"getTargetLkDemand", getTargetLkDemand},
    {"closeTarget", closeTarget},
    {"getAddColumns", getAddColumns},
};

} // namespace Mod::Handlers
