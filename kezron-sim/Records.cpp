// Writes the records of the answers.
#include "Records.h"

namespace KezronSim {

const FieldList& licenceFields() {
    static const FieldList fields = {
        u"name",        u"serialid",   u"displayname", u"productfamily", u"productversion",
        u"type",        u"plugintype", u"statelog",    u"statephy",      u"validity",
        u"validityact", u"count",      u"timestep",    u"timeunit",      u"tkpz",
        u"user",        u"userpc",     u"assignedto",  u"path",          u"pcname"};
    return fields;
}

const FieldList& installedSoftwareFields() {
    static const FieldList fields = [] {
        FieldList all;
        for (auto name : licenceFields()) {
            if (name != u"path" && name != u"pcname")
                all.push_back(name);
        }
        return all;
    }();
    return fields;
}

const FieldList& searchFields() {
    static const FieldList fields = [] {
        FieldList all = licenceFields();
        all.push_back(u"licensername");
        return all;
    }();
    return fields;
}

void writeRecord(AnswerWriter& writer, std::u16string_view element, const Fields& fields,
                 const FieldList& names) {
    writer.start(element).startContent();
    for (auto name : names) {
        auto found = fields.find(name);
        if (found != fields.end())
            writer.field(name, found->second);
    }
    writer.end(element);
}

void writeLicence(AnswerWriter& writer, const Fields& key) {
    writeRecord(writer, u"licensekey", key, licenceFields());
}

void writeContainer(AnswerWriter& writer, const Container& container) {
    static const FieldList fields = {u"guid", u"parentguid", u"name",     u"displayname",
                                     u"type", u"status",     u"iconindex"};
    writeRecord(writer, u"container", container.fields, fields);
}

void writeLogEntry(AnswerWriter& writer, const Fields& entry) {
    static const FieldList fields = {u"methode",    u"starttime",      u"stoptime",
                                     u"user",       u"application",    u"inithost",
                                     u"sourcehost", u"destinationhost"};
    writer.start(u"loggingbase").attribute(u"ID", fieldOf(entry, u"id")).startContent();
    for (auto name : fields) {
        auto found = entry.find(name);
        if (found != entry.end())
            writer.field(name, found->second);
    }
    if (!fieldOf(entry, u"license").empty() || !fieldOf(entry, u"serialid").empty()) {
        writer.start(u"license")
            .attribute(u"NAME", fieldOf(entry, u"license"))
            .attribute(u"DISPLAYNAME", fieldOf(entry, u"displayname"))
            .attribute(u"VERSION", fieldOf(entry, u"version"))
            .attribute(u"TYPEU", fieldOf(entry, u"type"))
            .attribute(u"SERIALID", fieldOf(entry, u"serialid"))
            .endEmpty();
    }
    writer.start(u"result")
        .attribute(u"ERRORCODE", fieldOf(entry, u"result"))
        .attribute(u"TEXT", fieldOf(entry, u"resulttext"))
        .endEmpty();
    writer.end(u"loggingbase");
}

void writeReportEntry(AnswerWriter& writer, const Fields& entry) {
    static const FieldList fields = {
        u"shortname", u"displayname", u"family", u"version", u"serialid", u"typeu", u"validity",
        u"firsttime", u"lasttime",    u"info1",  u"info2",   u"info3",    u"info4"};
    writer.start(u"report").startContent();
    writer.start(u"client")
        .attribute(u"ipv4", fieldOf(entry, u"ipv4"))
        .attribute(u"fqdn", fieldOf(entry, u"fqdn"))
        .endEmpty();
    for (auto name : fields) {
        auto found = entry.find(name);
        if (found != entry.end())
            writer.field(name, found->second);
    }
    writer.end(u"report");
}

} // namespace KezronSim
