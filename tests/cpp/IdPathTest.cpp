// Id and Path request parameters: where each kind reads, the fragments they write, and the
// folder path rules (trailing separator, absolute test, separators, escaping).
#include "params/ComputerIdRegistry.h"
#include "params/Id.h"
#include "params/Path.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Mod::Params::ComputerIdRegistry;
using Mod::Params::Id;
using Mod::Params::IdKind;
using Mod::Params::Path;
using Mod::Params::PathKind;
using Mod::Platform::Guid;

// Runs tables of inputs through Id and Path and compares both what the objects report and the XML
// they write. The guid helper supplies parsed ids. Container ids and paths are written from their
// own value alone, while a computer id needs a registry to look its XML up in. The guid helper
// uses a non-fatal check, because it returns a value and a fatal gtest assertion needs a void
// function; after a bad literal the test therefore runs on with whatever parsed holds.
Guid guid(const char16_t* text) {
    Guid parsed;
    EXPECT_TRUE(Mod::Platform::parseGuid(text, parsed));
    return parsed;
}

TEST(IdPathTest, EachIdKindReadsItsPropertyAndWritesItsFragment) {
    // The same GUID is parsed in lower case and expected back in upper case, so toXml must format
    // the stored value and cannot echo the text it came from.
    const Guid lower = guid(u"{0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9}");
    const std::u16string upper = u"{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}";
    const std::u16string nil = u"{00000000-0000-0000-0000-000000000000}";
    struct Case {
        IdKind kind;
        std::string object, property;
        std::u16string before, after; // the fragment around the GUID text
    };
    // Kinds that share a fragment can still read different properties: SourceContainer and
    // Container both write a source element, but from sourcecontainer.id and container.id. The
    // last three rows expect a bare attribute with a leading space, ready to be placed inside a
    // tag.
    const Case cases[] = {
        {IdKind::SourceContainer, "sourcecontainer", "id", u"<source GUID=\"", u"\"/>"},
        {IdKind::DestinationContainer, "destinationcontainer", "id", u"<destination GUID=\"",
         u"\"/>"},
        {IdKind::Container, "container", "id", u"<source GUID=\"", u"\"/>"},
        {IdKind::ParentContainer, "container", "parentid", u" parent=\"", u"\""},
        {IdKind::DeletedContainer, "container", "id", u" guid=\"", u"\""},
        {IdKind::RenamedContainer, "container", "id", u" guid=\"", u"\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        const Id::Source source = Id::sourceOf(c.kind);
        EXPECT_EQ(source.object, c.object);
        EXPECT_EQ(source.property, c.property);

        Id id = Id::fromGuid(lower, c.kind);
        EXPECT_TRUE(id.isSet());
        EXPECT_EQ(id.guid(), lower);
        EXPECT_EQ(id.toXml(), c.before + upper + c.after);

        Id unset = Id::fromGuid(Guid{}, c.kind); // still writes its fragment
        EXPECT_FALSE(unset.isSet());
        EXPECT_EQ(unset.toXml(), c.before + nil + c.after);
    }
    // Computer stays out of the table because its XML comes from a registry and not from a fixed
    // fragment around the GUID.
    const Id::Source computer = Id::sourceOf(IdKind::Computer);
    EXPECT_EQ(std::string(computer.object) + "." + computer.property, "computer.id");
}

TEST(IdPathTest, ComputerIdWritesTheRegisteredHostXml) {
    // A local registry is passed to toXml, so this entry does not land in
    // ComputerIdRegistry::instance().
    ComputerIdRegistry registry;
    Guid registered = guid(u"{11111111-2222-3333-4444-555555555555}");
    // The callback's XML is already escaped and must come back unchanged; escaping it again would
    // turn &amp; into &amp;amp;.
    registry.assign("address", false, registered,
                    [] { return u"<source NAME=\"a&amp;b:4410\"/>"; });

    EXPECT_EQ(Id::fromGuid(registered, IdKind::Computer).toXml(registry),
              u"<source NAME=\"a&amp;b:4410\"/>");
    // isSet looks at the GUID and not at the registry: an unregistered id is set, yet writes
    // nothing. An unset computer id writes nothing either, unlike the container kinds with their
    // zero GUID.
    Id unknown = Id::fromGuid(guid(u"{99999999-2222-3333-4444-555555555555}"), IdKind::Computer);
    EXPECT_TRUE(unknown.isSet());
    EXPECT_EQ(unknown.toXml(registry), u"");
    EXPECT_EQ(Id::fromGuid(Guid{}, IdKind::Computer).toXml(registry), u"");
}

TEST(IdPathTest, FolderPathsLoseOneTrailingSeparatorAndAbsoluteOnesGetBackslashes) {
    struct Case {
        std::u16string text, path;
        bool absolute;
    };
    const Case cases[] = {
        {u"C:\\Keys\\", u"C:\\Keys", true},
        {u"C:/Keys/Sub/", u"C:\\Keys\\Sub", true},
        {u"C:\\Keys\\\\", u"C:\\Keys\\", true}, // only the last separator goes
        {u"C:\\", u"C:", false},
        {u"C:", u"C:", false},
        {u"C:Keys", u"C:Keys", false},
        {u"\\Keys", u"\\Keys", false},
        {u"/Keys/Sub", u"/Keys/Sub", false},
        {u"Keys/Sub", u"Keys/Sub", false},
        {u"\\\\server\\share\\", u"\\\\server\\share", true},
        {u"//server/share", u"\\\\server\\share", true},
        {u"\\\\server", u"\\\\server", false},
        {u"\\\\\\server\\share", u"\\\\\\server\\share", false},
        {u"\\\\", u"\\", false},
        {u"/", u"", false},
        {u"", u"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
        Path path = Path::fromText(c.text, PathKind::Path);
        EXPECT_EQ(path.path(), c.path);
        EXPECT_EQ(path.isAbsolute(), c.absolute);
    }
}

TEST(IdPathTest, EachPathKindReadsItsPropertyAndWritesItsEscapedAttribute) {
    struct Case {
        PathKind kind;
        std::string property;
        std::u16string attribute;
    };
    // The attribute text stops after its opening quote, so an empty path gives name="" and not a
    // missing attribute. The cast value must behave like PathKind::Path.
    const Case cases[] = {
        {PathKind::OldPath, "oldpath", u" old_name=\""},
        {PathKind::NewPath, "newpath", u" new_name=\""},
        {PathKind::Path, "path", u" name=\""},
        {static_cast<PathKind>(7), "path", u" name=\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.property);
        EXPECT_EQ(Path::propertyOf(c.kind), c.property);
        EXPECT_EQ(Path::fromText(u"C:\\Keys\\A&B \"x\" <y>\\", c.kind).toXml(),
                  c.attribute + u"C:\\Keys\\A&amp;B &quot;x&quot; &lt;y&gt;\"");
        EXPECT_EQ(Path::fromText(u"", c.kind).toXml(), c.attribute + u"\"");
    }
}

} // namespace
