// Request parameter Entry: one scalar request field (a text or a number) read from the
// parameter object's `entry` object, and the command fragment it writes.
#pragma once
#include "types/JsForward.h"
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Mod::Params {

// Which property of `entry` is read and how the field is written. These are the only kinds.
enum class EntryKind : uint32_t {
    TargetComputerName = 4, // the text itself (history list of putHistory)
    Count = 5,
    DateFrom = 6,
    DateTo = 7,
    Filter = 8,
    Begin = 9,
    End = 10,
    Rights = 11, // transfer_lk_toclient and transfer_lk_fromclient
    FilterProduct = 12,
    FilterOperator = 13,
    GroupOperator = 14,
    FilterType = 15, // 15 to 18: filter expressions
    FilterState = 16,
    FilterText = 17,
    FilterUser = 18,
    FilterICase = 19,
    FilterMinVersion = 20,
    FilterMaxVersion = 21,
    FilterVersionLess = 22,
    ModulId = 29,
    Version = 30,
    Plugin = 31,
    SubPlugin = 32,
    Command = 33,
    VersionForReport = 34,
    ServerElement = 35,   // `server` as an element
    ServerAttribute = 36, // `server` as an attribute
    DaysToReport = 37,
    DayToReport = 38,
    ReportTime = 39,
    LanguageId = 41,
    FilePath = 42, // the text itself (file path of the version readers)
};

// Every field of every kind; an Entry keeps only the fields of its own kind. Texts are empty
// and integers -1 until given; -1 stands for a number that was not given.
struct EntryFields {
    std::u16string targetComputerName;
    std::u16string count;
    std::u16string datefrom;
    std::u16string dateto;
    std::u16string filter;
    std::u16string filterproduct;
    std::u16string filteroperator;
    std::u16string groupoperator;
    std::u16string plugin;
    std::u16string subplugin;
    std::u16string command;
    std::u16string filtertype;
    std::u16string filterstate;
    std::u16string filtertext;
    std::u16string filteruser;
    std::u16string filtericase;
    std::u16string filterminversion;
    std::u16string filtermaxversion;
    std::u16string filterversionless;
    std::u16string modulid;
    std::u16string version;
    std::u16string versionforreport;
    std::u16string serverElement;   // kind 35, read from `server`
    std::u16string serverAttribute; // kind 36, read from `server`
    std::u16string daystoreport;
    std::u16string daytoreport;
    std::u16string languageid;
    std::u16string reporttime;
    std::u16string filepath;
    int32_t transfer_lk_toclient = -1;
    int32_t transfer_lk_fromclient = -1;
    int32_t begin = -1;
    int32_t end = -1;
    // An integer property was given (neither undefined nor null) but is no signed 32-bit
    // integer: the field stays -1, and the value cannot be sent.
    bool numberMistyped = false;
};

// One property of `entry` that a kind reads, and the field it fills: a text field (read from
// a JavaScript string only) or an integer field (read from a signed 32-bit integer only).
struct EntryRead {
    const char* property;
    std::u16string EntryFields::*text;
    int32_t EntryFields::*number;
};

struct EntryData;

// Move-only handle owning one record; a moved-from handle is empty: no value, no fragment.
class Entry {
public:
    // Reads the kind's properties of `parameter.entry` (JavaScript thread only).
    static Entry fromJs(v8::Local<v8::Value> parameter, EntryKind kind);
    static Entry fromJs(v8::Local<v8::Value> parameter, uint32_t kind);
    // An Entry of the kind holding the kind's fields of `fields`; the others stay initial.
    static Entry fromFields(EntryKind kind, const EntryFields& fields);
    // The properties a kind reads, in reading order; none for a value that is no kind.
    static std::vector<EntryRead> readsOf(EntryKind kind);

    Entry(Entry&&) noexcept;
    Entry& operator=(Entry&&) noexcept;
    Entry(const Entry&) = delete;
    Entry& operator=(const Entry&) = delete;
    ~Entry();

    EntryKind kind() const;
    const EntryFields& fields() const;
    // The fragment of the kind; for kinds 4 and 42 the text itself, unescaped.
    std::u16string toXml() const;
    // The kind's text field as it was read (empty for the integer kinds).
    std::u16string text() const;
    // True when a text field is not empty or `begin` or `end` is not -1.
    bool hasValue() const;
    // True when both rights are 0 or greater.
    bool hasAllRights() const;
    // False when the kind's property was given a value that cannot be sent: a text holding a
    // character that an XML document cannot carry, or an integer property that is neither
    // missing (undefined, null) nor a signed 32-bit integer. The file path (kind 42) enters
    // no document and is always usable.
    bool isUsable() const;
    // True when every one of the Entries is usable.
    template <class... Entries> static bool allUsable(const Entries&... entries) {
        return (entries.isUsable() && ...);
    }

private:
    explicit Entry(std::unique_ptr<EntryData> data);
    std::unique_ptr<EntryData> data_;
};

} // namespace Mod::Params
