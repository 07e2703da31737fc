// Name resolution of a computer record, the licence manager's active TCP port, and the
// process-wide start and end of the socket library.
#pragma once
#include <atomic>
#include <cstdint>
#include <string>

namespace Mod::Params {

// The socket library of the process: started once at module load, ended at exit. Until it
// has started successfully every lookup fails.
class WinSockSession {
public:
    // Starts the library and records whether that succeeded; answers that flag.
    static bool start();
    // Ends the library when it was started; later lookups fail.
    static void stop();
    static bool isStarted();

private:
    static std::atomic<bool> started_;
};

// Checks the name (an IP literal, or a short name of 1 to 15 characters without
// < > \ / : ? * " |) and the domain (a DNS domain or empty), then looks the name up for
// IPv4. On success `address` gets the 14 bytes after the family of the first socket address
// and, when `domain` was empty and the name is no IP literal, `domain` may get the part of
// the canonical name after its first dot. On failure nothing is changed.
bool resolveHost(const std::u16string& name, std::u16string& domain, std::string& address);

// The low 16 bits of the REG_DWORD TCPPortActive of the licence manager's network settings;
// 0 when the value cannot be read.
uint16_t readActiveTcpPort();

} // namespace Mod::Params
