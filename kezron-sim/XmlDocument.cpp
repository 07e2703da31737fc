// One XML document parsed into a DOM tree; nothing outside the document is read.
#include "XmlDocument.h"

#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/sax/ErrorHandler.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/util/SecurityManager.hpp>
#include <xercesc/util/XMLException.hpp>

#include "TextConvert.h"
#include "XercesStartup.h"

namespace KezronSim {

namespace {

// Entity references a document may expand; bounds "billion laughs" documents.
constexpr XMLSize_t kEntityExpansionLimit = 1000;

// Keeps the first error that the parser reports.
class FirstError : public xercesc::ErrorHandler {
public:
    void warning(const xercesc::SAXParseException&) override {}
    void error(const xercesc::SAXParseException& e) override { keep(e); }
    void fatalError(const xercesc::SAXParseException& e) override { keep(e); }
    void resetErrors() override {}

    bool seen() const { return seen_; }
    const std::u16string& message() const { return message_; }

private:
    void keep(const xercesc::SAXParseException& e) {
        if (seen_)
            return;
        seen_ = true;
        message_ = u"line " + decimal(static_cast<int64_t>(e.getLineNumber())) + u", column " +
                   decimal(static_cast<int64_t>(e.getColumnNumber())) + u": " +
                   std::u16string(e.getMessage());
    }

    bool seen_ = false;
    std::u16string message_;
};

} // namespace

XmlDocument::XmlDocument(const void* bytes, size_t byteCount, const char16_t* encoding) {
    if (!ensureXerces()) {
        error_ = u"The XML library could not be started.";
        return;
    }
    FirstError errors;
    xercesc::SecurityManager security;
    security.setEntityExpansionLimit(kEntityExpansionLimit);
    try {
        parser_ = std::make_unique<xercesc::XercesDOMParser>();
        parser_->setValidationScheme(xercesc::XercesDOMParser::Val_Never);
        parser_->setDoNamespaces(false);
        parser_->setLoadExternalDTD(false);
        parser_->setDisableDefaultEntityResolution(true);
        parser_->setCreateEntityReferenceNodes(false);
        parser_->setSecurityManager(&security);
        parser_->setErrorHandler(&errors);
        xercesc::MemBufInputSource source(static_cast<const XMLByte*>(bytes), byteCount,
                                          "kezron-sim", false);
        if (encoding != nullptr)
            source.setEncoding(encoding);
        parser_->parse(source);
        xercesc::DOMDocument* document = parser_->getDocument();
        if (errors.seen())
            error_ = errors.message();
        else if (document == nullptr || document->getDocumentElement() == nullptr)
            error_ = u"The document has no root element.";
        else
            root_ = document->getDocumentElement();
    } catch (const xercesc::XMLException& e) {
        error_ = std::u16string(u"XML error: ") + e.getMessage();
    } catch (...) {
        error_ = u"The document could not be parsed.";
    }
    if (root_ == nullptr && error_.empty())
        error_ = u"The document could not be parsed.";
    // The handler and the security manager end with this constructor; the tree stays.
    if (parser_ != nullptr) {
        parser_->setErrorHandler(nullptr);
        parser_->setSecurityManager(nullptr);
    }
}

XmlDocument::~XmlDocument() = default;

} // namespace KezronSim
