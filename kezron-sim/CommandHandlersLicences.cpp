// The licence-key commands: list, transfer, delete, upgrade and downgrade keys of a container,
// upgrade offers, offline keys, matching keys and a key's metadata.
#include <algorithm>

#include "ChangeLog.h"
#include "CommandTable.h"
#include "DomRead.h"
#include "Records.h"
#include "RequestRead.h"
#include "TextConvert.h"
#include "TextMatch.h"

namespace KezronSim {

namespace {

constexpr std::u16string_view kNilGuid = u"{00000000-0000-0000-0000-000000000000}";

Answer unknownLicence(const LicenceRef& ref, const Container& container) {
    return failure(ResultCode::UnknownLicence, u"The container " + container.guid() +
                                                   u" holds no licence key " + describe(ref) +
                                                   u".");
}

// The container of the command's source element, or the answer why there is none.
struct Source {
    ContainerRef ref;
    Answer problem;
};

Source sourceContainer(const Request& request) {
    Source source;
    std::u16string guid = guidOf(request.command, u"source");
    if (guid.empty()) {
        source.problem = badRequest(u"a source element with a GUID");
        return source;
    }
    source.ref = request.state.findContainer(guid);
    if (!source.ref)
        source.problem = unknownContainer(guid);
    return source;
}

Answer listObjects(const Request& request) {
    Source source = sourceContainer(request);
    if (!source.ref)
        return std::move(source.problem);
    Answer answer;
    for (const auto& key : source.ref.container->keys)
        writeLicence(answer.body, key.fields);
    return answer;
}

bool isOffline(const LicenceKey& key) {
    return fieldOf(key.fields, u"offline") == u"1";
}

Answer deleteOffline(const Request& request) {
    Source source = sourceContainer(request);
    if (!source.ref)
        return std::move(source.problem);
    auto& keys = source.ref.container->keys;
    for (const auto& key : keys) {
        if (isOffline(key))
            logChange(request.state, u"delete_offline", &key.fields, source.ref.computer);
    }
    auto removed = std::remove_if(keys.begin(), keys.end(), isOffline);
    auto count = static_cast<int64_t>(keys.end() - removed);
    keys.erase(removed, keys.end());
    Answer answer;
    answer.text = u"Offline licence keys deleted: " + decimal(count) + u".";
    answer.body.field(u"value", decimal(count));
    return answer;
}

Answer offlineTransferable(const Request& request) {
    Source source = sourceContainer(request);
    if (!source.ref)
        return std::move(source.problem);
    Answer answer;
    int64_t count = 0;
    for (const auto& key : source.ref.container->keys) {
        if (isOffline(key)) {
            writeLicence(answer.body, key.fields);
            ++count;
        }
    }
    answer.text = u"Licence keys to transfer offline: " + decimal(count) + u".";
    return answer;
}

Answer transferLicense(const Request& request) {
    Source source = sourceContainer(request);
    if (!source.ref)
        return std::move(source.problem);
    std::u16string destinationGuid = guidOf(request.command, u"destination");
    if (destinationGuid.empty())
        return badRequest(u"a destination element with a GUID");
    ContainerRef destination = request.state.findContainer(destinationGuid);
    if (!destination)
        return unknownContainer(destinationGuid);
    LicenceRef ref = readLicence(childElement(request.command, u"licensekey"));
    Container& from = *source.ref.container;
    size_t index = findKey(from, ref);
    if (index == kNoKey)
        return unknownLicence(ref, from);
    if (destination.container == source.ref.container)
        return failure(ResultCode::AlreadyExists,
                       u"The licence key is already in the container " + from.guid() + u".");
    LicenceRef same{fieldOf(from.keys[index].fields, u"name"),
                    fieldOf(from.keys[index].fields, u"serialid"),
                    {},
                    {},
                    {}};
    if (findKey(*destination.container, same) != kNoKey)
        return failure(ResultCode::AlreadyExists, u"The container " + destinationGuid +
                                                      u" already holds the licence key " +
                                                      describe(same) + u".");
    destination.container->keys.push_back(std::move(from.keys[index]));
    from.keys.erase(from.keys.begin() + static_cast<std::ptrdiff_t>(index));
    logChange(request.state, u"transfer_license", &destination.container->keys.back().fields,
              source.ref.computer, destination.computer);
    Answer answer;
    answer.text = u"The licence key was transferred.";
    answer.body.field(u"value", u"1");
    return answer;
}

// The offer merged over the key it upgrades.
Fields offered(const LicenceKey& key, const Fields& offer) {
    Fields merged = key.fields;
    for (const auto& [name, value] : offer)
        merged[name] = value;
    return merged;
}

Answer upgradeInfo(const Request& request) {
    Source source = sourceContainer(request);
    if (!source.ref)
        return std::move(source.problem);
    std::u16string computer = attributeOf(childElement(request.command, u"destination"), u"NAME");
    if (request.state.findComputer(computer) == nullptr)
        return unknownComputer(computer);
    LicenceRef ref = readLicence(childElement(request.command, u"licensekey"));
    size_t index = findKey(*source.ref.container, ref);
    if (index == kNoKey)
        return unknownLicence(ref, *source.ref.container);
    const LicenceKey& key = source.ref.container->keys[index];
    Answer answer;
    for (const auto& offer : key.upgrades)
        writeLicence(answer.body, offered(key, offer));
    answer.text =
        key.upgrades.empty()
            ? u"No upgrade is available for the licence key " + describe(ref) + u"."
            : u"Upgrades available: " + decimal(static_cast<int64_t>(key.upgrades.size())) + u".";
    return answer;
}

Answer deleteLicenseKey(const Request& request) {
    Source source = sourceContainer(request);
    if (!source.ref)
        return std::move(source.problem);
    LicenceRef ref = readLicence(childElement(request.command, u"licensekey"));
    auto& keys = source.ref.container->keys;
    size_t index = findKey(*source.ref.container, ref);
    if (index == kNoKey)
        return unknownLicence(ref, *source.ref.container);
    logChange(request.state, u"delete_licensekey", &keys[index].fields, source.ref.computer);
    keys.erase(keys.begin() + static_cast<std::ptrdiff_t>(index));
    Answer answer;
    answer.text = u"The licence key was deleted.";
    answer.body.field(u"value", u"1");
    return answer;
}

// Replaces the old key by the new one: the old key's fields, then those of the upgrade offer
// that the new key names (upgrades only), then the names the command gives.
Answer replaceKey(const Request& request, const xercesc::DOMElement* oldElement,
                  const xercesc::DOMElement* newElement, bool upgrade) {
    Source source = sourceContainer(request);
    if (!source.ref)
        return std::move(source.problem);
    if (oldElement == nullptr || newElement == nullptr)
        return badRequest(u"the old and the new licence key");
    LicenceRef oldRef = readLicence(oldElement);
    LicenceRef newRef = readLicence(newElement);
    if (newRef.name.empty())
        return badRequest(u"the name of the new licence key");
    Container& container = *source.ref.container;
    size_t index = findKey(container, oldRef);
    if (index == kNoKey)
        return unknownLicence(oldRef, container);
    LicenceKey& old = container.keys[index];
    LicenceRef newIdentity{newRef.name, newRef.serialid, {}, {}, {}};
    size_t clash = findKey(container, newIdentity);
    if (clash != kNoKey && clash != index)
        return failure(ResultCode::AlreadyExists, u"The container " + container.guid() +
                                                      u" already holds the licence key " +
                                                      describe(newIdentity) + u".");
    LicenceKey replacement;
    replacement.fields = old.fields;
    if (upgrade) {
        for (const auto& offer : old.upgrades) {
            bool named =
                fieldOf(offer, u"name") == newRef.name &&
                (newRef.serialid.empty() || fieldOf(offer, u"serialid") == newRef.serialid);
            if (named)
                replacement.fields = offered(old, offer);
            else
                replacement.upgrades.push_back(offer);
        }
    } else {
        // The key that was downgraded stays on offer as the way back.
        replacement.upgrades.push_back(old.fields);
    }
    replacement.fields[u"name"] = newRef.name;
    if (!newRef.serialid.empty())
        replacement.fields[u"serialid"] = newRef.serialid;
    if (!newRef.plugintype.empty() && newRef.plugintype != kNilGuid)
        replacement.fields[u"plugintype"] = newRef.plugintype;
    if (!newRef.path.empty())
        replacement.fields[u"path"] = newRef.path;
    if (!newRef.pcname.empty())
        replacement.fields[u"pcname"] = newRef.pcname;
    old = std::move(replacement);
    logChange(request.state, upgrade ? u"upgrade_licensekey" : u"downgrade_licensekey", &old.fields,
              source.ref.computer);
    Answer answer;
    answer.text = upgrade ? u"The licence key was upgraded." : u"The licence key was downgraded.";
    return answer;
}

Answer upgradeLicenseKey(const Request& request) {
    return replaceKey(request, childElement(childElement(request.command, u"old"), u"licensekey"),
                      childElement(childElement(request.command, u"upgrade"), u"licensekey"), true);
}

Answer downgradeLicenseKey(const Request& request) {
    auto keys = childElements(request.command, u"licensekey");
    return replaceKey(request, keys.size() > 0 ? keys[0] : nullptr,
                      keys.size() > 1 ? keys[1] : nullptr, false);
}

Answer matchingLicenseKeys(const Request& request) {
    Source source = sourceContainer(request);
    if (!source.ref)
        return std::move(source.problem);
    const xercesc::DOMElement* element = childElement(request.command, u"source");
    std::u16string module = attributeOf(element, u"MODUL_ID");
    std::u16string versionText = attributeOf(element, u"VERSION");
    std::optional<int64_t> version;
    if (!versionText.empty()) {
        version = parseInteger(versionText);
        if (!version)
            return failure(ResultCode::BadRequest,
                           u"The version '" + versionText + u"' is not a number.");
    }
    Answer answer;
    int64_t count = 0;
    for (const auto& key : source.ref.container->keys) {
        if (!module.empty() && !equalsIgnoreCase(fieldOf(key.fields, u"modulid"), module))
            continue;
        auto keyVersion = parseInteger(fieldOf(key.fields, u"productversion"));
        if (version && (!keyVersion || *keyVersion < *version))
            continue;
        writeLicence(answer.body, key.fields);
        ++count;
    }
    if (count == 0)
        return failure(ResultCode::NoMatch, u"No licence key matches the module '" + module +
                                                u"' in version '" + versionText + u"'.");
    answer.text = u"Matching licence keys: " + decimal(count) + u".";
    return answer;
}

std::u16string metadataOf(const Fields& key) {
    const std::u16string& stored = fieldOf(key, u"metadata");
    if (!stored.empty())
        return stored;
    std::u16string text;
    for (auto name :
         {u"name", u"serialid", u"displayname", u"productfamily", u"productversion", u"validity"}) {
        text += name;
        text += u'=';
        text += fieldOf(key, name);
        text += u'\n';
    }
    return text;
}

Answer licenseMetadata(const Request& request) {
    Source source = sourceContainer(request);
    if (!source.ref)
        return std::move(source.problem);
    LicenceRef ref = readLicence(childElement(request.command, u"licensekey"));
    size_t index = findKey(*source.ref.container, ref);
    if (index == kNoKey)
        return unknownLicence(ref, *source.ref.container);
    Answer answer;
    answer.body.start(u"metadata")
        .startContent()
        .text(base64Utf16Le(metadataOf(source.ref.container->keys[index].fields)))
        .end(u"metadata");
    return answer;
}

} // namespace

std::vector<CommandEntry> licenceCommands() {
    return {{u"get_list_objects", listObjects},
            {u"delete_offline", deleteOffline},
            {u"offline_transferable_licensekeys", offlineTransferable},
            {u"transfer_license", transferLicense},
            {u"get_upgrade_info", upgradeInfo},
            {u"delete_licensekey", deleteLicenseKey},
            {u"upgrade_licensekey", upgradeLicenseKey},
            {u"downgrade_licensekey", downgradeLicenseKey},
            {u"get_matching_licensekeys", matchingLicenseKeys},
            {u"get_license_metadata", licenseMetadata}};
}

} // namespace KezronSim
