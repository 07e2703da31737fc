// The licence-manager facade: starts the client API, keeps the shared session, executes
// commands on it or on a private session, and offers one method per licence-manager operation.
#pragma once
#include "library/KezXml.h"
#include "library/LoadableBase.h"
#include "types/Enums.h"
#include "types/ResultMap.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

namespace Mod::Params {
class Entry;
class Id;
class Path;
class License;
class Computer;
} // namespace Mod::Params

// Error results of the licence-manager commands and of storing an attached computer.
namespace KezErrors {
inline constexpr int32_t kInvalidParameters = -1;
inline constexpr const char16_t* kInvalidParametersText = u"The incoming parameters are invalid.";
inline constexpr int32_t kNoSession = -3005;
inline constexpr int32_t kSessionInitBase = -3000;
inline constexpr int32_t kExecBase = -6000;
inline constexpr const char16_t* kNoResponseText = u"The Kezron did not respond.";
// An attached computer that could not be stored: this base minus the registry's status.
inline constexpr int32_t kNotStoredBase = -4000;
inline constexpr const char16_t* kNotStoredText = u"The attached computer could not be stored.";
} // namespace KezErrors

// The handle of the shared session; 0 means there is none. Read and written whole.
extern std::atomic<uint32_t> sharedSession;

class KezLibrary : private KezXml, public Mod::Base::LibraryLoader {
public:
    using CallInfo = Mod::Enums::CallInfo;
    using Entry = Mod::Params::Entry;
    using Id = Mod::Params::Id;
    using Path = Mod::Params::Path;
    using License = Mod::Params::License;
    using Computer = Mod::Params::Computer;

    KezLibrary();
    ~KezLibrary() override;

    // Global initialisation of the client API and a new shared session; false when the client
    // API cannot be loaded.
    bool initialize() override;
    // Global clean-up of the client API; never fails.
    void shutdown();
    // Asks the client API to end the tasks running on the shared session and on every private
    // session, and those of private sessions opened later; opens nothing.
    void abortRunningTask();

    // Execution on the shared session, on a private one, and the one unparsed command.
    ResultMap execute(const std::u16string& command, const std::u16string& content,
                      const std::u16string& resultKey, bool isList, const KeptNames& keptNames,
                      bool valuesAtLevel2, const Renames* renames) const;
    ResultMap executeInOwnSession(const std::u16string& command, const std::u16string& content,
                                  const std::u16string& resultKey, bool isList,
                                  const KeptNames& keptNames, bool valuesAtLevel2,
                                  const Renames* renames) const;
    std::u16string executeRaw(const std::u16string& content) const;

    // The invalid-parameters result of a command whose test failed; nothing is sent.
    static ResultMap invalidParameters();
    // The kept names of a command whose answer yields only the result record.
    static const KeptNames& nothingKept();

    // The element `<source NAME="..."/>` around a text that is escaped already.
    static std::u16string sourceElement(const std::u16string& xmlText);

    // The command document of a command and its content.
    static std::u16string commandDocument(const std::u16string& command,
                                          const std::u16string& content);

    ResultMap abortTask(CallInfo);
    std::u16string getVersionInfo(CallInfo, const Entry& filePath);
    std::u16string getFileVersionInfoForPxt(CallInfo, const Entry& filePath);

    // Licence-key commands.
    ResultMap getLicenses(CallInfo, const Id& container) const;
    ResultMap deleteOffline(CallInfo, const Id& container) const;
    ResultMap getOfflineTransferableLks(CallInfo, const Id& container) const;
    ResultMap deleteLicenseKey(CallInfo, const Id& container, const License& license) const;
    ResultMap upgradeLicenseKey(CallInfo, const Id& container, const License& oldLicense,
                                const License& newLicense) const;
    ResultMap downgradeLicenseKey(CallInfo, const Id& container, const License& oldLicense,
                                  const License& newLicense) const;
    ResultMap transferLicense(CallInfo, const Id& source, const Id& destination,
                              const License& license) const;
    ResultMap getUpgradeInfo(CallInfo, const Id& source, const Computer& destination,
                             const License& license) const;
    ResultMap getMatchingLicenseKey(CallInfo, const Computer& computer, const Id& container,
                                    const Entry& modulId, const Entry& version) const;
    ResultMap getLicenseMetadata(CallInfo, const Id& container, const License& license) const;

    // Licence-key folder commands.
    ResultMap getContainers(CallInfo, const Computer& computer) const;
    ResultMap createContainer(CallInfo, const Id& parent, const Path& folder) const;
    ResultMap deleteContainer(CallInfo, const Id& folder, const Path& path) const;
    ResultMap renameContainer(CallInfo, const Id& folder, const Path& newName,
                              const Path& oldName) const;

    // Target and plug-in commands.
    ResultMap getTargetInfo(CallInfo, const Id& target) const;
    ResultMap getTargetLkDemand(CallInfo, const Id& target) const;
    ResultMap getLoadFromTargetInfo(CallInfo, const Id& target) const;
    ResultMap getLoadIntoTargetInfo(CallInfo, const Id& target) const;
    ResultMap closeTarget(CallInfo, const Id& target) const;
    ResultMap getAddColumns(CallInfo, const Id& target) const;
    ResultMap getAddInMenus(CallInfo, const Computer& computer) const;
    ResultMap getTargetOcxParam(CallInfo, const Computer& computer, const Entry& plugin,
                                const Entry& subPlugin) const;
    ResultMap sendTargetOcxParam(CallInfo, const Computer& computer, const Entry& plugin,
                                 const Entry& subPlugin, const Entry& command) const;
    ResultMap initializePlugins(CallInfo, const Computer& computer) const;

    // Computer and rights commands.
    ResultMap getComputerRights(CallInfo, const Id& computer) const;
    ResultMap setComputerRights(CallInfo, const Entry& rights) const;
    ResultMap checkComputer(CallInfo, const Computer& computer) const;
    ResultMap getInstalledSoftware(CallInfo, const Computer& computer) const;
    ResultMap openSession(CallInfo, const Entry& language) const;

    // Logbook and search commands.
    ResultMap getProtocolEntries(CallInfo, const Computer& computer, const Entry& count,
                                 const Entry& dateFrom, const Entry& dateTo,
                                 const Entry& filter) const;
    ResultMap deleteProtocolEntries(CallInfo, const Computer& computer, const Entry& begin,
                                    const Entry& end) const;
    ResultMap search(CallInfo, const Computer& computer, const Entry& filterProduct,
                     const Entry& filterOperator, const Entry& filterType, const Entry& filterState,
                     const Entry& filterText, const Entry& filterUser, const Entry& groupOperator,
                     const Entry& filterIcase, const Entry& filterMinVersion,
                     const Entry& filterMaxVersion, const Entry& filterVersionLess) const;

    // History, report and configuration commands.
    ResultMap getHistory(CallInfo) const;
    ResultMap putHistory(CallInfo, const Entry& targetComputerName) const;
    ResultMap addToHistory(CallInfo, const Computer& computer) const;
    ResultMap removeFromHistory(CallInfo, const Computer& computer) const;
    ResultMap reportGetConfig(CallInfo) const;
    ResultMap reportSetConfig(CallInfo, const Entry& versionForReport, const Entry& server,
                              const Entry& daysToReport, const Entry& dayToReport,
                              const Entry& reportTime) const;
    ResultMap reportGetEntries(CallInfo) const;
    std::u16string getReportEntriesAsXML(CallInfo) const;
    ResultMap reportManual(CallInfo, const Entry& server) const;
    ResultMap networkGetConfig(CallInfo) const;
    ResultMap getStatisticData(CallInfo) const;
    ResultMap getUsedFiles(CallInfo) const;

private:
    // Product-version major and minor number and file-version digits of the last read.
    std::mutex versionLock_;
    uint16_t productMajor_ = 0;
    uint16_t productMinor_ = 0;
    std::u16string fileVersionDigits_;
};
