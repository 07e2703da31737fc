// The attached-computers object: the user's list of attached computers in the registry, the
// notification of its changes, the local machine record and the known-computers document.
#pragma once
#include "computers/TargetsWatcher.h"
#include "types/Enums.h"
#include "types/ResultMap.h"

#include <cstddef>
#include <memory>
#include <string>

namespace Mod::Params {
class Computer;
class Computers;
class Id;
} // namespace Mod::Params

class KezComputers {
public:
    using CallInfo = Mod::Enums::CallInfo;
    using Computer = Mod::Params::Computer;
    using Computers = Mod::Params::Computers;
    using Id = Mod::Params::Id;

    KezComputers() = default;
    ~KezComputers() = default; // the watcher is stopped when it runs
    KezComputers(const KezComputers&) = delete;
    KezComputers& operator=(const KezComputers&) = delete;

    // The attached-computer store. The CallInfo is not looked at.
    ResultMap getAttachedComputers(CallInfo);
    ResultMap getLocalMachineInfo(CallInfo);
    ResultMap addAttachedComputer(CallInfo, const Computer& computer);
    ResultMap modifyAttachedComputer(CallInfo, const Computer& computer);
    std::nullptr_t removeAttachedComputer(CallInfo, const Id& computer);
    std::nullptr_t removeAllAttachedComputers(CallInfo);

    // Changes of the list: an empty map with Changed per change, Finished when there is
    // nothing (more) to report. A loop is begun on the JavaScript thread when it is asked for,
    // so that a stop asked after it ends it even before its first call runs.
    std::shared_ptr<Mod::Async::NotificationLoop> beginNotificationLoop() const;
    Mod::Types::extResult_t
    startAttachedComputersNotifications(CallInfo callInfo,
                                        const std::shared_ptr<Mod::Async::NotificationLoop>& loop);
    // Ends the loops begun before it and stops the watcher; quick, on the calling thread.
    std::nullptr_t stopAttachedComputersNotifications(CallInfo);

    // The known-computers document, from a list and back into records.
    ResultMap knownComputers2Xml(CallInfo, const Computers& computers);
    ResultMap xml2knownComputers(CallInfo, const std::string& utf8Document);

private:
    TargetsWatcher watcher_;
};
