// Writes the records of the answers: licence keys, containers, logbook entries and report
// entries at the second level, their fields at the third.
#pragma once
#include <string_view>
#include <vector>

#include "AnswerWriter.h"
#include "SimState.h"

namespace KezronSim {

using FieldList = std::vector<std::u16string_view>;

// The fields a licence-key record carries, and its variants.
const FieldList& licenceFields();
const FieldList& installedSoftwareFields();
const FieldList& searchFields();

// <element> with one <field VALUE="..."/> per listed field the record has, </element>.
void writeRecord(AnswerWriter& writer, std::u16string_view element, const Fields& fields,
                 const FieldList& names);
void writeLicence(AnswerWriter& writer, const Fields& key);
void writeContainer(AnswerWriter& writer, const Container& container);
// <loggingbase ID="..."> with its fields, the licence and the result as attribute elements.
void writeLogEntry(AnswerWriter& writer, const Fields& entry);
// <report> with its fields and the client's address and name in one <client> element.
void writeReportEntry(AnswerWriter& writer, const Fields& entry);

} // namespace KezronSim
