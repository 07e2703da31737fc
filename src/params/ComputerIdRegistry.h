// The process-wide computer ids: one GUID per host address and the host XML of each GUID.
#pragma once
#include "platform/Guid.h"

#include <cstddef>
#include <functional>
#include <shared_mutex>
#include <string>
#include <unordered_map>

namespace Mod::Params {

// 64-bit FNV-1a over the 16 bytes of the GUID in memory order.
struct GuidHash {
    size_t operator()(const Mod::Platform::Guid& guid) const;
};

// 64-bit FNV-1a over the bytes of an address.
struct AddressHash {
    size_t operator()(const std::string& address) const;
};

// Entries are never removed; a later registration only replaces the host XML of an id.
// Safe to use from several threads at once.
class ComputerIdRegistry {
public:
    // The one registry of the process, created on first use; the module entry touches it
    // once at load so that it exists before the socket library is started.
    static ComputerIdRegistry& instance();

    ComputerIdRegistry() = default;
    ComputerIdRegistry(const ComputerIdRegistry&) = delete;
    ComputerIdRegistry& operator=(const ComputerIdRegistry&) = delete;

    // Under the exclusive lock: when the address is known, `id` becomes the GUID registered
    // for it; otherwise `id` (a new GUID first when `newId` is set) is entered for the
    // address. Then the id's host XML becomes hostXml(), built inside the lock.
    void assign(const std::string& address, bool newId, Mod::Platform::Guid& id,
                const std::function<std::u16string()>& hostXml);

    // The host XML registered for the GUID, or the empty text.
    std::u16string lookupHostXml(const Mod::Platform::Guid& id) const;

private:
    mutable std::shared_mutex lock_;
    std::unordered_map<Mod::Platform::Guid, std::u16string, GuidHash> hostXmlById_;
    std::unordered_map<std::string, Mod::Platform::Guid, AddressHash> idByAddress_;
};

} // namespace Mod::Params
