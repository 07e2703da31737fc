// Validators of GUID texts, IP addresses, DNS domains, short computer names and texts for XML
// documents, and the local computer name. The expressions run on ICU's matcher, whose
// backtracking lives on the heap with a bound, so no input can overflow the stack.
#include "Validators.h"

#include <climits>
#include <memory>
#include <string_view>
#include <utility>

#include "RegexMatch.h"
#include "platform/ComputerName.h"

namespace Mod {

namespace {

constexpr size_t kGuidLength = 38;
constexpr size_t kMaxHostNameLength = 337;
constexpr size_t kMaxShortNameLength = 15;
// Longer than any address text: 39 characters for eight full groups, 25 plus the zone for a
// link-local address with a zone suffix (an interface name or number).
constexpr size_t kMaxIpAddressLength = 64;

bool isAscii(std::u16string_view text) {
    for (char16_t c : text)
        if (c > 0x7F)
            return false;
    return true;
}

} // namespace

bool isGuidString(const char16_t* text) {
    if (text == nullptr)
        return false;
    size_t length = 0;
    while (length < kGuidLength && text[length] != u'\0')
        ++length;
    const std::u16string_view head(text, length);
    if (head == u"{00000000-0000-0000-0000-000000000000}")
        return false;
    if (length < kGuidLength)
        return false;
    static const RegexMatch guid(uR"re(\{[A-Fa-f0-9]{8}-([A-Fa-f0-9]{4}-){3}[A-Fa-f0-9]{12}\})re",
                                 0);
    return guid.matchesWhole(head);
}

bool isIpAddress(const std::u16string& text) {
    // Both expressions are ASCII; this also keeps case folding from letting non-ASCII
    // characters (the Kelvin sign, say) stand in for letters.
    if (text.size() > kMaxIpAddressLength || !isAscii(text))
        return false;
    static const RegexMatch ipv4(
        uR"re(((25[0-5]|2[0-4][0-9]|[01]?[0-9][0-9]?)\.){3}(25[0-5]|2[0-4][0-9]|[01]?[0-9][0-9]?))re",
        0);
    if (ipv4.matchesWhole(text))
        return true;
    static const RegexMatch ipv6(
        uR"re(([0-9A-F]{1,4}:){7}[0-9A-F]{1,4}|([0-9A-F]{1,4}:){1,7}:|([0-9A-F]{1,4}:){1,6}:[0-9A-F]{1,4}|([0-9A-F]{1,4}:){1,5}(:[0-9A-F]{1,4}){1,2}|([0-9A-F]{1,4}:){1,4}(:[0-9A-F]{1,4}){1,3}|([0-9A-F]{1,4}:){1,3}(:[0-9A-F]{1,4}){1,4}|([0-9A-F]{1,4}:){1,2}(:[0-9A-F]{1,4}){1,5}|[0-9A-F]{1,4}:((:[0-9A-F]{1,4}){1,6})|:((:[0-9A-F]{1,4}){1,7}|:)|fe80:(:[0-9A-F]{0,4}){0,4}%[0-9a-zA-Z]{1,}|::(ffff(:0{1,4}){0,1}:){0,1}((25[0-5]|(2[0-4]|1{0,1}[0-9]){0,1}[0-9])\.){3,3}(25[0-5]|(2[0-4]|1{0,1}[0-9]){0,1}[0-9])|([0-9A-F]{1,4}:){1,4}:((25[0-5]|(2[0-4]|1{0,1}[0-9]){0,1}[0-9])\.){3,3}(25[0-5]|(2[0-4]|1{0,1}[0-9]){0,1}[0-9]))re",
        UREGEX_CASE_INSENSITIVE);
    return ipv6.matchesWhole(text);
}

bool isHostName(const std::u16string& text) {
    if (text.empty())
        return true;
    if (text.size() > kMaxHostNameLength)
        return false;
    // Labels of ASCII letters and digits with inner hyphens, each followed by a dot, then a
    // top-level label of letters; first with the DNS length limits, then without them.
    static const RegexMatch limited(
        uR"re(((?=[A-Za-z0-9\-]{1,63}\.)[A-Za-z0-9]+(-[A-Za-z0-9]+)*\.)+[A-Za-z]{2,63})re", 0);
    if (limited.matchesWhole(text))
        return true;
    static const RegexMatch unlimited(uR"re(([A-Za-z0-9]+(-[A-Za-z0-9]+)*\.)+[A-Za-z]{2,})re", 0);
    return unlimited.matchesWhole(text);
}

bool isValidShortName(const std::u16string& text) {
    if (text.empty() || text.size() > kMaxShortNameLength)
        return false;
    return text.find_first_of(u"<>\\/:?*\"|") == std::u16string::npos;
}

bool isXmlText(std::u16string_view text) {
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c >= 0x20 && c < 0xD800)
            continue;
        if (c == u'\t' || c == u'\n' || c == u'\r')
            continue;
        if (c >= 0xD800 && c <= 0xDBFF) {
            // A high surrogate counts only with its low half right after it.
            if (i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
                ++i;
                continue;
            }
            return false;
        }
        if (c >= 0xE000 && c <= 0xFFFD)
            continue;
        return false; // other controls, a lone low surrogate, U+FFFE, U+FFFF
    }
    return true;
}

void getLocalComputerName(std::u16string& name) {
    std::u16string found;
    if (Platform::computerName(found) && !found.empty())
        name = std::move(found);
    else
        name = u"localhost";
}

} // namespace Mod
