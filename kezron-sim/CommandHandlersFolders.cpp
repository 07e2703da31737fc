// The container commands: list a computer's containers; create, delete and rename licence-key
// folders.
#include <algorithm>

#include "ChangeLog.h"
#include "CommandTable.h"
#include "DomRead.h"
#include "Records.h"
#include "RequestRead.h"
#include "TextMatch.h"

namespace KezronSim {

namespace {

// The braces are part of the compared text; only the case of the letters may differ in a command.
constexpr std::u16string_view kFolderPlugin = u"{CE47C258-A2B3-4008-A7B7-15D6EE1DF515}";

// The folder element of a folder command, or null when the plug-in is not the folder plug-in.
const xercesc::DOMElement* folderElement(const Request& request, Answer& problem) {
    // Each path that returns null fills problem first, so the callers can hand problem back as
    // their answer without looking into it.
    std::u16string plugin = attributeOf(childElement(request.command, u"plugin"), u"GUID");
    if (!equalsIgnoreCase(plugin, kFolderPlugin)) {
        problem = failure(ResultCode::BadRequest,
                          u"The plug-in '" + plugin + u"' does not handle licence-key folders.");
        return nullptr;
    }
    // The plug-in is checked first, so a command with both a foreign plug-in and no folder element
    // is answered with the plug-in's failure.
    const xercesc::DOMElement* folder = childElement(request.command, u"license_key_folder");
    if (folder == nullptr)
        problem = badRequest(u"a license_key_folder element");
    return folder;
}

// Takes both kinds of slash as separators: "C:\Keys\Team" gives "Team", a path without a separator
// is returned whole, and one that ends in a separator gives an empty text.
std::u16string lastComponent(const std::u16string& path) {
    size_t separator = path.find_last_of(u"\\/");
    return separator == std::u16string::npos ? path : path.substr(separator + 1);
}

// The folder that the element's guid attribute names, or the answer why it cannot be changed.
ContainerRef existingFolder(const Request& request, const xercesc::DOMElement* folder,
                            Answer& problem) {
    // The guid is put in upper case before the lookup, and the failure texts below show it in that
    // form. As in folderElement, an empty result means that problem holds the answer.
    std::u16string guid = toUpperAscii(attributeOf(folder, u"guid"));
    if (guid.empty()) {
        problem = badRequest(u"the guid of the licence-key folder");
        return {};
    }
    ContainerRef found = request.state.findContainer(guid);
    if (!found) {
        problem = unknownContainer(guid);
        return {};
    }
    // Folders and other containers share one list per computer, so a guid that is found may still
    // belong to a container that these commands must not change.
    if (!found.container->folder) {
        problem = failure(ResultCode::NotAFolder,
                          u"The container " + guid + u" is no licence-key folder.");
        return {};
    }
    return found;
}

// Lists licence-key folders together with the other containers, since both are kept in the same
// list.
Answer targetLists(const Request& request) {
    std::u16string name = sourceName(request.command);
    Computer* computer = request.state.findComputer(name);
    if (computer == nullptr)
        return unknownComputer(name);
    Answer answer;
    for (const auto& container : computer->containers)
        writeContainer(answer.body, container);
    return answer;
}

// All checks come before the first change, so a refused command leaves the state and the logbook
// as they were. The new folder goes to the computer that holds the parent, and the parent itself
// may be any container, not only a folder.
Answer createFolder(const Request& request) {
    Answer problem;
    const xercesc::DOMElement* folder = folderElement(request, problem);
    if (folder == nullptr)
        return problem;
    std::u16string path = attributeOf(folder, u"name");
    if (path.empty())
        return badRequest(u"the name of the licence-key folder");
    std::u16string parentGuid = toUpperAscii(attributeOf(folder, u"parent"));
    if (parentGuid.empty())
        return badRequest(u"the parent of the licence-key folder");
    ContainerRef parent = request.state.findContainer(parentGuid);
    if (!parent)
        return unknownContainer(parentGuid);
    // The path must be free on the parent's computer only; the same path on another computer is
    // not checked.
    if (request.state.pathInUse(*parent.computer, path))
        return failure(ResultCode::AlreadyExists,
                       u"A container named '" + path + u"' exists already.");
    Container created;
    created.folder = true;
    // The guid is generated here, so the caller learns it only from the container record in the
    // answer. The display name is derived from the path: "C:\Keys\Team" is shown as "Team".
    created.fields = {{u"guid", newGuid()}, {u"parentguid", parentGuid},
                      {u"name", path},      {u"displayname", lastComponent(path)},
                      {u"type", u"3"},      {u"status", u"0"},
                      {u"iconindex", u"7"}};
    // Adding to the vector may move its elements, so parent.container must not be used after this
    // line. The reference to the new folder is therefore taken from back() afterwards.
    parent.computer->containers.push_back(std::move(created));
    const Container& added = parent.computer->containers.back();
    logChange(request.state, u"create_licensekey_folder", nullptr, parent.computer);
    Answer answer;
    answer.text = u"The licence-key folder was created.";
    writeContainer(answer.body, added);
    return answer;
}

// The command must give both the guid and the matching path, and the folder must hold no keys and
// be the parent of no container. There is no recursive deletion: nested folders have to go first,
// innermost first.
Answer deleteFolder(const Request& request) {
    Answer problem;
    const xercesc::DOMElement* folder = folderElement(request, problem);
    if (folder == nullptr)
        return problem;
    ContainerRef found = existingFolder(request, folder, problem);
    if (!found)
        return problem;
    const Container& target = *found.container;
    std::u16string path = attributeOf(folder, u"name");
    if (!equalsIgnoreCase(path, fieldOf(target.fields, u"name")))
        return failure(ResultCode::PathMismatch, u"The licence-key folder " + target.guid() +
                                                     u" is not named '" + path + u"'.");
    auto& containers = found.computer->containers;
    // Nesting is recorded only by the parentguid field, so children are found by a search through
    // the containers of the same computer.
    bool hasChildren = std::any_of(containers.begin(), containers.end(), [&](const Container& c) {
        return equalsIgnoreCase(fieldOf(c.fields, u"parentguid"), target.guid());
    });
    if (!target.keys.empty() || hasChildren)
        return failure(ResultCode::FolderNotEmpty,
                       u"The licence-key folder '" + path + u"' is not empty.");
    // The pointer's distance from the start of the vector gives the index to erase: a folder in
    // third place gives 2. The erase shifts later elements down, so target must not be read from
    // here on; path is a copy and stays valid.
    containers.erase(containers.begin() + (found.container - containers.data()));
    logChange(request.state, u"delete_licensekey_folder", nullptr, found.computer);
    Answer answer;
    answer.text = u"The licence-key folder was deleted.";
    return answer;
}

// old_name must match the folder's present name, which stops a caller with an outdated view from
// renaming it. The guid stays the same, so children still find their parent through parentguid.
Answer renameFolder(const Request& request) {
    Answer problem;
    const xercesc::DOMElement* folder = folderElement(request, problem);
    if (folder == nullptr)
        return problem;
    ContainerRef found = existingFolder(request, folder, problem);
    if (!found)
        return problem;
    Container& target = *found.container;
    std::u16string oldPath = attributeOf(folder, u"old_name");
    std::u16string newPath = attributeOf(folder, u"new_name");
    if (!equalsIgnoreCase(oldPath, fieldOf(target.fields, u"name")))
        return failure(ResultCode::PathMismatch, u"The licence-key folder " + target.guid() +
                                                     u" is not named '" + oldPath + u"'.");
    if (newPath.empty())
        return badRequest(u"the new name of the licence-key folder");
    // A rename that changes only the case of letters, such as "C:\keys" to "C:\Keys", skips this
    // check, so that the folder's own entry cannot block it.
    if (!equalsIgnoreCase(oldPath, newPath) && request.state.pathInUse(*found.computer, newPath))
        return failure(ResultCode::AlreadyExists,
                       u"A container named '" + newPath + u"' exists already.");
    // The name and displayname fields change together, because the display name is the last part
    // of the path, as in createFolder.
    target.fields[u"name"] = newPath;
    target.fields[u"displayname"] = lastComponent(newPath);
    logChange(request.state, u"rename_licensekey_folder", nullptr, found.computer);
    Answer answer;
    answer.text = u"The licence-key folder was renamed.";
    return answer;
}

} // namespace

// The change commands also pass these names to logChange as literals, so a renamed command has to
// be changed in both places.
std::vector<CommandEntry> folderCommands() {
    return {{u"get_target_lists", targetLists},
            {u"create_licensekey_folder", createFolder},
            {u"delete_licensekey_folder", deleteFolder},
            {u"rename_licensekey_folder", renameFolder}};
}

} // namespace KezronSim
