// Handlers of the attached-computers functions, their notifications and the known-computers
// document.
#include "HandlerRegistry.h"

#include "ModuleGlobals.h"
#include "async/Dispatch.h"
#include "async/NotificationCall.h"
#include "params/Computer.h"
#include "params/Computers.h"
#include "params/Id.h"
#include "types/JsConvert.h"

#include <functional>
#include <memory>
#include <string>

#include <node.h>

using Mod::Async::dispatchCall;
using Mod::Enums::DispatchMode;
using Mod::Params::Computer;
using Mod::Params::ComputerKind;
using Mod::Params::Computers;
using Mod::Params::Id;
using Mod::Params::IdKind;
using Mod::Types::argAfterCallback;
using std::placeholders::_1;

namespace Mod::Handlers {

namespace {

// Connects the attached-computers functions to the object from computersObject(). Most handlers
// read their parameter, bind it to a KezComputers method and pass the binding to dispatchCall,
// which fills in the call info. The notification pair works differently: start opens a loop and
// hands it over with the call, and stop must get through even while such loops occupy the thread
// pool. The first start also registers an exit hook that stops the loops before Node waits for its
// threads.
NAN_METHOD(xml2knownComputers) {
    std::string document;
    // The reader fills a plain string, so the bound call works on native text and needs no V8
    // handle.
    Mod::Params::readKnownComputersXml(argAfterCallback(info), document);
    dispatchCall(info, std::bind(&KezComputers::xml2knownComputers, computersObject(), _1,
                                 std::move(document)));
}

NAN_METHOD(knownComputers2Xml) {
    Computers computers = Computers::fromJs(argAfterCallback(info));
    dispatchCall(info, std::bind(&KezComputers::knownComputers2Xml, computersObject(), _1,
                                 std::move(computers)));
}

NAN_METHOD(removeAllAttachedComputers) {
    // No parameter is read, so the binding holds just the object and leaves the call info open.
    dispatchCall(info, std::bind(&KezComputers::removeAllAttachedComputers, computersObject(), _1));
}

NAN_METHOD(getAttachedComputers) {
    dispatchCall(info, std::bind(&KezComputers::getAttachedComputers, computersObject(), _1));
}

NAN_METHOD(getLocalMachineInfo) {
    dispatchCall(info, std::bind(&KezComputers::getLocalMachineInfo, computersObject(), _1));
}

NAN_METHOD(addAttachedComputer) {
    // The kind is what sets this read apart from the one in modifyAttachedComputer: here the
    // computer is new, there it must be read as an existing one.
    Computer computer = Computer::fromJs(argAfterCallback(info), ComputerKind::NewAttached);
    dispatchCall(info, std::bind(&KezComputers::addAttachedComputer, computersObject(), _1,
                                 std::move(computer)));
}

NAN_METHOD(modifyAttachedComputer) {
    Computer computer = Computer::fromJs(argAfterCallback(info), ComputerKind::ExistingAttached);
    dispatchCall(info, std::bind(&KezComputers::modifyAttachedComputer, computersObject(), _1,
                                 std::move(computer)));
}

NAN_METHOD(removeAttachedComputer) {
    // Removal reads an Id alone, not a whole Computer as adding and modifying do.
    Id computer = Id::fromJs(argAfterCallback(info), IdKind::Computer);
    dispatchCall(info, std::bind(&KezComputers::removeAttachedComputer, computersObject(), _1,
                                 std::move(computer)));
}

// Node joins its pool threads before the process ends; a waiting notification call holds one,
// so the watcher is stopped first, from the host's exit hook.
void stopNotificationsAtExit(void*) {
    // Called directly with Sync instead of through dispatchCall: at exit there is no JavaScript
    // call to answer, and the stop has to be done when the hook returns.
    computersObject()->stopAttachedComputersNotifications(Mod::Enums::CallInfo::Sync);
}

// The loop is begun here, so that a stop asked after this call ends it; the repeat workers
// copy the binding and share the loop.
NAN_METHOD(startAttachedComputersNotifications) {
    // Kept across calls so that the hook is registered once, by the first start; later starts skip
    // the block.
    static bool exitHookRegistered = false;
    if (!exitHookRegistered) {
        exitHookRegistered = true;
        // The hook gets a null argument and ignores it, because it fetches the object itself.
        node::AtExit(node::GetCurrentEnvironment(Nan::GetCurrentContext()), stopNotificationsAtExit,
                     nullptr);
    }
    KezComputers* computers = computersObject();
    // beginNotificationLoop() is an argument, so it has finished before dispatchCall is entered.
    // Begun inside the dispatched call instead, the loop might not exist yet when a stop arrives,
    // and that stop would miss it.
    dispatchCall(info, Mod::Async::NotificationCall<KezComputers>(
                           &KezComputers::startAttachedComputersNotifications, computers,
                           computers->beginNotificationLoop()));
}

// Runs at once: the waits of the loops may hold every pool thread.
NAN_METHOD(stopAttachedComputersNotifications) {
    // A stop queued behind the waiting loops could wait for a thread that only the stop itself can
    // free, hence the explicit mode.
    dispatchCall(
        info, std::bind(&KezComputers::stopAttachedComputersNotifications, computersObject(), _1),
        DispatchMode::RunThenCallBack);
}

} // namespace

// The text is the lookup key and the second member the function to run; the order of the rows has
// no effect on lookup.
const HandlerRegistration registrations[] = {
    {"xml2knownComputers", xml2knownComputers},
    {"removeAllAttachedComputers", removeAllAttachedComputers},
    {"getAttachedComputers", getAttachedComputers},
    {"getLocalMachineInfo", getLocalMachineInfo},
    {"addAttachedComputer", addAttachedComputer},
    {"modifyAttachedComputer", modifyAttachedComputer},
    {"removeAttachedComputer", removeAttachedComputer},
    {"knownComputers2Xml", knownComputers2Xml},
    {"startAttachedComputersNotifications", startAttachedComputersNotifications},
    {"stopAttachedComputersNotifications", stopAttachedComputersNotifications},
};

} // namespace Mod::Handlers
