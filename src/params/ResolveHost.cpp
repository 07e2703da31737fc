// Name resolution of a computer record, the active TCP port, and the socket library flag.
#include "params/ResolveHost.h"

#include "Validators.h"
#include "platform/NameResolution.h"
#include "platform/Registry.h"

namespace Mod::Params {

// Shared by the whole process: resolveHost reads it before each lookup, so start must have
// succeeded first.
std::atomic<bool> WinSockSession::started_{false};

bool WinSockSession::start() {
    // A failed start leaves the flag false, so a later call tries again; once it is true, further
    // calls do nothing.
    if (!started_.load())
        started_.store(Mod::Platform::startSocketLibrary());
    return started_.load();
}

void WinSockSession::stop() {
    // The exchange reads and clears the flag in one step, so repeated calls end the library only
    // once per start.
    if (started_.exchange(false))
        Mod::Platform::stopSocketLibrary();
}

bool WinSockSession::isStarted() {
    return started_.load();
}

bool resolveHost(const std::u16string& name, std::u16string& domain, std::string& address) {
    if (!WinSockSession::isStarted())
        return false;
    const bool ipLiteral = Mod::isIpAddress(name);
    // An IP literal skips the short-name check.
    if (!ipLiteral && !Mod::isValidShortName(name))
        return false;
    if (!Mod::isHostName(domain))
        return false;
    // The domain is not part of the query.
    auto resolved = Mod::Platform::resolveIpv4(name);
    if (!resolved)
        return false;
    // A canonical name "pc1.example.org" gives "example.org"; one without a dot leaves the domain
    // empty.
    if (domain.empty() && !ipLiteral) {
        const std::u16string& canonical = resolved->canonicalName;
        size_t dot = canonical.find(u'.');
        if (dot != std::u16string::npos)
            domain = canonical.substr(dot + 1);
    }
    // The length is passed explicitly because these are raw bytes that may include zeros.
    address.assign(reinterpret_cast<const char*>(resolved->address.data()),
                   resolved->address.size());
    return true;
}

uint16_t readActiveTcpPort() {
    auto key = Mod::Platform::RegistryKey::open(Mod::Platform::Hive::LocalMachine,
                                                u"SOFTWARE\\Corvane\\QRD\\CommonData\\Network");
    if (!key)
        return 0;
    auto value = key->readDword(u"TCPPortActive");
    // A stored 0x00011F90 gives 0x1F90, which is 8080.
    return value ? static_cast<uint16_t>(*value & 0xFFFFu) : 0;
}

} // namespace Mod::Params
