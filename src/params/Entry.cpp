// Request parameter Entry: the table of kinds, the record, its tests and its fragments.
#include "params/Entry.h"

#include "FormatWString.h"
#include "Validators.h"
#include "params/FilterExpression.h"
#include "xml/Transcode.h"

namespace Mod::Params {

// Turns one request value into a command fragment, driven by the kKinds table. readsOf tells
// fromJs which properties to fetch, fromFields copies just those fields into a fresh record, and
// toXml, text and isUsable look the record's kind up again in the same table. One row therefore
// keeps reading, testing and writing of a kind in step; only the second integer of Rights is added
// in code. toXml does not consult the tests, so hasValue, isUsable and hasAllRights have to be
// asked separately.
struct EntryData {
    EntryKind kind;
    EntryFields fields;
};

namespace {

// How a kind writes its field.
enum class Form {
    Raw,        // the text itself, no XML
    Text,       // `format` with the escaped text for %s
    Number,     // `format` with the integer for %d
    Rights,     // `format` with both rights
    Expression, // filter expression, `format` is the clause opening
};

// Each row sets exactly one of `text` and `number`, and `form` must agree with it: Raw, Text and
// Expression follow `text`, Number follows `number`, with no null test in toXml. readsOf hands
// both on, and its users take a null `text` to mean that `number` is set.
struct KindInfo {
    EntryKind kind;
    Form form;
    const char* property;
    std::u16string EntryFields::*text;
    int32_t EntryFields::*number;
    const char16_t* format;
};

using F = EntryFields;
using K = EntryKind;

// Every kind: the property of `entry` it reads, its field and its fragment.
const KindInfo kKinds[] = {
    {K::TargetComputerName, Form::Raw, "targetComputerName", &F::targetComputerName, nullptr, u""},
    {K::Count, Form::Text, "count", &F::count, nullptr, u" COUNT=\"%s\""},
    {K::DateFrom, Form::Text, "datefrom", &F::datefrom, nullptr, u" DATE_FROM=\"%s\""},
    {K::DateTo, Form::Text, "dateto", &F::dateto, nullptr, u" DATE_TO=\"%s\""},
    {K::Filter, Form::Text, "filter", &F::filter, nullptr, u" FILTER=\"%s\""},
    {K::Begin, Form::Number, "begin", nullptr, &F::begin, u" BEGIN=\"%d\""},
    {K::End, Form::Number, "end", nullptr, &F::end, u" END=\"%d\""},
    {K::Rights, Form::Rights, "transfer_lk_toclient", nullptr, &F::transfer_lk_toclient,
     u" <transfer_lk_toclient ALLOWED=\"%d\"/> <transfer_lk_fromclient ALLOWED=\"%d\"/>"},
    {K::FilterProduct, Form::Text, "filterproduct", &F::filterproduct, nullptr,
     u"<clause product=\"%s\"/>"},
    {K::FilterOperator, Form::Text, "filteroperator", &F::filteroperator, nullptr,
     u"operator=\"%s\""},
    {K::GroupOperator, Form::Text, "groupoperator", &F::groupoperator, nullptr,
     u"<group operator=\"%s\">"},
    {K::FilterType, Form::Expression, "filtertype", &F::filtertype, nullptr, u"<clause type=\""},
    {K::FilterState, Form::Expression, "filterstate", &F::filterstate, nullptr,
     u"<clause state=\""},
    {K::FilterText, Form::Expression, "filtertext", &F::filtertext, nullptr, u"<clause text=\""},
    {K::FilterUser, Form::Expression, "filteruser", &F::filteruser, nullptr, u"<clause user=\""},
    {K::FilterICase, Form::Text, "filtericase", &F::filtericase, nullptr, u" icase=\"%s\""},
    {K::FilterMinVersion, Form::Text, "filterminversion", &F::filterminversion, nullptr,
     u"<clause version_min=\"%s\"/>"},
    {K::FilterMaxVersion, Form::Text, "filtermaxversion", &F::filtermaxversion, nullptr,
     u"<clause version_max=\"%s\"/>"},
    {K::FilterVersionLess, Form::Text, "filterversionless", &F::filterversionless, nullptr,
     u"<clause version_less=\"%s\"/>"},
    {K::ModulId, Form::Text, "modulid", &F::modulid, nullptr, u" MODUL_ID=\"%s\""},
    {K::Version, Form::Text, "version", &F::version, nullptr, u" VERSION=\"%s\""},
    {K::Plugin, Form::Text, "plugin", &F::plugin, nullptr, u"<plugin GUID=\"%s\">"},
    {K::SubPlugin, Form::Text, "subplugin", &F::subplugin, nullptr, u"<subplugin NAME=\"%s\">"},
    {K::Command, Form::Text, "command", &F::command, nullptr, u"<command>%s</command>"},
    {K::VersionForReport, Form::Text, "versionforreport", &F::versionforreport, nullptr,
     u" <version>%s</version>"},
    {K::ServerElement, Form::Text, "server", &F::serverElement, nullptr, u" <server>%s</server>"},
    {K::ServerAttribute, Form::Text, "server", &F::serverAttribute, nullptr, u" server=\"%s\""},
    {K::DaysToReport, Form::Text, "daystoreport", &F::daystoreport, nullptr,
     u" <days_to_report>%s</days_to_report>"},
    {K::DayToReport, Form::Text, "daytoreport", &F::daytoreport, nullptr,
     u" <day_to_report>%s</day_to_report>"},
    {K::ReportTime, Form::Text, "reporttime", &F::reporttime, nullptr,
     u" <report_time>%s</report_time>"},
    {K::LanguageId, Form::Text, "languageid", &F::languageid, nullptr, u"<language ID=\"%s\"/>"},
    {K::FilePath, Form::Raw, "filepath", &F::filepath, nullptr, u""},
};

// The result may be null because fromJs casts an arbitrary uint32_t to EntryKind: 23 to 28 and 40,
// for example, have no row. A found pointer stays valid, as the table is static.
const KindInfo* findKind(EntryKind kind) {
    for (const KindInfo& info : kKinds)
        if (info.kind == kind)
            return &info;
    return nullptr;
}

// Static, so that fields() can return a reference even when the handle owns no record.
const EntryFields kInitialFields{};

} // namespace

std::vector<EntryRead> Entry::readsOf(EntryKind kind) {
    const KindInfo* info = findKind(kind);
    if (info == nullptr)
        return {};
    std::vector<EntryRead> reads{{info->property, info->text, info->number}};
    // A row has room for one field only, so the second right is appended here. Without it fromJs
    // would not read transfer_lk_fromclient, fromFields would drop it, and hasAllRights would
    // fail.
    if (kind == EntryKind::Rights)
        reads.push_back({"transfer_lk_fromclient", nullptr, &EntryFields::transfer_lk_fromclient});
    return reads;
}

// Starts from initial fields and copies only what the kind reads. hasValue depends on this: it
// looks at the texts of all kinds, so a stray field from the caller would count as a value.
Entry Entry::fromFields(EntryKind kind, const EntryFields& fields) {
    auto data = std::make_unique<EntryData>(EntryData{kind, EntryFields{}});
    for (const EntryRead& read : readsOf(kind)) {
        if (read.text != nullptr)
            data->fields.*read.text = fields.*read.text;
        else
            data->fields.*read.number = fields.*read.number;
    }
    // The flag belongs to no table row, so the loop does not carry it. Without this line isUsable
    // would accept an integer kind whose property had the wrong type.
    data->fields.numberMistyped = fields.numberMistyped;
    return Entry(std::move(data));
}

Entry::Entry(std::unique_ptr<EntryData> data) : data_(std::move(data)) {}
Entry::Entry(Entry&&) noexcept = default;
Entry& Entry::operator=(Entry&&) noexcept = default;
Entry::~Entry() = default;

EntryKind Entry::kind() const {
    // 0 is no kind, since the enumerators start at 4.
    return data_ ? data_->kind : EntryKind{0};
}

const EntryFields& Entry::fields() const {
    return data_ ? data_->fields : kInitialFields;
}

// An integer that was not given is still written: a Begin entry left at -1 yields the attribute
// BEGIN with the value -1.
std::u16string Entry::toXml() const {
    const KindInfo* info = data_ ? findKind(data_->kind) : nullptr;
    if (info == nullptr)
        return {};
    const EntryFields& f = data_->fields;
    switch (info->form) {
    case Form::Raw:
        return f.*info->text;
    case Form::Text:
        return formatWString(info->format, Mod::Xml::Transcode().escapeAttribute(f.*info->text));
    case Form::Number:
        return formatWString(info->format, f.*info->number);
    case Form::Rights:
        // The argument order must match the format, which names the toclient element first.
        return formatWString(info->format, f.transfer_lk_toclient, f.transfer_lk_fromclient);
    // The text is split into groups and clauses rather than escaped as a whole; the writer escapes
    // each value itself. For FilterType, "ORa,b/OR" opens an OR group, writes a clause for a and
    // one for b, and closes the group.
    case Form::Expression: {
        const std::u16string& text = f.*info->text;
        // Only the text filter has its backslashes doubled, before splitting: a\b becomes a\\b,
        // while a\\b stays as it is.
        return writeFilterExpression(
            info->kind == EntryKind::FilterText ? escapeBackslashesUnlessDoubled(text) : text,
            info->format);
    }
    }
    return {};
}

// Unlike toXml this neither escapes nor splits, so a filter expression comes back whole.
std::u16string Entry::text() const {
    const KindInfo* info = data_ ? findKind(data_->kind) : nullptr;
    if (info == nullptr || info->text == nullptr)
        return {};
    return data_->fields.*info->text;
}

bool Entry::hasValue() const {
    if (!data_)
        return false;
    const EntryFields& f = data_->fields;
    // Scanning every row instead of looking up the kind works because fromFields leaves the other
    // kinds' texts empty.
    for (const KindInfo& info : kKinds)
        if (info.text != nullptr && !(f.*info.text).empty())
            return true;
    // A begin or end of 0 counts as given. The rights are not looked at, so a Rights entry answers
    // false even with 1 and 1; hasAllRights is the test for it.
    return f.begin != -1 || f.end != -1;
}

bool Entry::isUsable() const {
    if (!data_)
        return true;
    // Must come before the table lookup: integer kinds have no text and would return true below.
    if (data_->fields.numberMistyped)
        return false;
    const KindInfo* info = findKind(data_->kind);
    if (info == nullptr || info->text == nullptr || info->kind == EntryKind::FilePath)
        return true;
    return Mod::isXmlText(data_->fields.*info->text);
}

bool Entry::hasAllRights() const {
    // Needs both integers: 1 and 0 pass, 1 and -1 do not. Any other kind keeps both at -1 and so
    // answers false.
    return data_ && data_->fields.transfer_lk_toclient >= 0 &&
           data_->fields.transfer_lk_fromclient >= 0;
}

} // namespace Mod::Params
