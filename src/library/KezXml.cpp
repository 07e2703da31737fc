// The answer parser: a SAX handler that walks the licence manager's answer and builds the
// result map of its command, and the text rewrites chosen before the walk.
#include "library/KezXml.h"

#include "library/Base64.h"
#include "library/PropTypeTable.h"
#include "xml/Transcode.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include <xercesc/sax/AttributeList.hpp>
#include <xercesc/sax/HandlerBase.hpp>
#include <xercesc/sax/SAXParseException.hpp>

using Mod::Types::prop_t;
using Mod::Types::PropType;
using Mod::Types::Record;
using Mod::Types::Records;
using Mod::Types::RootKind;
using Mod::Types::rootProp_t;

namespace {

constexpr int32_t kInvalidAnswer = -2;
constexpr const char16_t* kInvalidAnswerText = u"The XML coming in as result is invalid.";
constexpr int32_t kNoExitCode = -100;
constexpr const char16_t* kNoExitCodeText =
    u"The third-party component called has not returned any exit code.";

// Metadata answers carry Base64 text between these two marks.
constexpr std::u16string_view kMetadataOpen = u"metadata>";
constexpr std::u16string_view kMetadataClose = u"</metadata>";
// What takes the place of a metadata span that decodes to text.
constexpr std::u16string_view kMetadataMarkerTarget = u"modkez-metadata";
constexpr std::u16string_view kMetadataMarker = u"<?modkez-metadata?>";

// Answers whose "&gt;" entities are read as ">" before parsing.
constexpr std::u16string_view kUnescapeMarks[] = {u"get_list_objects_result", u"get_upgrade_info"};

// Attributes of a kept element with several attributes that also give a property of their own.
struct FurtherProperty {
    std::u16string_view element;
    std::u16string_view attribute;
    std::u16string_view property;
};
constexpr FurtherProperty kFurtherProperties[] = {
    {u"license", u"DISPLAYNAME", u"displayname"},
    {u"license", u"VERSION", u"version"},
    {u"license", u"TYPEU", u"type"},
    {u"license", u"SERIALID", u"serialid"},
    {u"client", u"ipv4", u"ipv4"},
    {u"client", u"fqdn", u"fqdn"},
    {u"result", u"TEXT", u"resulttext"},
};

bool contains(const std::u16string& text, std::u16string_view part) {
    return text.find(part) != std::u16string::npos;
}

bool isHighSurrogate(char16_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}
bool isLowSurrogate(char16_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}

} // namespace

// Builds the map while the parser walks the answer. Depth counts elements from the root (1);
// a few element names move it. Records and properties are inserted in front, so the map holds
// them in the reverse order of the answer.
//
// A kept element without attributes gets a property that waits for text: every piece of text
// that arrives while it waits is gathered, and the property takes the whole text when its
// element ends (or when the next property or record is made), or is removed when there was
// none.
class KezXml::_SaxBaseHandler : public xercesc::HandlerBase, private Mod::Xml::Transcode {
public:
    _SaxBaseHandler(const std::u16string& resultKey, bool isList, const KeptNames& keptNames,
                    const Renames* renames, bool valuesAtLevel2,
                    std::optional<std::u16string> markedText)
        : depth_(0), targetDepth_(valuesAtLevel2 ? 2 : 3), resultRecord_(makeResultRecord(map_)),
          records_(map_[rootProp_t(resultKey, isList ? RootKind::Records : RootKind::Object)]),
          keptNames_(keptNames), renames_(renames), markedText_(std::move(markedText)) {}
    ~_SaxBaseHandler() override = default;

    void startElement(const XMLCh* const name, xercesc::AttributeList& attributes) override {
        const std::u16string element = transcode(name);
        ++depth_;
        if (element == u"addparams")
            depth_ = 5;
        if (element == u"loggingbase" || element == u"reportingbase")
            depth_ = 2;
        else if (depth_ > 3 && element == u"licensekey")
            depth_ = 2;
        if (depth_ == 4)
            depth_ = 3;
        if (depth_ != 2 && depth_ != targetDepth_)
            return;

        if (depth_ == 2) {
            if (element == u"result") {
                updateResultRecord(attributes);
            } else if (!keptNames_.empty()) {
                if (element != u"setup")
                    openRecord();
                if ((element == u"loggingbase" || element == u"source") &&
                    attributes.getLength() > 0 && !records_.empty())
                    addProperty(element, typeOf(element))
                        .setValue(attributes.getValue(XMLSize_t{0}));
            }
        }

        if (depth_ == targetDepth_ && isKept(element) && !records_.empty())
            addKeptProperty(element, attributes);
    }

    void characters(const XMLCh* const chars, const XMLSize_t length) override {
        if (depth_ == targetDepth_ && waiting())
            pendingText_.append(chars, length);
    }

    // The marker that stands where a metadata span was: its decoded text joins the text of the
    // element that holds it.
    void processingInstruction(const XMLCh* const target, const XMLCh* const) override {
        if (!markedText_ || target == nullptr ||
            std::u16string_view(target) != kMetadataMarkerTarget)
            return;
        if (depth_ == targetDepth_ && waiting())
            pendingText_ += *markedText_;
        markedText_.reset();
    }

    void endElement(const XMLCh* const) override {
        if (depth_ == targetDepth_)
            settleWaiting();
        if (depth_ > 0)
            --depth_;
    }

    // A fatal error is only counted by the parser, which then ends the walk.
    void fatalError(const xercesc::SAXParseException&) override {}

    static PropType typeOf(const std::u16string& elementName) {
        return Mod::Library::propTypeOf(elementName);
    }

    // The map with every property that got no value removed.
    ResultMap takeResult() {
        for (auto& entry : map_)
            for (Record& record : entry.second)
                record.remove_if([](const prop_t& prop) { return !prop.hasValue(); });
        return std::move(map_);
    }

private:
    static Record& makeResultRecord(ResultMap& map) {
        Records& records = map[rootProp_t(u"result", RootKind::Object)];
        Record& record = records.emplace_back();
        record.emplace_front(u"errortext", kNoExitCodeText);
        record.emplace_front(u"exitcode", kNoExitCode);
        return record;
    }

    // The result element sets the exit code and sets or removes the text. Properties are only
    // ever inserted at the front of a record, so errortext, when present, follows exitcode.
    void updateResultRecord(xercesc::AttributeList& attributes) {
        auto exitcode = std::find_if(resultRecord_.begin(), resultRecord_.end(),
                                     [](const prop_t& prop) { return prop.name() == u"exitcode"; });
        if (exitcode == resultRecord_.end())
            return;
        if (const XMLCh* code = attributes.getValue(u"ERRORCODE"))
            exitcode->setValue(code);
        const XMLCh* text = attributes.getValue(u"TEXT");
        const bool hasErrortext = std::next(exitcode) != resultRecord_.end();
        if (text == nullptr) {
            if (hasErrortext)
                resultRecord_.erase_after(exitcode);
        } else if (hasErrortext) {
            std::next(exitcode)->setValue(text);
        } else {
            resultRecord_.emplace_after(exitcode, u"errortext", text);
        }
    }

    bool isKept(const std::u16string& element) const {
        return std::binary_search(keptNames_.begin(), keptNames_.end(), element);
    }

    // True when the newest property of the newest record waits for text.
    bool waiting() const {
        return !records_.empty() && !records_.front().empty() &&
               !records_.front().front().hasValue();
    }

    // Ends the waiting property: it takes the text gathered for it, or goes when there is none.
    void settleWaiting() {
        if (waiting()) {
            if (pendingText_.empty())
                records_.front().pop_front();
            else
                records_.front().front().setValue(pendingText_);
        }
        pendingText_.clear();
    }

    void openRecord() {
        settleWaiting();
        records_.emplace_front();
    }

    prop_t& addProperty(std::u16string name, PropType type) {
        settleWaiting();
        return records_.front().emplace_front(std::move(name), type);
    }

    void addKeptProperty(const std::u16string& element, xercesc::AttributeList& attributes) {
        std::u16string name = element;
        if (renames_ != nullptr) {
            const auto renamed = renames_->find(element);
            if (renamed != renames_->end())
                name = renamed->second;
        }
        const PropType type = typeOf(element);
        prop_t& prop = addProperty(std::move(name), type);

        const XMLSize_t count = attributes.getLength();
        if (count == 1) {
            const std::u16string value = transcode(attributes.getValue(XMLSize_t{0}));
            if (type == PropType::Bool && (value == u"0" || value == u"1"))
                prop.setBool(value == u"1" ? 1 : 0);
            else
                prop.setValue(value);
            return;
        }
        if (count == 0)
            return; // waits for text

        std::u16string joined;
        for (XMLSize_t i = 0; i < count; ++i) {
            if (i > 0)
                joined += u", ";
            joined += transcode(attributes.getValue(i));
        }
        prop.setValue(joined);
        for (XMLSize_t i = 0; i < count; ++i) {
            const std::u16string attribute = transcode(attributes.getName(i));
            for (const FurtherProperty& further : kFurtherProperties) {
                if (element != further.element || attribute != further.attribute)
                    continue;
                std::u16string property(further.property);
                const PropType propertyType = typeOf(property);
                addProperty(std::move(property), propertyType).setValue(attributes.getValue(i));
            }
        }
    }

    ResultMap map_;
    int32_t depth_;
    const int32_t targetDepth_;
    Record& resultRecord_;
    Records& records_;
    const KeptNames& keptNames_;
    const Renames* const renames_;
    // Text gathered for the waiting property.
    std::u16string pendingText_;
    // Decoded metadata that the marker stands for, until the marker is met.
    std::optional<std::u16string> markedText_;
};

std::u16string KezXml::unescapeGreaterThan(const std::u16string& text) {
    static constexpr std::u16string_view entity = u"&gt;";
    std::u16string result;
    result.reserve(text.size());
    size_t from = 0;
    for (size_t at = text.find(entity); at != std::u16string::npos; at = text.find(entity, from)) {
        result.append(text, from, at - from);
        result += u'>';
        from = at + entity.size();
    }
    result.append(text, from, std::u16string::npos);
    return result;
}

std::optional<std::u16string> KezXml::decodeMetadata(std::u16string_view base64) {
    const auto bytes = Mod::Library::base64DecodeWide(base64);
    if (!bytes || bytes->size() % 2 != 0)
        return std::nullopt;
    std::u16string text(bytes->size() / 2, u'\0');
    for (size_t i = 0; i < text.size(); ++i)
        text[i] = static_cast<char16_t>((*bytes)[2 * i] | ((*bytes)[2 * i + 1] << 8));
    while (!text.empty() && text.back() == u'\0')
        text.pop_back();
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c == u'\0' || isLowSurrogate(c))
            return std::nullopt;
        if (isHighSurrogate(c)) {
            if (i + 1 == text.size() || !isLowSurrogate(text[i + 1]))
                return std::nullopt;
            ++i;
        }
    }
    return text;
}

ResultMap KezXml::parseResult(const char16_t* answer, const std::u16string& resultKey, bool isList,
                              const KeptNames& keptNames, const Renames* renames,
                              bool valuesAtLevel2) noexcept {
    try {
        std::u16string text = answer != nullptr ? std::u16string(answer) : std::u16string();
        std::optional<std::u16string> metadata;

        if (const size_t open = text.find(kMetadataOpen); open != std::u16string::npos) {
            // The Base64 span never reaches the XML parser. When it decodes to text it is
            // replaced by a marker, and the handler adds the decoded text to the text of the
            // element holding the marker: the metadata element gets the decoded text as its
            // own, under the rules of every element text. A span that is no text is removed,
            // which leaves the element empty (no property). Without a closing tag after the
            // opening mark the answer is parsed as it came.
            const size_t spanStart = open + kMetadataOpen.size();
            const size_t close = text.find(kMetadataClose, spanStart);
            if (close != std::u16string::npos) {
                metadata =
                    decodeMetadata(std::u16string_view(text).substr(spanStart, close - spanStart));
                if (metadata && metadata->empty())
                    metadata.reset();
                text.replace(spanStart, close - spanStart,
                             metadata ? kMetadataMarker : std::u16string_view());
            }
        } else if (std::any_of(std::begin(kUnescapeMarks), std::end(kUnescapeMarks),
                               [&](std::u16string_view mark) { return contains(text, mark); })) {
            text = unescapeGreaterThan(text);
        }

        _SaxBaseHandler handler(resultKey, isList, keptNames, renames, valuesAtLevel2,
                                std::move(metadata));
        if (!parseXmlWithHandler(text.c_str(), &handler))
            return Mod::Types::makeErrorResult(kInvalidAnswer, kInvalidAnswerText);
        return handler.takeResult();
    } catch (...) {
        try {
            return Mod::Types::makeErrorResult(kInvalidAnswer, kInvalidAnswerText);
        } catch (...) {
            return ResultMap();
        }
    }
}
