// The computer and rights commands: a licence-manager server's rights, the two transfer
// rights, checking a computer, its installed software, and the language of the session.
#include "library/KezLibrary.h"

#include "params/Computer.h"
#include "params/Entry.h"
#include "params/Id.h"

namespace {

// The rights elements of the answer, sorted by UTF-16 code unit. The licence manager spells
// the logbook reading right "read_logblook".
const KeptNames& rightsFields() {
    static const KeptNames names = {
        u"delete_lk",     u"delete_logbook",         u"display_lk",
        u"read_logblook", u"transfer_lk_fromclient", u"transfer_lk_toclient",
        u"upgrade_lk"};
    return names;
}

const Renames& rightsRenames() {
    static const Renames renames = {
        {u"delete_lk", u"delete_license"},
        {u"display_lk", u"display_license"},
        {u"read_logblook", u"read_logbook"},
        {u"transfer_lk_fromclient", u"transfer_license_fromclient"},
        {u"transfer_lk_toclient", u"transfer_license_toclient"},
        {u"upgrade_lk", u"upgrade_license"},
    };
    return renames;
}

// The licence-key fields of installed software (no path, no pcname), sorted.
const KeptNames& installedSoftwareFields() {
    static const KeptNames names = {
        u"assignedto",    u"count",          u"displayname", u"name",     u"plugintype",
        u"productfamily", u"productversion", u"serialid",    u"statelog", u"statephy",
        u"timestep",      u"timeunit",       u"tkpz",        u"type",     u"user",
        u"userpc",        u"validity",       u"validityact",
    };
    return names;
}

} // namespace

ResultMap KezLibrary::getComputerRights(CallInfo, const Id& computer) const {
    if (!computer.isSet())
        return invalidParameters();
    // Only a computer registered in this process has a host element.
    const std::u16string host = computer.toXml();
    if (host.empty())
        return invalidParameters();
    return executeInOwnSession(u"get_server_fcrights", host, u"rights", false, rightsFields(), true,
                               &rightsRenames());
}

ResultMap KezLibrary::setComputerRights(CallInfo, const Entry& rights) const {
    if (!rights.hasAllRights())
        return invalidParameters();
    return executeInOwnSession(u"set_server_fcrights", rights.toXml(), u"result", false,
                               nothingKept(), false, nullptr);
}

ResultMap KezLibrary::checkComputer(CallInfo, const Computer& computer) const {
    if (!computer.isResolved())
        return invalidParameters();
    return execute(u"check_pc", sourceElement(computer.xmlDisplayName()), u"result", false,
                   nothingKept(), false, nullptr);
}

ResultMap KezLibrary::getInstalledSoftware(CallInfo, const Computer& computer) const {
    if (!computer.isResolved())
        return invalidParameters();
    return execute(u"get_installed_sw", sourceElement(computer.xmlKey()), u"licenses", true,
                   installedSoftwareFields(), false, nullptr);
}

ResultMap KezLibrary::openSession(CallInfo, const Entry& language) const {
    if (!language.hasValue() || !language.isUsable())
        return invalidParameters();
    return execute(u"open_session", language.toXml(), u"result", false, nothingKept(), false,
                   nullptr);
}
