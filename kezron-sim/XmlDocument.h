// One XML document parsed into a DOM tree, with the first error message when it is not
// well-formed. Nothing outside the document is read.
#pragma once
#include <cstddef>
#include <memory>
#include <string>

#include <xercesc/dom/DOMElement.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>

namespace KezronSim {

class XmlDocument {
public:
    // Parses the bytes in the given encoding, or (null) in the one the bytes and their
    // declaration name. Never throws.
    XmlDocument(const void* bytes, size_t byteCount, const char16_t* encoding);
    ~XmlDocument();
    XmlDocument(const XmlDocument&) = delete;
    XmlDocument& operator=(const XmlDocument&) = delete;

    // The root element; null when the document is not well-formed.
    const xercesc::DOMElement* root() const { return root_; }
    const std::u16string& error() const { return error_; }

private:
    std::unique_ptr<xercesc::XercesDOMParser> parser_;
    const xercesc::DOMElement* root_ = nullptr;
    std::u16string error_;
};

} // namespace KezronSim
