// Handlers of the history, report and configuration functions.
#include "HandlerRegistry.h"

#include "ModuleGlobals.h"
#include "async/Dispatch.h"
#include "params/Computer.h"
#include "params/Entry.h"
#include "types/JsConvert.h"

#include <functional>

using Mod::Async::dispatchCall;
using Mod::Params::Computer;
using Mod::Params::ComputerKind;
using Mod::Params::Entry;
using Mod::Params::EntryKind;
using Mod::Types::argAfterCallback;
using std::placeholders::_1;

namespace Mod::Handlers {

namespace {

// Binds the history, report, configuration and statistics functions to KezLibrary methods. The
// plain getters read no parameter and leave just the call info open; the others first convert
// parts of the argument after the callback to Entry or Computer values, which the binding then
// owns. Whatever the function, dispatchCall gets a callable that takes one argument, the call
// info.
NAN_METHOD(getHistory) {
    dispatchCall(info, std::bind(&KezLibrary::getHistory, libraryObject(), _1));
}

NAN_METHOD(putHistory) {
    // The history is passed on as a single Entry, not as a list of Computer objects like the one
    // addToHistory reads.
    Entry list = Entry::fromJs(argAfterCallback(info), EntryKind::TargetComputerName);
    dispatchCall(info, std::bind(&KezLibrary::putHistory, libraryObject(), _1, std::move(list)));
}

NAN_METHOD(addToHistory) {
    // Adding and removing read the computer with the same kind, so a caller can pass the same
    // description to both.
    Computer computer = Computer::fromJs(argAfterCallback(info), ComputerKind::NewAttached);
    dispatchCall(info,
                 std::bind(&KezLibrary::addToHistory, libraryObject(), _1, std::move(computer)));
}

NAN_METHOD(removeFromHistory) {
    Computer computer = Computer::fromJs(argAfterCallback(info), ComputerKind::NewAttached);
    dispatchCall(
        info, std::bind(&KezLibrary::removeFromHistory, libraryObject(), _1, std::move(computer)));
}

NAN_METHOD(reportGetConfig) {
    dispatchCall(info, std::bind(&KezLibrary::reportGetConfig, libraryObject(), _1));
}

NAN_METHOD(reportSetConfig) {
    // Five values of the same type follow, so only their position tells them apart. The order of
    // the locals matches the order in the binding; keep both in step with the parameters of
    // KezLibrary::reportSetConfig.
    Entry version = Entry::fromJs(argAfterCallback(info), EntryKind::VersionForReport);
    // The server is read as ServerElement here but as ServerAttribute in reportManual; the two
    // kinds are not interchangeable.
    Entry server = Entry::fromJs(argAfterCallback(info), EntryKind::ServerElement);
    // daysToReport and dayToReport differ by one letter and share a type, so exchanging them would
    // still compile.
    Entry daysToReport = Entry::fromJs(argAfterCallback(info), EntryKind::DaysToReport);
    Entry dayToReport = Entry::fromJs(argAfterCallback(info), EntryKind::DayToReport);
    Entry reportTime = Entry::fromJs(argAfterCallback(info), EntryKind::ReportTime);
    dispatchCall(info, std::bind(&KezLibrary::reportSetConfig, libraryObject(), _1,
                                 std::move(version), std::move(server), std::move(daysToReport),
                                 std::move(dayToReport), std::move(reportTime)));
}

NAN_METHOD(reportGetEntries) {
    dispatchCall(info, std::bind(&KezLibrary::reportGetEntries, libraryObject(), _1));
}

NAN_METHOD(getReportEntriesAsXML) {
    // Bound to its own library method, so the XML form is not derived here from the result of
    // reportGetEntries.
    dispatchCall(info, std::bind(&KezLibrary::getReportEntriesAsXML, libraryObject(), _1));
}

NAN_METHOD(reportManual) {
    // The server is the one parameter of a manual report; the schedule values of reportSetConfig
    // are not read.
    Entry server = Entry::fromJs(argAfterCallback(info), EntryKind::ServerAttribute);
    dispatchCall(info,
                 std::bind(&KezLibrary::reportManual, libraryObject(), _1, std::move(server)));
}

NAN_METHOD(networkGetConfig) {
    dispatchCall(info, std::bind(&KezLibrary::networkGetConfig, libraryObject(), _1));
}

NAN_METHOD(getStatisticData) {
    dispatchCall(info, std::bind(&KezLibrary::getStatisticData, libraryObject(), _1));
}

NAN_METHOD(getUsedFiles) {
    dispatchCall(info, std::bind(&KezLibrary::getUsedFiles, libraryObject(), _1));
}

} // namespace

// Names must match what the module entry looks up: findHandler gives null for a name that no row
// registers.
const HandlerRegistration registrations[] = {
    {"getHistory", getHistory},
    {"putHistory", putHistory},
    {"addToHistory", addToHistory},
    {"removeFromHistory", removeFromHistory},
    {"reportGetConfig", reportGetConfig},
    {"reportSetConfig", reportSetConfig},
    {"reportGetEntries", reportGetEntries},
    {"getReportEntriesAsXML", getReportEntriesAsXML},
    {"reportManual", reportManual},
    {"networkGetConfig", networkGetConfig},
    {"getStatisticData", getStatisticData},
    {"getUsedFiles", getUsedFiles},
};

} // namespace Mod::Handlers
