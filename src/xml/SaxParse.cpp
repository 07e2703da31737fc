// SAX parsing of XML held in memory. Nothing outside the document is read (no external DTD,
// no external entity), a document whose DOCTYPE has an internal subset is refused, and no
// exception leaves these functions.
#include "xml/SaxParse.h"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <utility>

#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/parsers/SAXParser.hpp>
#include <xercesc/sax/SAXException.hpp>
#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/SecurityManager.hpp>
#include <xercesc/util/XMLException.hpp>
#include <xercesc/validators/DTD/DTDEntityDecl.hpp>

namespace {

constexpr const char* kSystemId = "QelNativeModule";
// Character data reaches a handler in pieces of at most this many characters.
constexpr XMLSize_t kPieceSize = 260;
// The parser's character buffer. It must hold what the scanner appends in one step (up to the
// reader's 16 K characters): a smaller buffer makes the parser refuse any run of text longer
// than itself as a fatal error, so pieces are cut by PieceSplitter instead.
constexpr XMLSize_t kCharacterBufferSize = 64 * 1024;
// References to entities declared by the document itself; a document needing more is refused.
// Documents declaring entities are refused anyway (DeclarationRefusingParser); the limit stays
// as a second bound.
constexpr XMLSize_t kEntityExpansionLimit = 1000;
// The code units of a char16_t text as bytes in memory.
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
constexpr const XMLCh* kNativeUtf16 = u"UTF-16BE";
#else
constexpr const XMLCh* kNativeUtf16 = u"UTF-16LE";
#endif

// Thrown to end the parse of a document that declares something of its own.
struct DeclarationRefused {};

// Refuses every document whose DOCTYPE has an internal subset, before any of its declarations
// takes effect: the answers and the documents this module writes carry no DOCTYPE, and a
// declared entity expanded many times, or an attribute default copied onto every element,
// would turn a small document into gigabytes whatever the count limit. An entity declaration
// (which only an internal subset can hold here) is refused on its own as well.
class DeclarationRefusingParser : public xercesc::SAXParser {
public:
    // The parser reports declarations only while it has a DTD handler.
    DeclarationRefusingParser() { setDTDHandler(&declarations_); }

    void doctypeDecl(const xercesc::DTDElementDecl& root, const XMLCh* const publicId,
                     const XMLCh* const systemId, const bool hasIntSubset,
                     const bool hasExtSubset) override {
        if (hasIntSubset)
            throw DeclarationRefused{};
        xercesc::SAXParser::doctypeDecl(root, publicId, systemId, hasIntSubset, hasExtSubset);
    }

    void entityDecl(const xercesc::DTDEntityDecl&, const bool, const bool) override {
        throw DeclarationRefused{};
    }

private:
    xercesc::HandlerBase declarations_; // notation and unparsed-entity reports, ignored
};

// A parser set up for documents from outside; keeps the security manager alive as long as the
// parser that points to it.
class ConfinedParser {
public:
    ConfinedParser() : parser_(std::make_unique<DeclarationRefusingParser>()) {
        security_.setEntityExpansionLimit(kEntityExpansionLimit);
        parser_->setSecurityManager(&security_);
        parser_->setLowWaterMark(0);
        parser_->setInputBufferSize(kCharacterBufferSize);
        parser_->setLoadExternalDTD(false);
        parser_->setDisableDefaultEntityResolution(true);
    }

    xercesc::SAXParser* operator->() { return parser_.get(); }

    // Parses the bytes, in the given encoding or else the one the bytes and their declaration
    // name; true when the parser counted no error.
    bool parse(const void* bytes, size_t byteCount, const XMLCh* encoding = nullptr) {
        xercesc::MemBufInputSource source(static_cast<const XMLByte*>(bytes), byteCount, kSystemId,
                                          false);
        if (encoding != nullptr)
            source.setEncoding(encoding);
        // The bytes outlive the parse: read them where they lie rather than from a copy.
        source.setCopyBufToStream(false);
        parser_->parse(source);
        return parser_->getErrorCount() == 0;
    }

private:
    xercesc::SecurityManager security_;
    std::unique_ptr<DeclarationRefusingParser> parser_;
};

bool isHighSurrogate(XMLCh c) {
    return c >= 0xD800 && c <= 0xDBFF;
}

// Passes every document event on to a handler, character data cut into pieces of at most
// kPieceSize characters (never between the two halves of a surrogate pair).
class PieceSplitter : public xercesc::DocumentHandler {
public:
    explicit PieceSplitter(xercesc::DocumentHandler& target) : target_(target) {}

    void characters(const XMLCh* const chars, const XMLSize_t length) override {
        split(chars, length, &xercesc::DocumentHandler::characters);
    }
    void ignorableWhitespace(const XMLCh* const chars, const XMLSize_t length) override {
        split(chars, length, &xercesc::DocumentHandler::ignorableWhitespace);
    }
    void endDocument() override { target_.endDocument(); }
    void endElement(const XMLCh* const name) override { target_.endElement(name); }
    void processingInstruction(const XMLCh* const target, const XMLCh* const data) override {
        target_.processingInstruction(target, data);
    }
    void resetDocument() override { target_.resetDocument(); }
    void setDocumentLocator(const xercesc::Locator* const locator) override {
        target_.setDocumentLocator(locator);
    }
    void startDocument() override { target_.startDocument(); }
    void startElement(const XMLCh* const name, xercesc::AttributeList& attributes) override {
        target_.startElement(name, attributes);
    }

private:
    using Receiver = void (xercesc::DocumentHandler::*)(const XMLCh* const, const XMLSize_t);

    void split(const XMLCh* chars, XMLSize_t length, Receiver receive) {
        while (length > 0) {
            XMLSize_t piece = std::min(length, kPieceSize);
            if (piece < length && isHighSurrogate(chars[piece - 1]))
                --piece;
            (target_.*receive)(chars, piece);
            chars += piece;
            length -= piece;
        }
    }

    xercesc::DocumentHandler& target_;
};

// Runs a parse step, turning whatever it throws into a failed parse.
template <class Step> bool guarded(Step&& step) {
    try {
        return step();
    } catch (const xercesc::OutOfMemoryException&) {
        return false;
    } catch (const xercesc::XMLException&) {
        return false;
    } catch (const xercesc::SAXException&) {
        return false;
    } catch (...) {
        // A handler's own failure (std::bad_alloc or anything else) and a refused internal
        // subset or entity declaration end the parse as well.
        return false;
    }
}

size_t textLength(const char16_t* text) {
    size_t length = 0;
    while (text[length] != u'\0')
        ++length;
    return length;
}

} // namespace

bool parseXmlWithHandler(const char16_t* text, xercesc::HandlerBase* handler) {
    if (text == nullptr)
        return false;
    return parseXmlWithHandler(text, textLength(text), handler);
}

bool parseXmlWithHandler(const char16_t* text, size_t length, xercesc::HandlerBase* handler) {
    if (text == nullptr)
        return false;
    return guarded([&] {
        std::unique_ptr<PieceSplitter> splitter;
        ConfinedParser parser;
        if (handler != nullptr) {
            splitter = std::make_unique<PieceSplitter>(*handler);
            parser->setDocumentHandler(splitter.get());
            parser->setErrorHandler(handler);
        }
        // The text is UTF-16 whatever its declaration says (or whether it has one): without
        // being told, the parser would read a text without declaration, or one naming another
        // encoding, as UTF-8 and refuse it.
        return parser.parse(text, length * sizeof(char16_t), kNativeUtf16);
    });
}

namespace Mod::Xml {

namespace {

// Passes start elements on; errors are only counted by the parser.
class StartElementHandler : public xercesc::HandlerBase {
public:
    explicit StartElementHandler(Sax::StartElementFn startElement)
        : startElement_(std::move(startElement)) {}

    void startElement(const XMLCh* const name, xercesc::AttributeList& attributes) override {
        startElement_(name, attributes);
    }
    void error(const xercesc::SAXParseException&) override {}
    void fatalError(const xercesc::SAXParseException&) override {}

private:
    Sax::StartElementFn startElement_;
};

} // namespace

bool Sax::parseXmlString(const std::string& bytes, StartElementFn startElement) {
    if (!startElement)
        return false;
    return guarded([&] {
        StartElementHandler handler(std::move(startElement));
        ConfinedParser parser;
        parser->setDocumentHandler(&handler);
        parser->setErrorHandler(&handler);
        return parser.parse(bytes.data(), bytes.size());
    });
}

} // namespace Mod::Xml
