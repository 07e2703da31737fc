// GUID parse and format of the braced text form, and random version-4 GUIDs from getrandom.
#include "platform/Guid.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <random>
#include <sys/random.h>
#include <unistd.h>

namespace Mod::Platform {

namespace {

// Gives 0 to 15 for an ASCII hexadecimal digit of either case and -1 for anything else, which
// readHex takes as its signal to stop.
int hexValue(char16_t c) {
    if (c >= u'0' && c <= u'9') {
        return c - u'0';
    }
    if (c >= u'a' && c <= u'f') {
        return c - u'a' + 10;
    }
    if (c >= u'A' && c <= u'F') {
        return c - u'A' + 10;
    }
    return -1;
}

// Reads `digits` hexadecimal digits at pos; false when one is not a digit.
bool readHex(const std::u16string& text, size_t pos, size_t digits, uint64_t& value) {
    // Does not check the text's length: parseGuid makes sure of its 38 characters first. On
    // failure the value holds only the digits before the bad one.
    value = 0;
    for (size_t i = 0; i < digits; ++i) {
        int v = hexValue(text[pos + i]);
        if (v < 0) {
            return false;
        }
        // The first digit ends up highest: "1A" gives 1, then 0x1A. The longest group, 12 digits,
        // needs 48 of the 64 bits.
        value = (value << 4) | static_cast<uint64_t>(v);
    }
    return true;
}

// Fills the buffer with random bytes: getrandom, then /dev/urandom, then std::random_device.
void randomBytes(uint8_t* buffer, size_t size) {
    size_t done = 0;
    // getrandom may deliver fewer bytes than asked for or be interrupted by a signal, so the loop
    // goes on from `done`.
    while (done < size) {
        ssize_t n = getrandom(buffer + done, size - done, 0);
        if (n > 0) {
            done += static_cast<size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            break;
        }
    }
    // Each fallback fills only what is still missing; bytes already obtained are kept.
    if (done < size) {
        int fd = open("/dev/urandom", O_RDONLY | O_CLOEXEC);
        if (fd >= 0) {
            while (done < size) {
                ssize_t n = read(fd, buffer + done, size - done);
                if (n > 0) {
                    done += static_cast<size_t>(n);
                } else if (n < 0 && errno == EINTR) {
                    continue;
                } else {
                    break;
                }
            }
            close(fd);
        }
    }
    if (done < size) {
        std::random_device device;
        for (; done < size; ++done) {
            buffer[done] = static_cast<uint8_t>(device());
        }
    }
}

} // namespace

bool Guid::isNil() const {
    if (data1 != 0 || data2 != 0 || data3 != 0) {
        return false;
    }
    for (uint8_t b : data4) {
        if (b != 0) {
            return false;
        }
    }
    return true;
}

bool Guid::operator==(const Guid& other) const {
    return data1 == other.data1 && data2 == other.data2 && data3 == other.data3 &&
           data4 == other.data4;
}

bool parseGuid(const std::u16string& text, Guid& target) {
    // {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}
    // 0        9    14   19   24           37
    if (text.size() != 38 || text[0] != u'{' || text[37] != u'}' || text[9] != u'-' ||
        text[14] != u'-' || text[19] != u'-' || text[24] != u'-') {
        return false;
    }
    uint64_t d1 = 0;
    uint64_t d2 = 0;
    uint64_t d3 = 0;
    uint64_t d4a = 0;
    uint64_t d4b = 0;
    // The groups start right after the opening brace and after each dash, hence positions 1, 10,
    // 15, 20 and 25.
    if (!readHex(text, 1, 8, d1) || !readHex(text, 10, 4, d2) || !readHex(text, 15, 4, d3) ||
        !readHex(text, 20, 4, d4a) || !readHex(text, 25, 12, d4b)) {
        return false;
    }
    Guid guid;
    guid.data1 = static_cast<uint32_t>(d1);
    guid.data2 = static_cast<uint16_t>(d2);
    guid.data3 = static_cast<uint16_t>(d3);
    // The last two groups fill data4 in the order of the text: "8A2B" gives 0x8A, then 0x2B.
    guid.data4[0] = static_cast<uint8_t>(d4a >> 8);
    guid.data4[1] = static_cast<uint8_t>(d4a);
    for (int i = 0; i < 6; ++i) {
        // The shift falls from 40 to 0, so the leftmost of the six bytes comes first.
        guid.data4[2 + i] = static_cast<uint8_t>(d4b >> (8 * (5 - i)));
    }
    // Assigned only after every group has parsed, so a failure cannot leave a half-filled target.
    target = guid;
    return true;
}

std::u16string formatGuid(const Guid& guid) {
    // Room for 38 characters and the terminating NUL that snprintf adds.
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                  static_cast<unsigned>(guid.data1), static_cast<unsigned>(guid.data2),
                  static_cast<unsigned>(guid.data3), guid.data4[0], guid.data4[1], guid.data4[2],
                  guid.data4[3], guid.data4[4], guid.data4[5], guid.data4[6], guid.data4[7]);
    return std::u16string(buffer, buffer + 38);
}

Guid createGuid() {
    uint8_t bytes[16];
    randomBytes(bytes, sizeof bytes);
    Guid guid;
    // Assembled low byte first whatever the machine's byte order: 78 56 34 12 becomes 0x12345678.
    guid.data1 = static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
                 static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
    guid.data2 = static_cast<uint16_t>(bytes[4] | bytes[5] << 8);
    guid.data3 = static_cast<uint16_t>(bytes[6] | bytes[7] << 8);
    for (int i = 0; i < 8; ++i) {
        guid.data4[i] = bytes[8 + i];
    }
    // Replaces the top four bits, so 0xABCD becomes 0x4BCD and the third group of the text starts
    // with 4.
    guid.data3 = static_cast<uint16_t>((guid.data3 & 0x0FFF) | 0x4000);  // version 4
    // Has to follow the copy loop, which would overwrite it. 0xFF becomes 0xBF; the fourth group
    // starts with 8, 9, A or B.
    guid.data4[0] = static_cast<uint8_t>((guid.data4[0] & 0x3F) | 0x80); // variant 10xx
    return guid;
}

} // namespace Mod::Platform
