// The answer parser: a SAX handler that walks the licence manager's answer and builds the
// result map of its command, and the text rewrites chosen before the walk.
#include "library/KezXml.h"

#include "library/Base64.h"
#include "library/PropTypeTable.h"
#include "xml/Transcode.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <forward_list>
#include <iterator>
#include <string_view>
#include <unordered_map>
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
// Names met for every element are compared as u"..."sv views, whose length is known when
// compiling; a plain u"..." would be measured again at each comparison.
using namespace std::string_view_literals;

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
constexpr std::u16string_view kGreaterThanEntity = u"&gt;";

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

// What decides how an answer is parsed, found in one pass over it.
struct AnswerMarks {
    size_t metadataOpen = std::u16string_view::npos; // the first "metadata>"
    bool unescapeMark = false;                       // one of kUnescapeMarks
    bool greaterThanEntity = false;                  // "&gt;"
};

// True when one of the four 16-bit lanes of `word` equals the lane value repeated in `lanes`.
constexpr bool hasLane(uint64_t word, uint64_t lanes) {
    const uint64_t x = word ^ lanes;
    return ((x - 0x0001000100010001ull) & ~x & 0x8000800080008000ull) != 0;
}
constexpr uint64_t lanesOf(char16_t c) {
    return 0x0001000100010001ull * c;
}

AnswerMarks scanAnswer(std::u16string_view text) {
    AnswerMarks marks;
    const size_t size = text.size();
    const auto at = [&](size_t i, std::u16string_view part) {
        return size - i >= part.size() && text.compare(i, part.size(), part) == 0;
    };
    // False when the answer is the metadata case (marks.metadataOpen is then set).
    const auto look = [&](size_t i) {
        const char16_t c = text[i];
        if (c == u'>') {
            const size_t length = kMetadataOpen.size() - 1;
            if (i >= length && text.compare(i - length, length + 1, kMetadataOpen) == 0) {
                marks.metadataOpen = i - length;
                return false; // the metadata case, whatever else the answer holds
            }
        } else if (c == u'&') {
            if (!marks.greaterThanEntity && at(i, kGreaterThanEntity))
                marks.greaterThanEntity = true;
        } else if (c == u'g' && !marks.unescapeMark) {
            marks.unescapeMark = std::any_of(std::begin(kUnescapeMarks), std::end(kUnescapeMarks),
                                             [&](std::u16string_view mark) { return at(i, mark); });
        }
        return true;
    };
    // Four characters at a time: only a group holding one of the three characters that can
    // start or end a mark is looked at closely.
    size_t i = 0;
    for (; i + 4 <= size; i += 4) {
        uint64_t word;
        std::memcpy(&word, text.data() + i, sizeof word);
        if (!hasLane(word, lanesOf(u'>')) && !hasLane(word, lanesOf(u'&')) &&
            !hasLane(word, lanesOf(u'g')))
            continue;
        for (size_t k = i; k < i + 4; ++k)
            if (!look(k))
                return marks;
    }
    for (; i < size; ++i)
        if (!look(i))
            return marks;
    return marks;
}

// Every "&gt;" in the text replaced by ">", left to right.
std::u16string unescapeGreaterThanIn(std::u16string_view text) {
    std::u16string result;
    result.reserve(text.size());
    size_t from = 0;
    for (size_t at = text.find(kGreaterThanEntity); at != std::u16string_view::npos;
         at = text.find(kGreaterThanEntity, from)) {
        result.append(text, from, at - from);
        result += u'>';
        from = at + kGreaterThanEntity.size();
    }
    result.append(text, from, std::u16string_view::npos);
    return result;
}

// True for the texts "0" and "1".
bool isBit(const char16_t* text) {
    return text != nullptr && (text[0] == u'0' || text[0] == u'1') && text[1] == u'\0';
}

// A decimal number in the signed 32-bit range, read as a number property reads it (leading
// white space, an optional sign, digits to the end of the text).
bool isInt32Text(const char16_t* text) {
    if (text == nullptr)
        return false;
    const std::u16string_view value(text);
    size_t i = value.find_first_not_of(u" \t\n\v\f\r");
    if (i == std::u16string_view::npos)
        return false;
    const bool negative = value[i] == u'-';
    if (value[i] == u'+' || value[i] == u'-')
        ++i;
    if (i == value.size())
        return false;
    const uint64_t limit = negative ? 2147483648ull : 2147483647ull;
    uint64_t magnitude = 0;
    for (; i < value.size(); ++i) {
        if (value[i] < u'0' || value[i] > u'9')
            return false;
        magnitude = magnitude * 10 + static_cast<uint64_t>(value[i] - u'0');
        if (magnitude > limit)
            return false;
    }
    return true;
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
        const std::u16string_view element(name);
        ++depth_;
        if (element == u"addparams"sv)
            depth_ = 5;
        if (element == u"loggingbase"sv || element == u"reportingbase"sv)
            depth_ = 2;
        else if (depth_ > 3 && element == u"licensekey"sv)
            depth_ = 2;
        if (depth_ == 4)
            depth_ = 3;
        if (depth_ != 2 && depth_ != targetDepth_)
            return;

        if (depth_ == 2) {
            if (element == u"result"sv) {
                updateResultRecord(attributes);
            } else if (!keptNames_.empty()) {
                if (element != u"setup"sv)
                    openRecord();
                if ((element == u"loggingbase"sv || element == u"source"sv) &&
                    attributes.getLength() > 0 && !records_.empty()) {
                    std::u16string property(element);
                    const PropType type = typeOf(property);
                    addProperty(std::move(property), type)
                        .setValue(attributes.getValue(XMLSize_t{0}));
                }
            }
        }

        if (depth_ == targetDepth_) {
            const ElementName& known = lookUp(element);
            if (known.kept && !records_.empty())
                addKeptProperty(element, known, attributes);
        }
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

    // The map with every property that got no value removed. Only a waiting property can be
    // without value, and only the newest one can wait: every other property gets its value as
    // it is made, and a waiting one is settled before any property or record is added. So this
    // looks at that one alone rather than at every property of a long list.
    ResultMap takeResult() {
        if (waiting())
            records_.front().pop_front();
        return std::move(map_);
    }

private:
    // What the walk needs of an element name at the depth of the values.
    struct ElementName {
        std::u16string element;
        bool kept;
        PropType type;
        // The name of its properties (renamed where asked), shared by all of them.
        prop_t::SharedName property;
        // The name met after this one the last time it was met.
        ElementName* next;
    };

    // The same element names come again in every record of a list, so each is looked up in the
    // kept names, the type table and the renames once per parse only, and its properties share
    // one name string. As the records give their fields in the same order, the name that
    // followed the previous one last time is tried before the table.
    const ElementName& lookUp(std::u16string_view element) {
        if (previousName_ != nullptr && previousName_->next != nullptr &&
            previousName_->next->element == element)
            return *(previousName_ = previousName_->next);

        ElementName* known = nullptr;
        if (const auto found = elementNames_.find(element); found != elementNames_.end()) {
            known = found->second;
        } else {
            std::u16string property(element);
            if (renames_ != nullptr) {
                const auto renamed = renames_->find(property);
                if (renamed != renames_->end())
                    property = renamed->second;
            }
            std::u16string owned(element);
            const bool kept = isKept(owned);
            const PropType type = typeOf(owned);
            seenNames_.push_front(ElementName{std::move(owned), kept, type,
                                              prop_t::SharedName(std::move(property)), nullptr});
            known = &seenNames_.front();
            elementNames_.emplace(known->element, known);
        }
        if (previousName_ != nullptr)
            previousName_->next = known;
        previousName_ = known;
        return *known;
    }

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
        // A code that is no signed 32-bit decimal number leaves the exit code as it was.
        if (const XMLCh* code = attributes.getValue(u"ERRORCODE"); isInt32Text(code))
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

    // The name is a std::u16string or a prop_t::SharedName.
    template <class Name> prop_t& addProperty(Name&& name, PropType type) {
        settleWaiting();
        return records_.front().emplace_front(std::forward<Name>(name), type);
    }

    void addKeptProperty(std::u16string_view element, const ElementName& known,
                         xercesc::AttributeList& attributes) {
        const PropType type = known.type;
        prop_t& prop = addProperty(known.property, type);

        const XMLSize_t count = attributes.getLength();
        if (count == 1) {
            const XMLCh* const value = attributes.getValue(XMLSize_t{0});
            if (type == PropType::Bool && isBit(value))
                prop.setBool(value[0] == u'1' ? 1 : 0);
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
    // The element names met at the depth of the values, by name (the keys view the names held
    // in seenNames_, whose nodes never move), and the one met last.
    std::forward_list<ElementName> seenNames_;
    std::unordered_map<std::u16string_view, ElementName*> elementNames_;
    ElementName* previousName_ = nullptr;
};

std::u16string KezXml::unescapeGreaterThan(const std::u16string& text) {
    return unescapeGreaterThanIn(text);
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
        // The answer is parsed where it lies (it can run to millions of characters); only an
        // answer that is rewritten first is copied, into `rewritten`.
        std::u16string_view text = answer != nullptr ? answer : u"";
        std::u16string rewritten;
        std::optional<std::u16string> metadata;

        const AnswerMarks marks = scanAnswer(text);
        if (const size_t open = marks.metadataOpen; open != std::u16string_view::npos) {
            // The Base64 span never reaches the XML parser. When it decodes to text it is
            // replaced by a marker, and the handler adds the decoded text to the text of the
            // element holding the marker: the metadata element gets the decoded text as its
            // own, under the rules of every element text. A span that is no text is removed,
            // which leaves the element empty (no property). Without a closing tag after the
            // opening mark the answer is parsed as it came.
            const size_t spanStart = open + kMetadataOpen.size();
            const size_t close = text.find(kMetadataClose, spanStart);
            if (close != std::u16string_view::npos) {
                metadata = decodeMetadata(text.substr(spanStart, close - spanStart));
                if (metadata && metadata->empty())
                    metadata.reset();
                rewritten = text;
                rewritten.replace(spanStart, close - spanStart,
                                  metadata ? kMetadataMarker : std::u16string_view());
                text = rewritten;
            }
        } else if (marks.unescapeMark && marks.greaterThanEntity) {
            // (Without any "&gt;" there is nothing to replace, and nothing to copy.)
            rewritten = unescapeGreaterThanIn(text);
            text = rewritten;
        }

        _SaxBaseHandler handler(resultKey, isList, keptNames, renames, valuesAtLevel2,
                                std::move(metadata));
        if (!parseXmlWithHandler(text.data(), text.size(), &handler))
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
