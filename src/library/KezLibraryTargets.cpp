// The target and plug-in commands: requests about one storage target or about the plug-ins
// of a computer's licence manager; only the answer's result record is kept.
#include "library/KezLibrary.h"

#include "params/Computer.h"
#include "params/Entry.h"
#include "params/Id.h"

namespace {

// Runs a target command: the target's source element is the whole content.
ResultMap onTarget(const KezLibrary& library, const char16_t* command,
                   const Mod::Params::Id& target) {
    if (!target.isSet())
        return KezLibrary::invalidParameters();
    return library.execute(command, target.toXml(), u"result", false, KezLibrary::nothingKept(),
                           false, nullptr);
}

// Runs a plug-in command: the computer's source element is the whole content.
ResultMap onComputer(const KezLibrary& library, const char16_t* command,
                     const Mod::Params::Computer& computer) {
    if (!computer.isResolved())
        return KezLibrary::invalidParameters();
    return library.execute(command, KezLibrary::sourceElement(computer.xmlKey()), u"result", false,
                           KezLibrary::nothingKept(), false, nullptr);
}

} // namespace

ResultMap KezLibrary::getTargetInfo(CallInfo, const Id& target) const {
    return onTarget(*this, u"get_target_info", target);
}

ResultMap KezLibrary::getTargetLkDemand(CallInfo, const Id& target) const {
    return onTarget(*this, u"get_target_lk_demand", target);
}

// The licence manager names the two load directions the other way round.
ResultMap KezLibrary::getLoadFromTargetInfo(CallInfo, const Id& target) const {
    return onTarget(*this, u"get_load_into_target_info", target);
}

ResultMap KezLibrary::getLoadIntoTargetInfo(CallInfo, const Id& target) const {
    return onTarget(*this, u"get_load_from_target_info", target);
}

ResultMap KezLibrary::closeTarget(CallInfo, const Id& target) const {
    return onTarget(*this, u"close_target", target);
}

ResultMap KezLibrary::getAddColumns(CallInfo, const Id& target) const {
    return onTarget(*this, u"get_add_columns", target);
}

ResultMap KezLibrary::getAddInMenus(CallInfo, const Computer& computer) const {
    return onComputer(*this, u"get_addin_menus", computer);
}

// The plug-in, sub-plug-in and command entries are accepted but not sent: the command names
// the computer alone.
ResultMap KezLibrary::getTargetOcxParam(CallInfo, const Computer& computer, const Entry&,
                                        const Entry&) const {
    return onComputer(*this, u"get_target_ocx_param", computer);
}

ResultMap KezLibrary::sendTargetOcxParam(CallInfo, const Computer& computer, const Entry&,
                                         const Entry&, const Entry&) const {
    return onComputer(*this, u"send_target_ocx_param", computer);
}

ResultMap KezLibrary::initializePlugins(CallInfo, const Computer& computer) const {
    return onComputer(*this, u"initialize_plugins", computer);
}
