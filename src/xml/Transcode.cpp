// Escaping of XML attribute values through the XML library's formatter, and copying of
// parser text.
#include "xml/Transcode.h"

#include <cstddef>

#include <xercesc/framework/MemBufFormatTarget.hpp>
#include <xercesc/framework/XMLFormatter.hpp>
#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/XMLException.hpp>

namespace Mod::Xml {

// A formatter writing UTF-16LE into a growing memory buffer.
class TranscodeFormatter {
public:
    TranscodeFormatter()
        : target_(kInitialCapacity),
          formatter_(u"UTF-16LE", &target_, xercesc::XMLFormatter::NoEscapes,
                     xercesc::XMLFormatter::UnRep_CharRef) {}

    std::u16string escapeAttribute(const std::u16string& text) {
        formatter_.setEscapeFlags(xercesc::XMLFormatter::AttrEscapes);
        if (text.empty())
            return {};
        try {
            target_.reset();
            formatter_.formatBuf(text.data(), text.size());
            target_.flush();
            const auto* bytes = target_.getRawBuffer();
            const size_t length = target_.getLen() / 2;
            std::u16string escaped;
            escaped.reserve(length);
            for (size_t i = 0; i < length; ++i) {
                const auto c = static_cast<char16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
                // The library's attribute escapes leave '>' alone; it is written as an entity
                // too, so that "]]>" never stands in a document (the escapes themselves hold
                // no '>').
                if (c == u'>')
                    escaped += u"&gt;";
                else
                    escaped += c;
            }
            return escaped;
        } catch (const xercesc::XMLException&) {
        } catch (const xercesc::OutOfMemoryException&) {
        }
        // UTF-16 represents every text, so this is not reached in practice.
        return {};
    }

private:
    static constexpr XMLSize_t kInitialCapacity = 64;

    xercesc::MemBufFormatTarget target_;
    xercesc::XMLFormatter formatter_;
};

Transcode::Transcode() : formatter_(std::make_unique<TranscodeFormatter>()) {}
Transcode::~Transcode() = default;
Transcode::Transcode(Transcode&&) noexcept = default;
Transcode& Transcode::operator=(Transcode&&) noexcept = default;

std::u16string Transcode::escapeAttribute(const std::u16string& text) const {
    if (!formatter_) {
        // A moved-from object still escapes correctly.
        return TranscodeFormatter().escapeAttribute(text);
    }
    return formatter_->escapeAttribute(text);
}

std::u16string Transcode::transcode(const XMLCh* text) {
    return text ? std::u16string(text) : std::u16string();
}

} // namespace Mod::Xml
