// The local computer's short name: the host name up to its first dot, at most 15 characters.
#include "platform/ComputerName.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <unistd.h>

#include "platform/LastError.h"
#include "platform/TextCompare.h"

namespace Mod::Platform {

bool computerName(std::u16string& name) {
    char buffer[HOST_NAME_MAX + 2] = {};
    if (gethostname(buffer, sizeof buffer - 1) != 0) {
        setLastError(static_cast<uint32_t>(errno));
        return false;
    }
    buffer[sizeof buffer - 1] = '\0';
    std::string host(buffer, strnlen(buffer, sizeof buffer));
    size_t dot = host.find('.');
    if (dot != std::string::npos) {
        host.resize(dot);
    }
    if (host.empty()) {
        setLastError(1); // no name to give
        return false;
    }
    std::u16string text = utf8ToUtf16(host);
    if (text.size() > 15) {
        size_t cut = 15;
        // Never split a surrogate pair.
        if (text[cut - 1] >= 0xD800 && text[cut - 1] <= 0xDBFF) {
            --cut;
        }
        text.resize(cut);
    }
    name = std::move(text);
    return true;
}

} // namespace Mod::Platform
