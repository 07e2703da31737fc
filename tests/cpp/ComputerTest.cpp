// Computer records: port suffixes and keys, host texts, completion and lookup, host XML and
// escaping, result properties, the local machine, and the known-computers list.
#include "params/Computer.h"
#include "Validators.h"
#include "params/Computers.h"
#include "params/ResolveHost.h"
#include "platform/Registry.h"
#include "xml/Transcode.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using Mod::Params::Computer;
using Mod::Params::ComputerFields;
using Mod::Params::ComputerIdRegistry;
using Mod::Params::ComputerKind;
using Mod::Params::Computers;
using Mod::Params::KnownComputerFields;
using Mod::Params::WinSockSession;
using Mod::Platform::Guid;
using Mod::Types::prop_t;
using Mod::Types::PropType;
using Mod::Types::Record;
using Mod::Types::Records;

// Only "localhost", IP literals and names that fail the name check before any lookup are
// used, so the tests never depend on the network.
constexpr const char16_t* kTooLong = u"lab&computer-0001"; // 17 characters

// Gives each test an empty registry folder of its own, a started socket library and a separate id
// registry. The tests build records through fromFields, fromText, makeLocal or fromEntries, then
// compare their texts, XML and properties. Values written to the registry by one test are gone
// before the next, so a test may rely on a missing value giving its default.
class ComputerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Lookups fail while the library is stopped, so it has to run before a test builds its
        // first record.
        ASSERT_TRUE(WinSockSession::start());
        // The process id and the test name together keep test processes that run side by side out
        // of each other's folders.
        root_ = std::filesystem::temp_directory_path() /
                ("modkez-computer-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Process ids are reused, so a folder left by an aborted run could have the same name; its
        // old values would break tests that expect missing ones.
        std::filesystem::remove_all(root_);
        std::filesystem::create_directories(root_);
        ::setenv("MOD_KEZ_REGISTRY", root_.c_str(), 1);
    }
    // Runs after a failed assertion in the test body as well, so neither the variable nor the
    // folder outlives the test.
    void TearDown() override {
        ::unsetenv("MOD_KEZ_REGISTRY");
        std::filesystem::remove_all(root_);
    }

    // Passes no id registry, unlike most other records built here. Command targets end with a nil
    // id, which the key test checks for each of its cases.
    static Computer target(std::u16string name, std::u16string domain = u"", uint16_t port = 0) {
        ComputerFields fields;
        fields.name = std::move(name);
        fields.domain = std::move(domain);
        fields.port = port;
        return Computer::fromFields(fields, ComputerKind::CommandTarget);
    }

    // Set in SetUp, since the test's name is part of the path; TearDown deletes the same folder.
    std::filesystem::path root_;
    ComputerIdRegistry registry_; // keeps registrations out of the process-wide registry
};

// A record as text: name=value; with numbers as #N.
std::u16string describe(const Record& record) {
    // Properties are added in their stored order, so a comparison with this text checks the order
    // as well as the values. A record with a port and a name reads "port=#4410;name=pc;".
    std::u16string text;
    for (const prop_t& prop : record) {
        text += prop.name() + u"=";
        if (prop.type() == PropType::Text) {
            text += prop.textValue();
        } else if (prop.type() == PropType::UInt32) {
            // The decimal digits are plain ASCII, so widening them one by one to char16_t is
            // exact.
            const std::string digits = std::to_string(prop.numericValue());
            text += u"#" + std::u16string(digits.begin(), digits.end());
        } else if (prop.type() == PropType::Bool) {
            text += prop.byteValue() ? u"true" : u"false";
        } else {
            // A property of another type shows as "?", which makes the comparison fail instead of
            // dropping the property unnoticed.
            text += u"?";
        }
        text += u";";
    }
    return text;
}

// The key joins name, domain and port before the default port is filled in. A port of 0 therefore
// stays visible in the key, as in "localhost:0", while port() already gives 4410. A numeric suffix
// in the name replaces the port field: "localhost:8080" with port 1000 ends with 8080 in both
// places.
TEST_F(ComputerTest, CommandTargetKeyIsBuiltBeforeDefaultsAndPortSuffixWins) {
    struct Case {
        std::u16string name, domain;
        uint16_t port;
        // The members with a trailing underscore hold the expected results, those without it the
        // input.
        std::u16string name_, key;
        uint16_t port_;
        bool resolved;
    };
    // Suffix numbers are read as signed 32-bit values and cut to their low 16 bits: 70000 - 65536
    // gives 4464, and -1 gives 65535. The low 16 bits of -2147483648 are 0, so the key says 0 and
    // the port falls back to 4410. 2147483648 is one past the signed range, so it counts as no
    // number and stays in the name.
    const Case cases[] = {
        {u"localhost", u"corp.example", 5000, u"localhost", u"localhost.corp.example:5000", 5000,
         true},
        {u"localhost", u"", 0, u"localhost", u"localhost:0", 4410, true},
        {u"localhost:8080", u"", 1000, u"localhost", u"localhost:8080", 8080, true},
        {u"localhost: +7", u"", 0, u"localhost", u"localhost:7", 7, true},
        {u"localhost:-1", u"", 0, u"localhost", u"localhost:65535", 65535, true},
        {u"localhost:70000", u"", 0, u"localhost", u"localhost:4464", 4464, true},
        // No number, or one beyond 32 bits: the colon stays and fails the name check.
        {u"localhost:x", u"", 1000, u"localhost:x", u"localhost:x:1000", 1000, false},
        {u"localhost:", u"", 0, u"localhost:", u"localhost::0", 4410, false},
        {u"localhost:2147483648", u"", 0, u"localhost:2147483648", u"localhost:2147483648:0", 4410,
         false},
        {u"localhost:-2147483648", u"", 0, u"localhost", u"localhost:0", 4410, true},
        {u"", u"", 0, u"", u":0", 4410, false},
        {u"localhost", u"not a domain", 0, u"localhost", u"localhost.not a domain:0", 4410, false},
    };
    for (const Case& c : cases) {
        // Copies character by character into a narrow string, which is enough for these ASCII
        // names; the text only labels a failure.
        SCOPED_TRACE(std::string(c.name.begin(), c.name.end()));
        Computer computer = target(c.name, c.domain, c.port);
        EXPECT_EQ(computer.name(), c.name_);
        EXPECT_EQ(computer.key(), c.key);
        EXPECT_EQ(computer.port(), c.port_);
        EXPECT_EQ(computer.isResolved(), c.resolved);
        // The address has to be filled exactly when the lookup succeeded, so one flag gives the
        // expectation for both.
        EXPECT_EQ(computer.address().empty(), !c.resolved);
        // No display name was given, so the host and port stand in for it, also in records that
        // failed to resolve.
        EXPECT_EQ(computer.displayName(), computer.hostPortText());
        EXPECT_TRUE(computer.id().isNil());
    }
}

// Builds two records from the same fields, differing only in kind. The command target drops the
// given id and display name and shows its host and port instead, while the attached computer keeps
// both and has no key.
TEST_F(ComputerTest, CommandTargetIgnoresIdAndDisplayNameOtherKindsKeepThem) {
    ComputerFields fields;
    fields.name = u"localhost";
    fields.displayname = u"Lab";
    Mod::Platform::parseGuid(u"{12345678-9ABC-DEF0-1234-56789ABCDEF0}", fields.id);

    Computer command = Computer::fromFields(fields, ComputerKind::CommandTarget, registry_);
    EXPECT_EQ(command.displayName(), u"localhost:4410");
    EXPECT_TRUE(command.id().isNil());

    Computer existing = Computer::fromFields(fields, ComputerKind::ExistingAttached, registry_);
    EXPECT_EQ(existing.displayName(), u"Lab");
    // The id given in the fields wins; none is drawn from the id registry for it.
    EXPECT_EQ(existing.id(), fields.id);
    EXPECT_TRUE(existing.key().empty());
}

// Compares the bytes that follow the family in an IPv4 socket address: two for the port, four for
// the address in network order and eight of padding. The port bytes are 0 even though the record's
// own port is 4410, because the lookup is made without a port.
TEST_F(ComputerTest, ResolvedAddressIsTheSocketAddressAfterItsFamily) {
    for (const char16_t* name : {u"localhost", u"127.0.0.1"}) {
        Computer computer = target(name);
        ASSERT_TRUE(computer.isResolved());
        // The length must be given, since the text starts with a zero byte and would otherwise be
        // read as empty.
        const std::string expected("\0\0\x7f\0\0\x01\0\0\0\0\0\0\0\0", 14);
        EXPECT_EQ(computer.address(), expected);
        EXPECT_TRUE(computer.domain().empty()); // the canonical name has no dot
    }
}

// Calls resolveHost directly, because domain and address are passed by reference and a caller may
// still hold earlier values in them. A name or domain that fails the check must leave both as they
// were.
TEST_F(ComputerTest, FailedChecksLeaveDomainAndAddressUntouched) {
    struct Case {
        std::u16string name, domain;
    };
    const Case cases[] = {
        {kTooLong, u""},
        {u"a/b", u""},
        {u"", u""},
        {u"localhost", u"bad_domain"},
    };
    for (const Case& c : cases) {
        std::u16string domain = c.domain;
        // A preset text tells an untouched address from one that was cleared; an empty start value
        // would hide the difference.
        std::string address = "before";
        EXPECT_FALSE(Mod::Params::resolveHost(c.name, domain, address));
        EXPECT_EQ(domain, c.domain);
        EXPECT_EQ(address, "before");
    }
}

// Uses an IP literal that resolves in other tests, so the failure can only come from the stopped
// library and not from an unknown name.
TEST_F(ComputerTest, NoLookupSucceedsWhileTheSocketLibraryIsStopped) {
    WinSockSession::stop();
    EXPECT_FALSE(WinSockSession::isStarted());
    Computer computer = target(u"127.0.0.1");
    EXPECT_FALSE(computer.isResolved());
    EXPECT_TRUE(computer.address().empty());
    // The library must be able to start again after a stop, and the same address must then
    // resolve, which shows that the failure left nothing behind.
    ASSERT_TRUE(WinSockSession::start());
    EXPECT_TRUE(target(u"127.0.0.1").isResolved());
}

TEST_F(ComputerTest, HostTextSplitsPortAtLastColonAndDomainAtFirstDot) {
    struct Case {
        std::u16string host;
        std::u16string name, domain;
        uint16_t port;
        bool resolved;
    };
    // This parsing is more lenient than the suffix rule for fields. "localhost:x" loses its suffix
    // and resolves on 4410, where fromFields keeps it in the name and fails. Leading blanks are
    // skipped and reading stops at the first non-digit, so " 12ab" gives 12. 70000 wraps to 4464,
    // but 99999999999 ends at 65535 and not at its own low 16 bits, 59391.
    const Case cases[] = {
        {u"pc01.corp.example:4410", u"pc01", u"corp.example", 4410, false}, // never looked up
        {u"pc01.sub.corp.example", u"pc01", u"sub.corp.example", 4410, false},
        {u"192.168.10.20:4410", u"192.168.10.20", u"", 4410, true},
        {u"localhost:5", u"localhost", u"", 5, true},
        {u"localhost:x", u"localhost", u"", 4410, true}, // no digits give 0, then 4410
        {u"localhost:0", u"localhost", u"", 4410, true},
        {u"localhost:-1", u"localhost", u"", 65535, true},
        {u"localhost:70000", u"localhost", u"", 4464, true},
        {u"localhost:99999999999", u"localhost", u"", 65535, true}, // beyond 32 bits
        {u"localhost: 12ab", u"localhost", u"", 12, true},
        {u"localhost:", u"localhost:", u"", 4410, false}, // a bare colon stays in the name
        {u"", u"", u"", 4410, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.host.begin(), c.host.end()));
        // An empty id text means that no id was given and the record is still built; a malformed
        // one discards the record, as the next test shows.
        Computer computer = Computer::fromText(c.host, std::nullopt, u"", false,
                                               ComputerKind::KnownHost, registry_);
        EXPECT_EQ(computer.name(), c.name);
        EXPECT_EQ(computer.domain(), c.domain);
        EXPECT_EQ(computer.port(), c.port);
        EXPECT_EQ(computer.isResolved(), c.resolved);
        EXPECT_TRUE(computer.id().isNil());
    }
}

// One bad id discards the whole record, although host, display name and the persistent flag are
// valid here. Refused are a text that is no GUID, the nil GUID and a GUID without braces.
TEST_F(ComputerTest, MalformedIdTextGivesAnEmptyRecord) {
    for (const char16_t* idText : {u"not-a-guid", u"{00000000-0000-0000-0000-000000000000}",
                                   u"12345678-9ABC-DEF0-1234-56789ABCDEF0"}) {
        Computer computer = Computer::fromText(u"127.0.0.1:5000", u"Lab", idText, true,
                                               ComputerKind::StoredAttached, registry_);
        EXPECT_FALSE(computer.isResolved());
        EXPECT_TRUE(computer.name().empty());
        EXPECT_TRUE(computer.displayName().empty());
        // Not even the default of 4410 is applied, which sets the empty record apart from one with
        // an empty host text.
        EXPECT_EQ(computer.port(), 0);
        EXPECT_FALSE(computer.isPersistent());
        Records records;
        // An empty record adds nothing, so a list built from stored entries simply lacks it.
        computer.appendProps(records);
        EXPECT_TRUE(records.empty());
    }
}

// An absent display name and an empty one are treated alike. The fallback text needs no lookup,
// because this host has a domain and stays unresolved.
TEST_F(ComputerTest, MissingOrEmptyDisplayNameBecomesHostPortText) {
    const std::optional<std::u16string> displayNames[] = {std::nullopt, u""};
    for (const auto& displayName : displayNames) {
        Computer computer = Computer::fromText(u"pc01.corp.example:5000", displayName, u"", false,
                                               ComputerKind::KnownHost, registry_);
        EXPECT_EQ(computer.displayName(), u"pc01.corp.example:5000");
    }
    Computer named = Computer::fromText(u"pc01.corp.example:5000", u"Lab", u"", false,
                                        ComputerKind::KnownHost, registry_);
    EXPECT_EQ(named.displayName(), u"Lab");
}

// A known host is written with its name, port, persistent flag and display name as separate
// attributes. Attached kinds write only a source element, with host and port joined in NAME, so
// their display name and persistent flag do not show there.
TEST_F(ComputerTest, HostXmlByKind) {
    const std::u16string display = u"A&B <\"x\">";
    // The expected escapes are spelled out by hand instead of being made with the escaper, so an
    // error in the escaper cannot hide itself.
    const std::u16string xmlDisplay = u"A&amp;B &lt;&quot;x&quot;&gt;";
    struct Case {
        std::u16string host;
        ComputerKind kind;
        bool persistent;
        std::u16string xml;
    };
    // The rows cover both persistent values, an ampersand in the name and a host that cannot be
    // resolved. The XML is written for unresolved hosts too.
    const Case cases[] = {
        {u"pc01.corp.example:5000", ComputerKind::KnownHost, true,
         u"<host name=\"pc01.corp.example\" port=\"5000\" persistent=\"true\" displayname=\"" +
             xmlDisplay + u"\" />"},
        {u"localhost:4410", ComputerKind::KnownHost, false,
         u"<host name=\"localhost\" port=\"4410\" persistent=\"false\" displayname=\"" +
             xmlDisplay + u"\" />"},
        {u"a&b.corp.example:7", ComputerKind::KnownHost, false,
         u"<host name=\"a&amp;b.corp.example\" port=\"7\" persistent=\"false\" displayname=\"" +
             xmlDisplay + u"\" />"},
        {u"localhost:5000", ComputerKind::StoredAttached, false,
         u"<source NAME=\"localhost:5000\"/>"},
        {std::u16string(kTooLong) + u":5000", ComputerKind::StoredAttached, false,
         u"<source NAME=\"lab&amp;computer-0001:5000\"/>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.host.begin(), c.host.end()));
        Computer computer =
            Computer::fromText(c.host, display, u"", c.persistent, c.kind, registry_);
        EXPECT_EQ(computer.hostXml(), c.xml);
        EXPECT_EQ(computer.displayName(), display); // raw in the record
    }
    // A record built from fields gets the same source form, with its separate name and domain
    // joined by a dot.
    ComputerFields fields;
    fields.name = u"localhost";
    fields.domain = u"corp.example";
    fields.port = 5000;
    EXPECT_EQ(Computer::fromFields(fields, ComputerKind::NewAttached, registry_).hostXml(),
              u"<source NAME=\"localhost.corp.example:5000\"/>");
}

// Each text has a raw getter and an XML one. Only the XML forms may be put into a document;
// escaping a raw text that was already escaped would turn "&amp;" into "&amp;amp;".
TEST_F(ComputerTest, XmlTextsAreEscapedPlainTextsAreRaw) {
    ComputerFields fields;
    fields.name = kTooLong;
    fields.port = 5000;
    Computer computer = Computer::fromFields(fields, ComputerKind::CommandTarget);
    EXPECT_EQ(computer.name(), u"lab&computer-0001");
    EXPECT_EQ(computer.key(), u"lab&computer-0001:5000");
    EXPECT_EQ(computer.xmlName(), u"lab&amp;computer-0001");
    // The port was given as 5000, so key and host text agree here. With port 0 the key would end
    // in 0 and the host text in 4410.
    EXPECT_EQ(computer.xmlKey(), u"lab&amp;computer-0001:5000");
    EXPECT_EQ(computer.xmlHostPortText(), u"lab&amp;computer-0001:5000");
    EXPECT_EQ(computer.xmlFullName(), u"lab&amp;computer-0001");
    EXPECT_EQ(computer.xmlDisplayName(), u"lab&amp;computer-0001:5000");

    Computer known = Computer::fromText(u"a&b.corp.example:7", u"<\"Lab\"\n>", u"", false,
                                        ComputerKind::KnownHost, registry_);
    EXPECT_EQ(known.fullName(), u"a&b.corp.example");
    EXPECT_EQ(known.xmlFullName(), u"a&amp;b.corp.example");
    // The line feed becomes a character reference, since an XML parser would turn a raw one inside
    // an attribute into a space.
    EXPECT_EQ(known.xmlDisplayName(), u"&lt;&quot;Lab&quot;&#xA;&gt;");

    // Plain names are unchanged by escaping.
    Computer plain = target(u"localhost", u"corp.example", 5000);
    EXPECT_EQ(plain.xmlKey(), plain.key());
    EXPECT_EQ(plain.xmlHostPortText(), plain.hostPortText());
}

// Each call inserts its record at the front, so the one appended last is read first, and an
// unresolved computer is skipped. That is why three calls leave two records, with the IP computer
// at index 0.
TEST_F(ComputerTest, AppendPropsPutsNewRecordFirstWithPropertiesReversed) {
    ComputerFields fields;
    fields.name = u"localhost";
    fields.domain = u"corp.example";
    fields.displayname = u"A&B";
    fields.port = 5000;
    Computer withDomain = Computer::fromFields(fields, ComputerKind::NewAttached, registry_);
    ASSERT_TRUE(withDomain.isResolved());
    // The registry assigns this id when the record is built, so the expected text is taken from
    // the record and cannot be a constant.
    const std::u16string id = Mod::Platform::formatGuid(withDomain.id());

    // The id is given in lower case and is expected back in upper case, because the property is
    // formatted anew from the parsed value.
    Computer ip = Computer::fromText(u"127.0.0.2:4410", std::nullopt,
                                     u"{12345678-9abc-def0-1234-56789abcdef0}", false,
                                     ComputerKind::StoredAttached, registry_);
    ASSERT_TRUE(ip.isResolved());
    Computer unresolved = target(kTooLong);

    Records records;
    withDomain.appendProps(records);
    ip.appendProps(records);
    unresolved.appendProps(records);
    ASSERT_EQ(records.size(), 2u);
    // There is no domain property at all for a computer without a domain, instead of one with an
    // empty text.
    EXPECT_EQ(describe(records[0]), u"port=#4410;name=127.0.0.2;displayname=127.0.0.2:4410;"
                                    u"id={12345678-9ABC-DEF0-1234-56789ABCDEF0};");
    EXPECT_EQ(describe(records[1]), u"port=#5000;domain=corp.example;name=localhost;"
                                    u"displayname=A&B;id=" +
                                        id + u";");

    // The attached form has no id and no separate domain: the name property holds the full name.
    // It reports persistent=true although the fields did not set that flag.
    Records attached;
    withDomain.appendAttachedProps(attached);
    unresolved.appendAttachedProps(attached);
    ASSERT_EQ(attached.size(), 1u);
    EXPECT_EQ(describe(attached[0]),
              u"persistent=true;port=#5000;displayname=A&B;name=localhost.corp.example;");
}

// Walks through the states of the TCPPortActive value: missing, too large, zero and of the wrong
// type. The port is read again by each makeLocal call, so a change takes effect with the next
// record.
TEST_F(ComputerTest, LocalMachinePortComesFromTheRegistry) {
    std::u16string localName;
    Mod::getLocalComputerName(localName);
    Mod::Xml::Transcode escaper;

    // Has to come before the key is created, while the test's registry is still empty.
    Computer missing = Computer::makeLocal(registry_);
    EXPECT_EQ(missing.port(), 4410);
    EXPECT_EQ(missing.displayName(), u"localhost");
    EXPECT_EQ(missing.name(), localName);
    EXPECT_EQ(missing.hostXml(), u"<source NAME=\"" + escaper.escapeAttribute(localName) + u"\"/>");
    EXPECT_EQ(missing.id(), Computer::localMachineId());
    EXPECT_EQ(Mod::Platform::formatGuid(missing.id()), u"{00000000-0000-0000-0100-000000000000}");
    // makeLocal also registers the machine's XML under its fixed id, which is how the lookup can
    // find it.
    EXPECT_EQ(Computer::findHostXml(Computer::localMachineId(), registry_), missing.hostXml());

    auto key = Mod::Platform::RegistryKey::create(Mod::Platform::Hive::LocalMachine,
                                                  u"SOFTWARE\\Corvane\\QRD\\CommonData\\Network");
    ASSERT_TRUE(key.has_value());
    // Only the low 16 bits are used, so 0x12345 gives 0x2345, which is 9029.
    key->writeDword(u"TCPPortActive", 0x12345);
    EXPECT_EQ(Computer::makeLocal(registry_).port(), 0x2345);
    // A stored 0 counts as not set and gives the default, just like a missing value.
    key->writeDword(u"TCPPortActive", 0);
    EXPECT_EQ(Computer::makeLocal(registry_).port(), 4410);
    key->writeString(u"TCPPortActive", u"5000"); // not a DWORD
    EXPECT_EQ(Computer::makeLocal(registry_).port(), 4410);
}

// Covers a full entry, a port of 0, an untouched port and an entry without a name. Both port cases
// end at 4410, one through the fallback for 0 and one through the default of the field.
TEST_F(ComputerTest, KnownComputersKeepOrderAndDefaults) {
    std::vector<KnownComputerFields> entries(4);
    entries[0].name = u"pc01.corp.example";
    entries[0].displayname = u"Lab";
    entries[0].persistent = true;
    entries[0].port = 5000;
    entries[1].name = u"localhost";
    entries[1].port = 0;
    entries[2].name = u"pc02.corp.example"; // port 4410 by default
    // entries[3]: no name at all

    Computers computers = Computers::fromEntries(entries);
    // Collecting the XML of all computers lets one comparison check their number, order and
    // content together.
    std::vector<std::u16string> seen;
    for (const Computer& computer : computers) {
        EXPECT_EQ(computer.kind(), ComputerKind::KnownHost);
        EXPECT_TRUE(computer.id().isNil());
        seen.push_back(computer.hostXml());
    }
    // The nameless entry is kept, not skipped, and its display name is just the port part,
    // ":4410". The result therefore lines up with the input by index.
    const std::vector<std::u16string> expected = {
        u"<host name=\"pc01.corp.example\" port=\"5000\" persistent=\"true\" displayname=\"Lab\" "
        u"/>",
        u"<host name=\"localhost\" port=\"4410\" persistent=\"false\" "
        u"displayname=\"localhost:4410\" />",
        u"<host name=\"pc02.corp.example\" port=\"4410\" persistent=\"false\" "
        u"displayname=\"pc02.corp.example:4410\" />",
        u"<host name=\"\" port=\"4410\" persistent=\"false\" displayname=\":4410\" />",
    };
    EXPECT_EQ(seen, expected);
    EXPECT_TRUE(Computers::fromEntries({}).empty());
}

} // namespace
