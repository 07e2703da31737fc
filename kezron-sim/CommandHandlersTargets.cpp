// The target and plug-in commands: information about a storage target, closing it, its extra
// columns, and the plug-in requests addressed to a computer's licence manager.
#include "CommandTable.h"
#include "DomRead.h"
#include "Records.h"
#include "RequestRead.h"
#include "TextConvert.h"

namespace KezronSim {

namespace {

// Runs a target command: the container of the source element must exist.
template <typename Body> Answer onTarget(const Request& request, Body body) {
    std::u16string guid = guidOf(request.command, u"source");
    if (guid.empty())
        return badRequest(u"a source element with a GUID");
    ContainerRef target = request.state.findContainer(guid);
    if (!target)
        return unknownContainer(guid);
    Answer answer;
    body(*target.container, answer);
    return answer;
}

Answer targetInfo(const Request& request) {
    return onTarget(request, [](const Container& target, Answer& answer) {
        writeContainer(answer.body, target);
    });
}

Answer targetDemand(const Request& request) {
    return onTarget(request, [](const Container& target, Answer& answer) {
        answer.text =
            u"The target " + fieldOf(target.fields, u"name") + u" needs no further licence keys.";
    });
}

Answer loadInfo(const Request& request) {
    return onTarget(request, [](const Container& target, Answer& answer) {
        answer.text = u"The target " + fieldOf(target.fields, u"name") + u" holds " +
                      decimal(static_cast<int64_t>(target.keys.size())) + u" licence keys.";
    });
}

Answer closeTarget(const Request& request) {
    return onTarget(request, [](const Container& target, Answer& answer) {
        answer.text = u"The target " + fieldOf(target.fields, u"name") + u" was closed.";
    });
}

Answer addColumns(const Request& request) {
    return onTarget(request, [](const Container&, Answer& answer) {
        answer.body.start(u"column").startContent().field(u"name", u"tkpz").end(u"column");
    });
}

// Runs a plug-in command: the computer of the source element must be known.
template <typename Body> Answer onComputer(const Request& request, Body body) {
    std::u16string name = sourceName(request.command);
    Computer* computer = request.state.findComputer(name);
    if (computer == nullptr)
        return unknownComputer(name);
    Answer answer;
    body(*computer, answer);
    return answer;
}

Answer addinMenus(const Request& request) {
    return onComputer(request, [](const Computer&, Answer& answer) {
        answer.body.start(u"menu").startContent().field(u"name", u"Licence report").end(u"menu");
    });
}

Answer ocxParam(const Request& request) {
    return onComputer(request, [](const Computer&, Answer&) {});
}

Answer initializePlugins(const Request& request) {
    return onComputer(request, [](const Computer& computer, Answer& answer) {
        answer.text = u"The plug-ins of " + computer.name() + u" were initialised.";
    });
}

} // namespace

std::vector<CommandEntry> targetCommands() {
    return {{u"get_target_info", targetInfo},         {u"get_target_lk_demand", targetDemand},
            {u"get_load_from_target_info", loadInfo}, {u"get_load_into_target_info", loadInfo},
            {u"close_target", closeTarget},           {u"get_add_columns", addColumns},
            {u"get_addin_menus", addinMenus},         {u"get_target_ocx_param", ocxParam},
            {u"send_target_ocx_param", ocxParam},     {u"initialize_plugins", initializePlugins}};
}

} // namespace KezronSim
