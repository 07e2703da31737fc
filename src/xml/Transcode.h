// Escaping of XML attribute values and copying of parser text.
#pragma once
#include <memory>
#include <string>

#include <xercesc/util/XercesDefs.hpp>

namespace Mod::Xml {

class TranscodeFormatter;

// Each owner has its own formatter; one object is used by one thread at a time.
class Transcode {
public:
    Transcode();
    virtual ~Transcode();
    Transcode(Transcode&&) noexcept;
    Transcode& operator=(Transcode&&) noexcept;

    // The text escaped for an XML attribute value or element text: & < > " as entity
    // references, LF CR TAB as character references, everything else unchanged.
    std::u16string escapeAttribute(const std::u16string& text) const;
    // A copy of a NUL-terminated parser text.
    static std::u16string transcode(const XMLCh* text);

private:
    std::unique_ptr<TranscodeFormatter> formatter_;
};

} // namespace Mod::Xml
