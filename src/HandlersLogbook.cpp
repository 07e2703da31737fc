// Handlers of the logbook and search functions.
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

// Serves the logbook and search functions, which take a target computer plus a row of filter
// values. The filters are read one by one from the same JavaScript argument into Entry objects,
// each chosen by its kind, and are bound in the same order to a KezLibrary method. As they share
// one type, that order is the only thing that keeps them apart once they are read. dispatchCall
// then supplies the call info and runs the binding.
NAN_METHOD(getProtocolEntries) {
    Computer computer = Computer::fromJs(argAfterCallback(info), ComputerKind::CommandTarget);
    Entry count = Entry::fromJs(argAfterCallback(info), EntryKind::Count);
    // From comes before to, in the reads and in the binding; both are Entry values, so a swap
    // would compile and turn the range round.
    Entry dateFrom = Entry::fromJs(argAfterCallback(info), EntryKind::DateFrom);
    Entry dateTo = Entry::fromJs(argAfterCallback(info), EntryKind::DateTo);
    Entry filter = Entry::fromJs(argAfterCallback(info), EntryKind::Filter);
    dispatchCall(info, std::bind(&KezLibrary::getProtocolEntries, libraryObject(), _1,
                                 std::move(computer), std::move(count), std::move(dateFrom),
                                 std::move(dateTo), std::move(filter)));
}

NAN_METHOD(deleteProtocolEntries) {
    Computer computer = Computer::fromJs(argAfterCallback(info), ComputerKind::CommandTarget);
    // The range to delete is read with the kinds Begin and End, not with the DateFrom and DateTo
    // of getProtocolEntries, so the two functions expect different parameters.
    Entry begin = Entry::fromJs(argAfterCallback(info), EntryKind::Begin);
    Entry end = Entry::fromJs(argAfterCallback(info), EntryKind::End);
    dispatchCall(info, std::bind(&KezLibrary::deleteProtocolEntries, libraryObject(), _1,
                                 std::move(computer), std::move(begin), std::move(end)));
}

NAN_METHOD(search) {
    // One computer and eleven entries are read, each in its own statement, so that getters on the
    // argument run in this fixed order.
    Computer computer = Computer::fromJs(argAfterCallback(info), ComputerKind::CommandTarget);
    Entry product = Entry::fromJs(argAfterCallback(info), EntryKind::FilterProduct);
    // This operator is bound second among the entries and groupOperator seventh; they are separate
    // values and must not be exchanged.
    Entry filterOperator = Entry::fromJs(argAfterCallback(info), EntryKind::FilterOperator);
    Entry type = Entry::fromJs(argAfterCallback(info), EntryKind::FilterType);
    Entry state = Entry::fromJs(argAfterCallback(info), EntryKind::FilterState);
    Entry text = Entry::fromJs(argAfterCallback(info), EntryKind::FilterText);
    Entry user = Entry::fromJs(argAfterCallback(info), EntryKind::FilterUser);
    Entry groupOperator = Entry::fromJs(argAfterCallback(info), EntryKind::GroupOperator);
    Entry icase = Entry::fromJs(argAfterCallback(info), EntryKind::FilterICase);
    Entry minVersion = Entry::fromJs(argAfterCallback(info), EntryKind::FilterMinVersion);
    Entry maxVersion = Entry::fromJs(argAfterCallback(info), EntryKind::FilterMaxVersion);
    Entry versionLess = Entry::fromJs(argAfterCallback(info), EntryKind::FilterVersionLess);
    // With the call info the library method receives thirteen arguments. To add a filter, read it
    // above and insert it here at the position it has in KezLibrary::search; a wrong position
    // among the entries goes unnoticed by the compiler.
    dispatchCall(info, std::bind(&KezLibrary::search, libraryObject(), _1, std::move(computer),
                                 std::move(product), std::move(filterOperator), std::move(type),
                                 std::move(state), std::move(text), std::move(user),
                                 std::move(groupOperator), std::move(icase), std::move(minVersion),
                                 std::move(maxVersion), std::move(versionLess)));
}

} // namespace

// The constructors run when the module is loaded, before its entry looks the names up.
const HandlerRegistration registrations[] = {
    {"getProtocolEntries", getProtocolEntries},
    {"deleteProtocolEntries", deleteProtocolEntries},
    {"search", search},
};

} // namespace Mod::Handlers
