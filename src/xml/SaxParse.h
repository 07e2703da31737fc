// SAX parsing of XML held in memory, without fetching anything from outside the document.
#pragma once
#include <cstddef>
#include <functional>
#include <string>

#include <xercesc/sax/AttributeList.hpp>
#include <xercesc/sax/HandlerBase.hpp>

// Parses a NUL-terminated UTF-16 text with one handler (document and error handler; may be
// null). True when the parser counted no error. A document whose DOCTYPE has an internal
// subset (declared entities, attribute defaults) is refused (false) before any of it applies.
bool parseXmlWithHandler(const char16_t* text, xercesc::HandlerBase* handler);
// The same for a text of `length` code units, which need not end in NUL.
bool parseXmlWithHandler(const char16_t* text, size_t length, xercesc::HandlerBase* handler);

namespace Mod::Xml {

class Sax {
public:
    using StartElementFn =
        std::function<void(const char16_t* name, xercesc::AttributeList& attributes)>;

    // Parses XML bytes (encoding from the bytes and the declaration), calling the function for
    // every start element. True when the parser counted no error; elements met before an error
    // have already been passed on.
    static bool parseXmlString(const std::string& bytes, StartElementFn startElement);
};

} // namespace Mod::Xml
