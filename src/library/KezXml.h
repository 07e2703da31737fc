// The parser of the licence manager's answers: turns an answer into the result map of its
// command.
#pragma once
#include "types/ResultMap.h"
#include "xml/SaxParse.h"

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// Answer element names whose values a command keeps, sorted ascending by UTF-16 code units.
using KeptNames = std::vector<std::u16string>;
// Answer element name to property name.
using Renames = std::unordered_map<std::u16string, std::u16string>;

class KezXml : private Mod::Xml::Sax {
public:
    // The result map of an answer (a NUL-terminated UTF-16 text): the result record under
    // "result" and the kept values under resultKey (a list of records when isList). Kept
    // elements are read at depth 2 when valuesAtLevel2, else at depth 3. Never throws; an
    // answer that is not well-formed gives exitcode -2.
    static ResultMap parseResult(const char16_t* answer, const std::u16string& resultKey,
                                 bool isList, const KeptNames& keptNames, const Renames* renames,
                                 bool valuesAtLevel2) noexcept;

    // Every "&gt;" replaced by ">", left to right; a replacement is never searched again.
    static std::u16string unescapeGreaterThan(const std::u16string& text);

    // The text that a metadata span carries: Base64 of UTF-16LE text, which must be whole code
    // units, free of unpaired surrogates and of NULs other than terminating ones (these are
    // dropped). Nothing when the span is no such text.
    static std::optional<std::u16string> decodeMetadata(std::u16string_view base64);

private:
    class _SaxBaseHandler;
};
