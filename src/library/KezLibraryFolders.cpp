// The licence-key folder commands: list a computer's containers; create, delete and rename
// licence-key folders.
#include "library/KezLibrary.h"

#include "FormatWString.h"
#include "params/Computer.h"
#include "params/Id.h"
#include "params/Path.h"

namespace {

// The folder commands address the folder plug-in; its element stands before the folder's.
constexpr const char16_t* kFolderTemplate =
    u"<plugin GUID=\"{CE47C258-A2B3-4008-A7B7-15D6EE1DF515}\"/><license_key_folder%s%s/>";
constexpr const char16_t* kRenameTemplate =
    u"<plugin GUID=\"{CE47C258-A2B3-4008-A7B7-15D6EE1DF515}\"/><license_key_folder%s%s%s/>";

// The answer elements kept for container records, sorted by UTF-16 code unit.
const KeptNames& containerFields() {
    static const KeptNames names = {u"displayname", u"guid",   u"iconindex", u"name",
                                    u"parentguid",  u"status", u"type"};
    return names;
}

// The container properties carry the names that the folder commands read back.
const Renames& containerRenames() {
    static const Renames renames = {
        {u"guid", u"id"}, {u"parentguid", u"parentid"}, {u"name", u"path"}};
    return renames;
}

} // namespace

ResultMap KezLibrary::getContainers(CallInfo, const Computer& computer) const {
    if (!computer.isResolved())
        return invalidParameters();
    const std::u16string content = sourceElement(computer.xmlName());
    return execute(u"get_target_lists", content, u"containers", true, containerFields(), false,
                   &containerRenames());
}

ResultMap KezLibrary::createContainer(CallInfo, const Id& parent, const Path& folder) const {
    if (!parent.isSet() || !folder.isAbsolute() || !folder.fitsXml())
        return invalidParameters();
    return execute(u"create_licensekey_folder",
                   Mod::formatWString(kFolderTemplate, folder.toXml(), parent.toXml()), u"result",
                   false, nothingKept(), false, nullptr);
}

ResultMap KezLibrary::deleteContainer(CallInfo, const Id& folder, const Path& path) const {
    if (!folder.isSet() || !path.isAbsolute() || !path.fitsXml())
        return invalidParameters();
    return execute(u"delete_licensekey_folder",
                   Mod::formatWString(kFolderTemplate, path.toXml(), folder.toXml()), u"result",
                   false, nothingKept(), false, nullptr);
}

ResultMap KezLibrary::renameContainer(CallInfo, const Id& folder, const Path& newName,
                                      const Path& oldName) const {
    if (!folder.isSet() || !newName.isAbsolute() || !oldName.isAbsolute() || !newName.fitsXml() ||
        !oldName.fitsXml())
        return invalidParameters();
    return execute(
        u"rename_licensekey_folder",
        Mod::formatWString(kRenameTemplate, folder.toXml(), oldName.toXml(), newName.toXml()),
        u"result", false, nothingKept(), false, nullptr);
}
