// IPv4 name resolution with the canonical name, and the socket library's start and end.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace Mod::Platform {

struct ResolvedName {
    std::u16string canonicalName;      // empty when the resolver gave none
    std::array<uint8_t, 14> address{}; // the bytes after the family in the first socket address
};

// Looks up one name for IPv4 stream sockets over TCP, asking for the canonical name
// (getaddrinfo with AI_CANONNAME, AF_INET, SOCK_STREAM, IPPROTO_TCP, no service); the result
// describes the first address found. nullopt when the lookup fails, with the Windows Sockets
// error number as the thread's last error (11001 WSAHOST_NOT_FOUND, 11002 WSATRY_AGAIN, ...).
std::optional<ResolvedName> resolveIpv4(const std::u16string& name);

// Start and end of the socket library (nothing to do here; the start always succeeds).
bool startSocketLibrary();
void stopSocketLibrary();

} // namespace Mod::Platform
