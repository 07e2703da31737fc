// The licence-key commands: list, inspect, transfer, delete, upgrade and downgrade keys.
#include "library/KezLibrary.h"

#include "params/Computer.h"
#include "params/Entry.h"
#include "params/Id.h"
#include "params/License.h"
#include "xml/Transcode.h"

namespace {

// The answer elements kept for licence-key records, sorted by UTF-16 code unit.
const KeptNames& licenseFieldSet() {
    static const KeptNames names = {
        u"assignedto", u"count",      u"displayname",   u"name",           u"path",
        u"pcname",     u"plugintype", u"productfamily", u"productversion", u"serialid",
        u"statelog",   u"statephy",   u"timestep",      u"timeunit",       u"tkpz",
        u"type",       u"user",       u"userpc",        u"validity",       u"validityact",
    };
    return names;
}

// Used by the commands that delete or transfer keys, together with valuesAtLevel2 set to true; the
// two arguments belong together in those calls.
const KeptNames& valueOnly() {
    static const KeptNames names = {u"value"};
    return names;
}

const KeptNames& metadataOnly() {
    static const KeptNames names = {u"metadata"};
    return names;
}

} // namespace

// Like the other commands here, this one checks its parameters first and then runs on the shared
// session. An unset container is therefore reported as invalid parameters even when no session is
// open.
ResultMap KezLibrary::getLicenses(CallInfo, const Id& container) const {
    if (!container.isSet())
        return invalidParameters();
    return execute(u"get_list_objects", container.toXml() + u"<filter>0</filter><flag>1</flag>",
                   u"licenses", true, licenseFieldSet(), false, nullptr);
}

// The answer is read from the "output" element, unlike the other deleting command,
// deleteLicenseKey, which reads "result".
ResultMap KezLibrary::deleteOffline(CallInfo, const Id& container) const {
    if (!container.isSet())
        return invalidParameters();
    return execute(u"delete_offline", container.toXml(), u"output", false, valueOnly(), true,
                   nullptr);
}

ResultMap KezLibrary::getOfflineTransferableLks(CallInfo, const Id& container) const {
    if (!container.isSet())
        return invalidParameters();
    return execute(u"offline_transferable_licensekeys", container.toXml(), u"result", false,
                   nothingKept(), false, nullptr);
}

// Both containers must be set and the key valid before anything is sent. The request lists source,
// destination and key in that order.
ResultMap KezLibrary::transferLicense(CallInfo, const Id& source, const Id& destination,
                                      const License& license) const {
    if (!source.isSet() || !destination.isSet() || !license.isValid())
        return invalidParameters();
    return execute(u"transfer_license", source.toXml() + destination.toXml() + license.toXml(),
                   u"result", false, valueOnly(), true, nullptr);
}

// The key is only tested with fitsXml here, not with isValid as in the transfer and delete
// commands. The destination is a computer, not a container id, so its element is written by hand
// from xmlKey. The answer is a list of key records with the same fields as in getLicenses.
ResultMap KezLibrary::getUpgradeInfo(CallInfo, const Id& source, const Computer& destination,
                                     const License& license) const {
    if (!source.isSet() || !destination.isResolved() || !license.fitsXml())
        return invalidParameters();
    const std::u16string content =
        source.toXml() + u"<destination NAME=\"" + destination.xmlKey() + u"\"/>" + license.toXml();
    return execute(u"get_upgrade_info", content, u"licenses", true, licenseFieldSet(), false,
                   nullptr);
}

ResultMap KezLibrary::deleteLicenseKey(CallInfo, const Id& source, const License& license) const {
    if (!source.isSet() || !license.isValid())
        return invalidParameters();
    return execute(u"delete_licensekey", source.toXml() + license.toXml(), u"result", false,
                   valueOnly(), true, nullptr);
}

// Both keys are written by the same toXml, so each gets an enclosing element, "old" or "upgrade",
// that tells which role it plays.
ResultMap KezLibrary::upgradeLicenseKey(CallInfo, const Id& source, const License& oldLicense,
                                        const License& newLicense) const {
    if (!source.isSet() || !oldLicense.isValid() || !newLicense.isValid())
        return invalidParameters();
    const std::u16string content = source.toXml() + u"<old>" + oldLicense.toXml() +
                                   u"</old><upgrade>" + newLicense.toXml() + u"</upgrade>";
    return execute(u"upgrade_licensekey", content, u"result", false, nothingKept(), false, nullptr);
}

// Unlike the upgrade request, the two keys stand side by side without enclosing elements. Only
// their position tells them apart, so the old key must stay before the new one.
ResultMap KezLibrary::downgradeLicenseKey(CallInfo, const Id& source, const License& oldLicense,
                                          const License& newLicense) const {
    if (!source.isSet() || !oldLicense.isValid() || !newLicense.isValid())
        return invalidParameters();
    const std::u16string content = source.toXml() + oldLicense.toXml() + newLicense.toXml();
    return execute(u"downgrade_licensekey", content, u"result", false, nothingKept(), false,
                   nullptr);
}

// The computer only has to pass fitsXml here, not isResolved, while the container must be set and
// both entries usable.
ResultMap KezLibrary::getMatchingLicenseKey(CallInfo, const Computer& computer, const Id& container,
                                            const Entry& modulId, const Entry& version) const {
    if (!container.isSet() || !computer.fitsXml() || !Entry::allUsable(modulId, version))
        return invalidParameters();
    // The container's source element is reopened: its closing "/>" is cut, the computer and
    // the two entries are added as attributes, and the element is closed again.
    std::u16string source = container.toXml();
    // The size is unsigned, so without this test a text shorter than two characters would make the
    // subtraction wrap to a huge length and resize would throw. A text of 40 characters is cut to
    // 38, which leaves the element open for more attributes.
    if (source.size() >= 2)
        source.resize(source.size() - 2);
    // The entries follow the closing quote directly, so their fragments must bring their own
    // leading blank to stay separate attributes. The final "/>" replaces the one cut off above.
    const std::u16string content = source + u" NAME= \"" + computer.xmlKey() + u"\"" +
                                   modulId.toXml() + version.toXml() + u"/>";
    return execute(u"get_matching_licensekeys", content, u"result", false, nothingKept(), false,
                   nullptr);
}

// The answer is read as one "license" element, not as a list, and only its "metadata" is kept.
ResultMap KezLibrary::getLicenseMetadata(CallInfo, const Id& container,
                                         const License& license) const {
    if (!container.isSet() || !license.isValid())
        return invalidParameters();
    return execute(u"get_license_metadata", container.toXml() + license.toXml(), u"license", false,
                   metadataOnly(), true, nullptr);
}
