// Handlers of the licence-key functions.
#include "HandlerRegistry.h"

#include "ModuleGlobals.h"
#include "async/Dispatch.h"
#include "params/Computer.h"
#include "params/Entry.h"
#include "params/Id.h"
#include "params/License.h"
#include "types/JsConvert.h"

#include <functional>

using Mod::Async::dispatchCall;
using Mod::Params::Computer;
using Mod::Params::ComputerKind;
using Mod::Params::Entry;
using Mod::Params::EntryKind;
using Mod::Params::Id;
using Mod::Params::IdKind;
using Mod::Params::License;
using Mod::Params::LicenseKind;
using Mod::Types::argAfterCallback;
using std::placeholders::_1;

namespace Mod::Handlers {

namespace {

// Serves the licence-key functions. Each handler reads its containers, licences and other values
// from the argument after the callback, then binds them to the KezLibrary method of the same name
// and leaves the rest to dispatchCall. No handler tests what it has read: the reading scope opened
// around it by callInReadingScope deals with getters that throw. The bindings own their
// parameters, because the call may outlast the handler.
NAN_METHOD(getLicenses) {
    Id container = Id::fromJs(argAfterCallback(info), IdKind::Container);
    dispatchCall(info,
                 std::bind(&KezLibrary::getLicenses, libraryObject(), _1, std::move(container)));
}

NAN_METHOD(deleteOffline) {
    // The same container kind as in getLicenses and getOfflineTransferableLks, so the three
    // functions accept the same form of argument.
    Id container = Id::fromJs(argAfterCallback(info), IdKind::Container);
    dispatchCall(info,
                 std::bind(&KezLibrary::deleteOffline, libraryObject(), _1, std::move(container)));
}

NAN_METHOD(getOfflineTransferableLks) {
    Id container = Id::fromJs(argAfterCallback(info), IdKind::Container);
    dispatchCall(info, std::bind(&KezLibrary::getOfflineTransferableLks, libraryObject(), _1,
                                 std::move(container)));
}

NAN_METHOD(deleteLicenseKey) {
    // Functions that change or move a key read its container as SourceContainer, not as Container
    // like the listing functions. Changing the kind changes which part of the argument is read.
    Id source = Id::fromJs(argAfterCallback(info), IdKind::SourceContainer);
    License license = License::fromJs(argAfterCallback(info), LicenseKind::License);
    dispatchCall(info, std::bind(&KezLibrary::deleteLicenseKey, libraryObject(), _1,
                                 std::move(source), std::move(license)));
}

NAN_METHOD(upgradeLicenseKey) {
    Id source = Id::fromJs(argAfterCallback(info), IdKind::SourceContainer);
    // The old and new licence share the type License and are told apart by kind when read, and by
    // position after that.
    License oldLicense = License::fromJs(argAfterCallback(info), LicenseKind::OldLicense);
    License newLicense = License::fromJs(argAfterCallback(info), LicenseKind::NewLicense);
    // Called with call info c, the binding runs upgradeLicenseKey(c, source, oldLicense,
    // newLicense) on the library object. Exchanging the last two would compile and reverse the
    // request.
    dispatchCall(info, std::bind(&KezLibrary::upgradeLicenseKey, libraryObject(), _1,
                                 std::move(source), std::move(oldLicense), std::move(newLicense)));
}

NAN_METHOD(downgradeLicenseKey) {
    Id source = Id::fromJs(argAfterCallback(info), IdKind::SourceContainer);
    // Old and new keep the meaning they have in upgradeLicenseKey: the old licence is the one
    // being replaced, even though the new one is the lower.
    License oldLicense = License::fromJs(argAfterCallback(info), LicenseKind::OldLicense);
    License newLicense = License::fromJs(argAfterCallback(info), LicenseKind::NewLicense);
    // Apart from the bound method this equals upgradeLicenseKey, so a change to the parameters of
    // one usually belongs in the other too.
    dispatchCall(info, std::bind(&KezLibrary::downgradeLicenseKey, libraryObject(), _1,
                                 std::move(source), std::move(oldLicense), std::move(newLicense)));
}

NAN_METHOD(transferLicense) {
    // Two Ids of one type: source goes before destination in the reads and in the binding, and a
    // swap would turn the transfer round without a compile error.
    Id source = Id::fromJs(argAfterCallback(info), IdKind::SourceContainer);
    Id destination = Id::fromJs(argAfterCallback(info), IdKind::DestinationContainer);
    License license = License::fromJs(argAfterCallback(info), LicenseKind::License);
    dispatchCall(info, std::bind(&KezLibrary::transferLicense, libraryObject(), _1,
                                 std::move(source), std::move(destination), std::move(license)));
}

NAN_METHOD(getUpgradeInfo) {
    Id source = Id::fromJs(argAfterCallback(info), IdKind::SourceContainer);
    // The only handler besides getMatchingLicenseKey in this file that needs a computer as well as
    // a container.
    Computer computer = Computer::fromJs(argAfterCallback(info), ComputerKind::CommandTarget);
    License license = License::fromJs(argAfterCallback(info), LicenseKind::License);
    dispatchCall(info, std::bind(&KezLibrary::getUpgradeInfo, libraryObject(), _1,
                                 std::move(source), std::move(computer), std::move(license)));
}

NAN_METHOD(getMatchingLicenseKey) {
    // Here the computer precedes the container, while getUpgradeInfo takes its Id first. The order
    // follows each library method, so don't align the two.
    Computer computer = Computer::fromJs(argAfterCallback(info), ComputerKind::CommandTarget);
    Id container = Id::fromJs(argAfterCallback(info), IdKind::Container);
    // Module id and version are both Entry values, so their order in the binding has to be kept by
    // hand.
    Entry modulId = Entry::fromJs(argAfterCallback(info), EntryKind::ModulId);
    Entry version = Entry::fromJs(argAfterCallback(info), EntryKind::Version);
    dispatchCall(info, std::bind(&KezLibrary::getMatchingLicenseKey, libraryObject(), _1,
                                 std::move(computer), std::move(container), std::move(modulId),
                                 std::move(version)));
}

NAN_METHOD(getLicenseMetadata) {
    // Read as Container although a licence follows, unlike the SourceContainer of the functions
    // that alter a key.
    Id container = Id::fromJs(argAfterCallback(info), IdKind::Container);
    License license = License::fromJs(argAfterCallback(info), LicenseKind::License);
    dispatchCall(info, std::bind(&KezLibrary::getLicenseMetadata, libraryObject(), _1,
                                 std::move(container), std::move(license)));
}

} // namespace

// Each row pairs a string with a function, and the compiler doesn't check that they belong
// together; a wrong pairing would export one function under another's name.
const HandlerRegistration registrations[] = {
    {"getLicenses", getLicenses},
    {"deleteOffline", deleteOffline},
    {"getOfflineTransferableLks", getOfflineTransferableLks},
    {"deleteLicenseKey", deleteLicenseKey},
    {"upgradeLicenseKey", upgradeLicenseKey},
    {"downgradeLicenseKey", downgradeLicenseKey},
    {"transferLicense", transferLicense},
    {"getUpgradeInfo", getUpgradeInfo},
    {"getMatchingLicenseKey", getMatchingLicenseKey},
    {"getLicenseMetadata", getLicenseMetadata},
};

} // namespace Mod::Handlers
