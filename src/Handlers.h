// The native functions behind the exported JavaScript functions.
#pragma once
#include <nan.h>

namespace Mod::Handlers {

// Each NAN_METHOD declares a void function that takes Nan's callback info; arguments are read from
// that object and the return value is set on it.
NAN_METHOD(isAvailable);
NAN_METHOD(abortTask);
NAN_METHOD(getVersionInfo);
NAN_METHOD(getFileVersionInfoForPxt);

NAN_METHOD(getLicenses);
NAN_METHOD(deleteOffline);
NAN_METHOD(getOfflineTransferableLks);
NAN_METHOD(deleteLicenseKey);
NAN_METHOD(upgradeLicenseKey);
NAN_METHOD(downgradeLicenseKey);
NAN_METHOD(transferLicense);
NAN_METHOD(getUpgradeInfo);
NAN_METHOD(getMatchingLicenseKey);
NAN_METHOD(getLicenseMetadata);

} // namespace Mod::Handlers
