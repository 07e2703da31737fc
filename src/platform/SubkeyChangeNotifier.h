// Change notification of the subkey names of one open registry key (subtree not watched): an
// inotify watch on the key's folder that sets a manual-reset event when a subkey is created,
// deleted or renamed, and once when the key itself is deleted.
//
// Only folder events count: values are files (written through temporary files and renames),
// so value changes are never reported, in the key or below it.
#pragma once
#include "platform/ManualResetEvent.h"
#include "platform/Registry.h"

#include <cstdint>
#include <optional>

namespace Mod::Platform {

class SubkeyChangeNotifier {
public:
    // Starts watching the key's folder; nullopt (with *status set when given) when that fails.
    static std::optional<SubkeyChangeNotifier> open(const RegistryKey& key,
                                                    int32_t* status = nullptr);

    SubkeyChangeNotifier(SubkeyChangeNotifier&& other) noexcept;
    SubkeyChangeNotifier& operator=(SubkeyChangeNotifier&& other) noexcept;
    SubkeyChangeNotifier(const SubkeyChangeNotifier&) = delete;
    SubkeyChangeNotifier& operator=(const SubkeyChangeNotifier&) = delete;
    ~SubkeyChangeNotifier();

    // Asks for the next change: false once the key is gone (deleted or moved away; that was
    // the last change reported). Changes that happen before the next wait are not lost.
    bool request() const { return !keyGone_; }

    // Waits until the event is set, setting it on the next change of the subkey names. True
    // when the event is set; false when the wait failed.
    bool wait(ManualResetEvent& event);

private:
    explicit SubkeyChangeNotifier(int fd) : fd_(fd) {}
    // Reads the pending notifications; true when one of them is a change to report.
    bool drain();

    int fd_ = -1;
    bool keyGone_ = false;
};

} // namespace Mod::Platform
