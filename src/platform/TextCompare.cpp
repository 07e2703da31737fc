// Case-insensitive comparison with ICU's full case folding, and hand-written UTF-8/UTF-16
// conversion that replaces every maximal ill-formed subpart by U+FFFD (the practice that the
// Unicode standard recommends and that ICU and the WHATWG encoding standard follow).
#include "platform/TextCompare.h"

#include <cstdint>
#include <limits>

#include <unicode/stringoptions.h>
#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

namespace Mod::Platform {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Reads one code point at i (advancing i); a lone surrogate reads as U+FFFD.
char32_t nextCodePoint(std::u16string_view text, size_t& i) {
    char16_t unit = text[i++];
    if (U16_IS_LEAD(unit)) {
        if (i < text.size() && U16_IS_TRAIL(text[i])) {
            return U16_GET_SUPPLEMENTARY(unit, text[i++]);
        }
        return kReplacement;
    }
    if (U16_IS_TRAIL(unit)) {
        return kReplacement;
    }
    return unit;
}

// Full case folding of one code point into at most three UTF-16 units (ICU's default
// folding; used only for texts too long for ICU's 32-bit lengths).
size_t foldCodePoint(char32_t cp, char16_t (&out)[8]) {
    char16_t in[2];
    int32_t inLength = 0;
    U16_APPEND_UNSAFE(in, inLength, cp);
    UErrorCode status = U_ZERO_ERROR;
    int32_t n = u_strFoldCase(out, 8, in, inLength, U_FOLD_CASE_DEFAULT, &status);
    if (U_FAILURE(status) || n < 0 || n > 8) {
        out[0] = in[0];
        if (inLength == 2) {
            out[1] = in[1];
        }
        return static_cast<size_t>(inLength);
    }
    return static_cast<size_t>(n);
}

// A stream of the case-folded UTF-16 units of a text.
class FoldedStream {
public:
    explicit FoldedStream(std::u16string_view text) : text_(text) {}
    // The next folded unit; false at the end.
    bool next(char16_t& unit) {
        while (pos_ == count_) {
            if (index_ >= text_.size()) {
                return false;
            }
            count_ = foldCodePoint(nextCodePoint(text_, index_), buffer_);
            pos_ = 0;
        }
        unit = buffer_[pos_++];
        return true;
    }

private:
    std::u16string_view text_;
    size_t index_ = 0;
    char16_t buffer_[8] = {};
    size_t count_ = 0;
    size_t pos_ = 0;
};

bool equalsFoldedLong(std::u16string_view a, std::u16string_view b) {
    FoldedStream sa(a);
    FoldedStream sb(b);
    for (;;) {
        char16_t ua = 0;
        char16_t ub = 0;
        bool ha = sa.next(ua);
        bool hb = sb.next(ub);
        if (ha != hb) {
            return false;
        }
        if (!ha) {
            return true;
        }
        if (ua != ub) {
            return false;
        }
    }
}

void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

} // namespace

bool equalsIgnoreCase(std::u16string_view a, std::u16string_view b) {
    constexpr size_t kMax = static_cast<size_t>(std::numeric_limits<int32_t>::max());
    if (a.size() > kMax || b.size() > kMax) {
        return equalsFoldedLong(a, b);
    }
    // ICU refuses a null pointer even with length 0, which an empty string_view may hold.
    static const char16_t kEmpty[1] = {u'\0'};
    const char16_t* pa = a.data() != nullptr ? a.data() : kEmpty;
    const char16_t* pb = b.data() != nullptr ? b.data() : kEmpty;
    UErrorCode status = U_ZERO_ERROR;
    int32_t order = u_strCaseCompare(pa, static_cast<int32_t>(a.size()), pb,
                                     static_cast<int32_t>(b.size()), U_FOLD_CASE_DEFAULT, &status);
    return U_SUCCESS(status) && order == 0;
}

std::u16string foldCase(std::u16string_view text) {
    constexpr size_t kMax = static_cast<size_t>(std::numeric_limits<int32_t>::max() / 3);
    if (!text.empty() && text.size() <= kMax) {
        // Full folding makes at most three units of one.
        std::u16string folded(text.size() * 3, u'\0');
        UErrorCode status = U_ZERO_ERROR;
        int32_t n = u_strFoldCase(folded.data(), static_cast<int32_t>(folded.size()), text.data(),
                                  static_cast<int32_t>(text.size()), U_FOLD_CASE_DEFAULT, &status);
        if (U_SUCCESS(status) && n >= 0 && static_cast<size_t>(n) <= folded.size()) {
            folded.resize(static_cast<size_t>(n));
            return folded;
        }
    }
    std::u16string folded;
    FoldedStream stream(text);
    for (char16_t unit = 0; stream.next(unit);)
        folded.push_back(unit);
    return folded;
}

std::u16string utf8ToUtf16(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = text.size();
    size_t i = 0;
    while (i < n) {
        unsigned char b0 = s[i];
        if (b0 < 0x80) {
            out.push_back(b0);
            ++i;
            continue;
        }
        // Length of the sequence and the allowed range of its second byte.
        size_t length = 0;
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        char32_t cp = 0;
        if (b0 >= 0xC2 && b0 <= 0xDF) {
            length = 2;
            cp = b0 & 0x1F;
        } else if (b0 >= 0xE0 && b0 <= 0xEF) {
            length = 3;
            cp = b0 & 0x0F;
            if (b0 == 0xE0) {
                low = 0xA0;
            } else if (b0 == 0xED) {
                high = 0x9F;
            }
        } else if (b0 >= 0xF0 && b0 <= 0xF4) {
            length = 4;
            cp = b0 & 0x07;
            if (b0 == 0xF0) {
                low = 0x90;
            } else if (b0 == 0xF4) {
                high = 0x8F;
            }
        } else {
            out.push_back(static_cast<char16_t>(kReplacement));
            ++i;
            continue;
        }
        size_t j = i + 1;
        bool complete = true;
        for (size_t k = 1; k < length; ++k, ++j) {
            unsigned char lo = k == 1 ? low : 0x80;
            unsigned char hi = k == 1 ? high : 0xBF;
            if (j >= n || s[j] < lo || s[j] > hi) {
                complete = false;
                break;
            }
            cp = (cp << 6) | (s[j] & 0x3F);
        }
        if (!complete) {
            // The maximal subpart [i, j) becomes one replacement character.
            out.push_back(static_cast<char16_t>(kReplacement));
            i = j;
            continue;
        }
        if (cp >= 0x10000) {
            out.push_back(static_cast<char16_t>(U16_LEAD(cp)));
            out.push_back(static_cast<char16_t>(U16_TRAIL(cp)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
        i = j;
    }
    return out;
}

std::string utf16ToUtf8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        appendUtf8(out, nextCodePoint(text, i));
    }
    return out;
}

} // namespace Mod::Platform
