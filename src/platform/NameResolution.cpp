// IPv4 name resolution with getaddrinfo; the socket library needs no start on Linux.
#include "platform/NameResolution.h"

#include <cstring>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include "platform/LastError.h"
#include "platform/TextCompare.h"

namespace Mod::Platform {

namespace {

// The Windows Sockets error numbers that GetAddrInfoW leaves as the last error.
uint32_t wsaError(int eai) {
    switch (eai) {
    case EAI_NONAME:
        return 11001; // WSAHOST_NOT_FOUND
    case EAI_AGAIN:
        return 11002; // WSATRY_AGAIN
#ifdef EAI_NODATA
    case EAI_NODATA:
        return 11004; // WSANO_DATA
#endif
    case EAI_MEMORY:
        return 8; // WSA_NOT_ENOUGH_MEMORY
    case EAI_FAMILY:
        return 10047; // WSAEAFNOSUPPORT
    case EAI_SOCKTYPE:
        return 10044; // WSAESOCKTNOSUPPORT
    case EAI_BADFLAGS:
        return 10022; // WSAEINVAL
    default:
        return 11003; // WSANO_RECOVERY
    }
}

} // namespace

std::optional<ResolvedName> resolveIpv4(const std::u16string& name) {
    if (name.find(u'\0') != std::u16string::npos) {
        setLastError(wsaError(EAI_NONAME));
        return std::nullopt;
    }
    std::string host = utf16ToUtf8(name);
    addrinfo hints{};
    hints.ai_flags = AI_CANONNAME;
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    addrinfo* results = nullptr;
    int rc = getaddrinfo(host.c_str(), nullptr, &hints, &results);
    if (rc != 0 || results == nullptr) {
        if (results != nullptr) {
            freeaddrinfo(results);
        }
        setLastError(wsaError(rc != 0 ? rc : EAI_NONAME));
        return std::nullopt;
    }
    ResolvedName resolved;
    const addrinfo* first = results;
    if (first->ai_addr != nullptr) {
        // The bytes after the family: sa_data of a socket address.
        constexpr size_t kFamilySize = offsetof(sockaddr, sa_data);
        size_t length = first->ai_addrlen > kFamilySize ? first->ai_addrlen - kFamilySize : 0;
        if (length > resolved.address.size()) {
            length = resolved.address.size();
        }
        std::memcpy(resolved.address.data(),
                    reinterpret_cast<const uint8_t*>(first->ai_addr) + kFamilySize, length);
    }
    if (first->ai_canonname != nullptr) {
        resolved.canonicalName = utf8ToUtf16(first->ai_canonname);
    }
    freeaddrinfo(results);
    return resolved;
}

bool startSocketLibrary() {
    return true;
}

void stopSocketLibrary() {}

} // namespace Mod::Platform
