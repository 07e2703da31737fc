// The process-wide computer ids: address to GUID and GUID to host XML, under one
// reader-writer lock.
#include "params/ComputerIdRegistry.h"

#include <cstdint>
#include <mutex>

namespace Mod::Params {

namespace {

constexpr uint64_t kFnvOffset = 14695981039346656037ull;
constexpr uint64_t kFnvPrime = 1099511628211ull;

uint64_t fnv1a(uint64_t hash, uint8_t byte) {
    return (hash ^ byte) * kFnvPrime;
}

} // namespace

size_t GuidHash::operator()(const Mod::Platform::Guid& guid) const {
    // The bytes as the GUID lies in memory: Data1, Data2 and Data3 little-endian, then Data4.
    uint64_t hash = kFnvOffset;
    for (int i = 0; i < 4; ++i)
        hash = fnv1a(hash, static_cast<uint8_t>(guid.data1 >> (8 * i)));
    for (int i = 0; i < 2; ++i)
        hash = fnv1a(hash, static_cast<uint8_t>(guid.data2 >> (8 * i)));
    for (int i = 0; i < 2; ++i)
        hash = fnv1a(hash, static_cast<uint8_t>(guid.data3 >> (8 * i)));
    for (uint8_t byte : guid.data4)
        hash = fnv1a(hash, byte);
    return static_cast<size_t>(hash);
}

size_t AddressHash::operator()(const std::string& address) const {
    uint64_t hash = kFnvOffset;
    for (char c : address)
        hash = fnv1a(hash, static_cast<uint8_t>(c));
    return static_cast<size_t>(hash);
}

ComputerIdRegistry& ComputerIdRegistry::instance() {
    static ComputerIdRegistry registry;
    return registry;
}

void ComputerIdRegistry::assign(const std::string& address, bool newId, Mod::Platform::Guid& id,
                                const std::function<std::u16string()>& hostXml) {
    std::unique_lock<std::shared_mutex> exclusive(lock_);
    auto known = idByAddress_.find(address);
    if (known != idByAddress_.end()) {
        id = known->second;
    } else {
        // Our GUID source does not fail, so a new computer is always registered.
        if (newId)
            id = Mod::Platform::createGuid();
        idByAddress_.emplace(address, id);
    }
    hostXmlById_[id] = hostXml();
}

std::u16string ComputerIdRegistry::lookupHostXml(const Mod::Platform::Guid& id) const {
    std::shared_lock<std::shared_mutex> shared(lock_);
    auto found = hostXmlById_.find(id);
    return found != hostXmlById_.end() ? found->second : std::u16string();
}

} // namespace Mod::Params
