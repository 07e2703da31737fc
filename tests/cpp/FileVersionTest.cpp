// Tests of the version-resource reader over PE files built in memory (PeFileBuilder.h).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "PeFileBuilder.h"
#include "platform/FileVersion.h"
#include "platform/LastError.h"
#include "platform/TextCompare.h"

using Mod::Platform::readVersionResource;
using Mod::Platform::utf8ToUtf16;
using Mod::Platform::VersionResource;
using PeTest::buildPe;
using PeTest::PeLayout;
using PeTest::PeOptions;

namespace {

// Fixture that gives each test its own temporary directory. A test builds an image with buildPe,
// damages chosen fields at the offsets reported in PeLayout, and passes the bytes to readBytes,
// which writes them to disk and runs the reader on the path.
class PlatformFileVersion : public ::testing::Test {
protected:
    // mkdtemp replaces the six X characters in place, so it needs a writable buffer, and the real
    // name is in pattern only after the call. A failed assertion here keeps the test body from
    // running.
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "mkz-pe-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    // The error_code overload reports a failed cleanup through ec instead of throwing out of the
    // fixture.
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

    std::string path(const std::string& name) const { return dir_ + "/" + name; }

    // Checks the write with EXPECT because the fatal ASSERT macros need a function that returns
    // void. Calls without a name share f.dll.
    VersionResource readBytes(const std::vector<uint8_t>& bytes,
                              const std::string& name = "f.dll") {
        std::string file = path(name);
        EXPECT_TRUE(PeTest::writeBytes(file, bytes));
        return readVersionResource(utf8ToUtf16(file));
    }

    std::string dir_;
};

void expectVersion(const VersionResource& v, uint32_t fileMS, uint32_t fileLS, uint32_t productMS,
                   uint32_t productLS) {
    ASSERT_TRUE(v.found);
    ASSERT_TRUE(v.fixed.has_value());
    EXPECT_EQ(v.fixed->signature, 0xFEEF04BDu);
    EXPECT_EQ(v.fixed->structVersion, 0x00010000u);
    EXPECT_EQ(v.fixed->fileVersionMS, fileMS);
    EXPECT_EQ(v.fixed->fileVersionLS, fileLS);
    EXPECT_EQ(v.fixed->productVersionMS, productMS);
    EXPECT_EQ(v.fixed->productVersionLS, productLS);
}

} // namespace

TEST_F(PlatformFileVersion, ReadsPe32) {
    PeOptions o;
    expectVersion(readBytes(buildPe(o)), 0x00050004, 0x00030002, 0x00060001, 0);
}

TEST_F(PlatformFileVersion, ReadsPe32Plus) {
    PeOptions o;
    o.pe32Plus = true;
    o.fileVersion[0] = 12;
    o.fileVersion[1] = 345;
    // The largest words show that the halves are packed unsigned: 0xFFFF and 0xFFFE become
    // 0xFFFFFFFE. Index 3 is the low word of the second half, so 7 stays 7.
    o.productVersion[0] = 0xFFFF;
    o.productVersion[1] = 0xFFFE;
    o.productVersion[3] = 7;
    expectVersion(readBytes(buildPe(o)), (12u << 16) | 345u, 0x00030002, 0xFFFFFFFEu, 7);
}

TEST_F(PlatformFileVersion, ReadsWithoutOtherTypesOrChildren) {
    for (bool plus : {false, true}) {
        PeOptions o;
        o.pe32Plus = plus;
        o.otherTypes = false;
        o.withChildren = false;
        expectVersion(readBytes(buildPe(o)), 0x00050004, 0x00030002, 0x00060001, 0);
    }
}

TEST_F(PlatformFileVersion, OtherKeyTextOfOtherLengthStillFindsTheRecord) {
    PeOptions o;
    // Seventeen units and a NUL take 36 bytes after the 6-byte header, so the record starts at 42
    // rounded up to 44. With the usual 15-unit key it starts at 40, and a fixed offset would miss
    // it here.
    o.versionKey = u"VS_VERSION_INFO_X"; // the record follows the key, whatever its length
    expectVersion(readBytes(buildPe(o)), 0x00050004, 0x00030002, 0x00060001, 0);
}

TEST_F(PlatformFileVersion, NoResourceDirectory) {
    for (bool plus : {false, true}) {
        PeOptions o;
        o.pe32Plus = plus;
        o.withResources = false;
        VersionResource v = readBytes(buildPe(o));
        EXPECT_FALSE(v.found);
        EXPECT_FALSE(v.fixed.has_value());
    }
}

TEST_F(PlatformFileVersion, ResourcesWithoutVersion) {
    PeOptions o;
    o.withVersion = false;
    VersionResource v = readBytes(buildPe(o));
    EXPECT_FALSE(v.found);
    EXPECT_FALSE(v.fixed.has_value());
    EXPECT_EQ(Mod::Platform::lastError(), 1813u); // ERROR_RESOURCE_TYPE_NOT_FOUND
}

// found and fixed answer different questions: the resource can exist while its fixed record is
// absent. A caller must check fixed before reading numbers from it.
TEST_F(PlatformFileVersion, VersionWithoutFixedRecord) {
    for (bool plus : {false, true}) {
        PeOptions o;
        o.pe32Plus = plus;
        o.withFixed = false;
        VersionResource v = readBytes(buildPe(o));
        EXPECT_TRUE(v.found);
        EXPECT_FALSE(v.fixed.has_value());
    }
}

TEST_F(PlatformFileVersion, WrongSignatureMeansNoFixedRecord) {
    PeOptions o;
    // One less than the expected 0xFEEF04BD, so a single differing bit is enough to reject the
    // record.
    o.signature = 0xFEEF04BC;
    VersionResource v = readBytes(buildPe(o));
    EXPECT_TRUE(v.found);
    EXPECT_FALSE(v.fixed.has_value());
}

TEST_F(PlatformFileVersion, ShortValueLengthMeansNoFixedRecord) {
    PeLayout l;
    auto bytes = buildPe(PeOptions{}, &l);
    // The block opens with three 16-bit words: length at 0, value length at 2 and type at 4. The
    // fixed record takes 52 bytes, so 51 is the largest value that must be refused.
    PeTest::set16(bytes, l.versionBlockOffset + 2, 51); // wValueLength below 52
    VersionResource v = readBytes(bytes);
    EXPECT_TRUE(v.found);
    EXPECT_FALSE(v.fixed.has_value());
    PeTest::set16(bytes, l.versionBlockOffset + 2, 0xFFFF); // larger is fine
    expectVersion(readBytes(bytes), 0x00050004, 0x00030002, 0x00060001, 0);
}

TEST_F(PlatformFileVersion, BlockLengthBelowTheRecordMeansNoFixedRecord) {
    PeLayout l;
    auto bytes = buildPe(PeOptions{}, &l);
    // The record ends at 92: 6 bytes of header, 32 of key with its NUL, 2 of padding and 52 of
    // record. The pair 91 and 92 pins the limit from both sides.
    PeTest::set16(bytes, l.versionBlockOffset, 91); // wLength one byte short of the record
    VersionResource v = readBytes(bytes);
    EXPECT_TRUE(v.found);
    EXPECT_FALSE(v.fixed.has_value());
    PeTest::set16(bytes, l.versionBlockOffset, 92);
    EXPECT_TRUE(readBytes(bytes).fixed.has_value());
}

TEST_F(PlatformFileVersion, ResourceSizeBelowTheRecordMeansNoFixedRecord) {
    PeLayout l;
    auto bytes = buildPe(PeOptions{}, &l);
    // A resource data entry holds the RVA at 0 and the size at 4. The block's own length is left
    // intact, so this shows that the directory's size limits the record as well.
    PeTest::set32(bytes, l.versionDataEntryOffset + 4, 91);
    VersionResource v = readBytes(bytes);
    EXPECT_TRUE(v.found);
    EXPECT_FALSE(v.fixed.has_value());
}

TEST_F(PlatformFileVersion, KeyWithoutTerminator) {
    PeLayout l;
    auto bytes = buildPe(PeOptions{}, &l);
    // Fill the whole block after the header with non-zero units.
    for (size_t i = l.versionBlockOffset + 6; i < l.versionBlockOffset + l.versionBlockSize; ++i) {
        bytes[i] = 0x41;
    }
    // The three header words survive, but no unit after them is zero. The search for the key's end
    // must therefore stop at the block's limit and give up on the record, while the resource
    // itself still counts as found.
    VersionResource v = readBytes(bytes);
    EXPECT_TRUE(v.found);
    EXPECT_FALSE(v.fixed.has_value());
}

// Unlike a short record, a data entry whose range is empty or not backed by the file makes the
// whole resource count as missing.
TEST_F(PlatformFileVersion, VersionDataOutsideTheFileIsNotFound) {
    PeLayout l;
    auto bytes = buildPe(PeOptions{}, &l);
    auto big = bytes;
    PeTest::set32(big, l.versionDataEntryOffset + 4, 0xFFFFFFFFu); // size
    EXPECT_FALSE(readBytes(big).found);
    auto far = bytes;
    // The block is at least 92 bytes long, so adding its size to this RVA passes 2^32. A 32-bit
    // sum would wrap to a small address and seem to be in range.
    PeTest::set32(far, l.versionDataEntryOffset, 0xFFFFFFF0u); // RVA
    EXPECT_FALSE(readBytes(far).found);
    auto zero = bytes;
    PeTest::set32(zero, l.versionDataEntryOffset + 4, 0);
    EXPECT_FALSE(readBytes(zero).found);
}

TEST_F(PlatformFileVersion, TruncatedFiles) {
    for (bool plus : {false, true}) {
        PeOptions o;
        o.pe32Plus = plus;
        PeLayout l;
        auto bytes = buildPe(o, &l);
        const size_t blockEnd = l.versionBlockOffset + l.versionBlockSize;
        // Tries each prefix, from the empty file to the complete one. The switch must come exactly
        // at blockEnd: a prefix that holds the whole fixed record but cuts the block's tail is
        // still not found, and bytes after the block are not needed.
        for (size_t length = 0; length <= bytes.size(); ++length) {
            std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + length);
            VersionResource v = readBytes(cut);
            if (length < blockEnd) {
                EXPECT_FALSE(v.found) << "length " << length;
            } else {
                EXPECT_TRUE(v.found) << "length " << length;
                EXPECT_TRUE(v.fixed.has_value()) << "length " << length;
            }
        }
    }
}

TEST_F(PlatformFileVersion, DamagedHeaders) {
    PeLayout l;
    const auto good = buildPe(PeOptions{}, &l);
    // Takes the bytes by value, and each case below starts from a new copy of good, so one damage
    // cannot hide another. The text names the failing case.
    auto expectNotFound = [&](std::vector<uint8_t> bytes, const char* what) {
        VersionResource v = readBytes(bytes);
        EXPECT_FALSE(v.found) << what;
        EXPECT_FALSE(v.fixed.has_value()) << what;
    };
    {
        auto b = good;
        b[0] = 'X';
        expectNotFound(b, "no MZ");
    }
    // Offset 0 points back at the DOS header and 0x3C at the offset field itself. The huge values
    // leave the file or turn negative if held as signed, and size minus 2 leaves two bytes for a
    // four-byte signature.
    for (uint32_t lfanew : {0u, 0x3Cu, 0x7Fu, 0xFFFFFFFFu, 0x7FFFFFFFu, 0x80000000u,
                            static_cast<uint32_t>(good.size()) - 2}) {
        auto b = good;
        PeTest::set32(b, 0x3C, lfanew);
        expectNotFound(b, "e_lfanew");
    }
    {
        auto b = good;
        b[l.peOffset + 1] = 'X';
        expectNotFound(b, "no PE signature");
    }
    // The accepted values are 0x10B for PE32 and 0x20B for PE32+. 0x10A and 0x20C lie right beside
    // them.
    for (uint32_t magic : {0u, 0x107u, 0x10Au, 0x20Cu, 0xFFFFu}) {
        auto b = good;
        PeTest::set16(b, l.optionalOffset, magic);
        expectNotFound(b, "magic");
    }
    {
        auto b = good;
        // PE32 keeps the directory count at 92 and the directories at 96, PE32+ at 108 and 112.
        // The wrong magic thus makes the count come out of the middle of a directory entry.
        PeTest::set16(b, l.optionalOffset, 0x20B); // PE32 laid out, read as PE32+
        expectNotFound(b, "PE32 read as PE32+");
    }
    // The resource directory has index 2, so a count of 3 is the smallest that includes it.
    for (uint32_t count : {0u, 1u, 2u}) {
        auto b = good;
        PeTest::set32(b, l.rvaCountOffset, count);
        expectNotFound(b, "NumberOfRvaAndSizes");
    }
    // In a PE32 optional header the resource entry occupies bytes 112 to 119, so even 110 ends
    // before it.
    for (uint32_t size : {0u, 2u, 100u, 110u}) {
        auto b = good;
        PeTest::set16(b, l.optionalSizeOffset, size); // the directory entry is cut off
        expectNotFound(b, "SizeOfOptionalHeader");
    }
    {
        auto b = good;
        PeTest::set16(b, l.optionalSizeOffset, 0xFFFF); // section table beyond the file
        expectNotFound(b, "SizeOfOptionalHeader 0xFFFF");
    }
    // A count of 1 leaves out the section that holds the resources. 0xFFFF headers of 40 bytes
    // would need 2,621,400 bytes of table.
    for (uint32_t count : {0u, 1u, 0xFFFFu}) {
        auto b = good;
        PeTest::set16(b, l.sectionCountOffset, count);
        expectNotFound(b, "NumberOfSections");
    }
    // Zero means that there is no directory, and 0x1000 leads to other contents. 0xFFFFFFF0 plus
    // the 16-byte directory header is exactly 2^32, which a 32-bit sum turns into 0.
    for (uint32_t rva : {0u, 0x1000u, 0x2001u, 0xFFFFFFFFu, 0xFFFFFFF0u}) {
        auto b = good;
        PeTest::set32(b, l.resourceDirOffset, rva);
        expectNotFound(b, "resource RVA");
    }
    {
        auto b = good;
        // The section still covers the RVA in memory, but no file bytes stand behind it.
        PeTest::set32(b, l.rsrcSectionOffset + 16, 0); // SizeOfRawData
        expectNotFound(b, "raw size 0");
    }
    {
        auto b = good;
        PeTest::set32(b, l.rsrcSectionOffset + 20, 0xFFFFFE00u); // PointerToRawData
        expectNotFound(b, "raw pointer beyond the file");
    }
    {
        auto b = good;
        PeTest::set32(b, l.rsrcSectionOffset + 16, 0xFFFFFFFFu); // raw size beyond the file
        // Start plus size is 0x1FFFFEFFF, beyond 32 bits. The resource RVA is unchanged and now
        // lies below the section, so a wrapped range check could match it by mistake.
        PeTest::set32(b, l.rsrcSectionOffset + 12, 0xFFFFF000u); // RVA near the top
        expectNotFound(b, "section at the top of the address space");
    }
}

TEST_F(PlatformFileVersion, DamagedResourceDirectories) {
    PeOptions o;
    o.otherTypes = false;
    o.withChildren = false;
    PeLayout l;
    const auto good = buildPe(o, &l);
    // One type: root at 0, name directory at 0x18, language directory at 0x30.
    const size_t root = l.rsrcOffset;
    // Each directory here is a 16-byte header and one 8-byte entry, 0x18 bytes in all. The entry's
    // id is at +16 and its target at +20, so the targets sit at 0x14, 0x2C and 0x44 from the root.
    auto expectNotFound = [&](std::vector<uint8_t> bytes, const char* what) {
        VersionResource v = readBytes(bytes);
        EXPECT_FALSE(v.found) << what;
    };
    {
        auto b = good;
        // Offset 14 counts the id entries and offset 12 the named ones. Together they claim 131070
        // entries, or 1,048,560 bytes.
        PeTest::set16(b, root + 14, 0xFFFF); // 65535 id entries, far beyond the section
        PeTest::set16(b, root + 12, 0xFFFF);
        expectNotFound(b, "entry count");
    }
    {
        auto b = good;
        // The high bit turns the id into the offset of a name string. The low bits still hold 16,
        // the version type, but must not match as an id.
        PeTest::set32(b, root + 16, 0x80000000u | 16); // RT_VERSION given as a name
        expectNotFound(b, "named type");
    }
    {
        auto b = good;
        // In a target the high bit marks a subdirectory. Without it the offset means a data entry,
        // which is not valid at the type level.
        PeTest::set32(b, root + 20, 0x24); // the type leads to a data entry, not a directory
        expectNotFound(b, "type without subdirectory");
    }
    {
        auto b = good;
        // Going round the root, each level meets the same entry. At the third level its high bit
        // is still set where a data entry is due, so a walk of fixed depth ends there.
        PeTest::set32(b, root + 20, 0x80000000u); // the type leads back to the root
        expectNotFound(b, "loop to the root");
    }
    {
        auto b = good;
        PeTest::set32(b, root + 20, 0xFFFFFFFFu); // a subdirectory far outside
        expectNotFound(b, "subdirectory outside");
    }
    {
        auto b = good;
        PeTest::set32(b, root + 0x2C, 0x80000000u | 0x18); // name dir loops to itself
        expectNotFound(b, "name directory loops");
    }
    {
        auto b = good;
        // The language level is the deepest, so a target marked as a directory is refused here
        // wherever it leads.
        PeTest::set32(b, root + 0x44, 0x80000000u | 0x30); // language dir loops
        expectNotFound(b, "language directory loops");
    }
    {
        auto b = good;
        // The high bit is clear, so this is a valid kind of target at this level and only the
        // range check can refuse it.
        PeTest::set32(b, root + 0x44, 0x7FFFFFFFu); // data entry far outside
        expectNotFound(b, "data entry outside");
    }
    {
        auto b = good;
        // 0x26 is the id count of the directory at 0x18. Its entry is still in place behind the
        // header but no longer counted, so it must not be used.
        PeTest::set16(b, root + 0x26, 0); // the name directory is empty
        expectNotFound(b, "empty name directory");
    }
}

TEST_F(PlatformFileVersion, GarbageFiles) {
    // A fixed seed gives the same bytes on each run, so a failure can be repeated.
    std::mt19937 random(12345);
    EXPECT_FALSE(readBytes({}).found);
    EXPECT_FALSE(readBytes(std::vector<uint8_t>(4096, 0xFF)).found);
    EXPECT_FALSE(readBytes(std::vector<uint8_t>(4096, 0x00)).found);
    EXPECT_FALSE(readBytes({'M', 'Z'}).found);
    // 63, 64 and 65 surround the 64-byte DOS header, whose last four bytes are the offset of the
    // PE header.
    for (size_t size : {1u, 2u, 63u, 64u, 65u, 200u, 1024u, 5000u, 70000u}) {
        std::vector<uint8_t> bytes(size);
        for (auto& b : bytes) {
            b = static_cast<uint8_t>(random());
        }
        // The MZ mark lets the noise past the first check to the later ones. A one-byte file has
        // no room for it.
        if (size >= 2) {
            bytes[0] = 'M';
            bytes[1] = 'Z';
        }
        EXPECT_FALSE(readBytes(bytes).found) << size;
    }
}

// Random damage to a good file: whatever the result, the reader must stay inside the file
// (run under AddressSanitizer to see it) and must not crash or hang.
TEST_F(PlatformFileVersion, RandomDamageNeverCrashes) {
    for (bool plus : {false, true}) {
        PeOptions o;
        o.pe32Plus = plus;
        PeLayout l;
        const auto good = buildPe(o, &l);
        std::mt19937 random(plus ? 7 : 3);
        // Values at the edges of signed and unsigned ranges, which plain random bytes would seldom
        // produce, next to small offsets that look plausible.
        const uint32_t interesting[] = {0,           1,           0x7F,       0x80,
                                        0xFF,        0xFFFF,      0x7FFFFFFF, 0x80000000u,
                                        0xFFFFFFFFu, 0xFFFFFFF0u, 0x2000,     0x400};
        int found = 0;
        for (int round = 0; round < 1500; ++round) {
            auto b = good;
            // Between one and four changes per round. The half aimed at the front stops 96 bytes
            // into the version block, just past the fixed record's end at 92.
            int changes = 1 + static_cast<int>(random() % 4);
            for (int c = 0; c < changes; ++c) {
                // Half of the damage goes to the headers and the resource directory.
                size_t at = random() % 2 == 0 ? random() % (l.versionBlockOffset + 96)
                                              : random() % b.size();
                // Either one random byte or a whole 32-bit field is replaced. A field that would
                // pass the end of the buffer is skipped, so a round may change less than planned.
                if (random() % 2 == 0) {
                    b[at] = static_cast<uint8_t>(random());
                } else if (at + 4 <= b.size()) {
                    PeTest::set32(b, at, interesting[random() % std::size(interesting)]);
                }
            }
            // About one round in eight also cuts the file to a random shorter length, possibly to
            // nothing.
            if (random() % 8 == 0) {
                b.resize(random() % b.size());
            }
            VersionResource v = readBytes(b);
            if (v.found) {
                ++found;
            }
            // Damage may alter the version numbers, so they are not compared. What must hold is
            // that a record comes only with a found resource and the right signature.
            if (v.fixed) {
                EXPECT_TRUE(v.found);
                EXPECT_EQ(v.fixed->signature, 0xFEEF04BDu);
            }
        }
        EXPECT_GT(found, 0); // much of the damage misses what the reader looks at
    }
}

TEST_F(PlatformFileVersion, FilesThatAreNoPeFiles) {
    EXPECT_FALSE(readVersionResource(u"").found);
    EXPECT_FALSE(readVersionResource(utf8ToUtf16(path("missing.dll"))).found);
    // 2 is ERROR_FILE_NOT_FOUND. The error is read before the next reader call can replace it.
    EXPECT_EQ(Mod::Platform::lastError(), 2u);
    EXPECT_FALSE(readVersionResource(utf8ToUtf16(dir_)).found); // a folder
    EXPECT_FALSE(readVersionResource(u"/dev/null").found);
    EXPECT_FALSE(readVersionResource(u"/dev/zero").found); // not a regular file
    std::string fifo = path("fifo");
    // Opening a FIFO for reading normally waits for a writer, and this one has none, so a plain
    // blocking open would hang the test.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_FALSE(readVersionResource(utf8ToUtf16(fifo)).found); // and does not block
    // A NUL inside the path does not name the file in front of it.
    std::string file = path("good.dll");
    ASSERT_TRUE(PeTest::writeBytes(file, buildPe(PeOptions{})));
    std::u16string withNul = utf8ToUtf16(file);
    // The clean path must work first. Otherwise the failure below could have another cause than
    // the NUL.
    EXPECT_TRUE(readVersionResource(withNul).found);
    withNul.push_back(u'\0');
    withNul += u"x";
    EXPECT_FALSE(readVersionResource(withNul).found);
}

TEST_F(PlatformFileVersion, NonAsciiPath) {
    // The name holds characters of two, three and four UTF-8 bytes. The last one becomes a
    // surrogate pair in UTF-16, so the reader must join the pair again to open the file.
    auto v = readBytes(buildPe(PeOptions{}), "Versi\xC3\xB3n-\xE2\x82\xAC-\xF0\x9F\x98\x80.dll");
    expectVersion(v, 0x00050004, 0x00030002, 0x00060001, 0);
}

TEST_F(PlatformFileVersion, BigFileIsReadLazily) {
    // A version resource followed by 300 MiB of nothing (a sparse file): read at once.
    PeLayout l;
    auto bytes = buildPe(PeOptions{}, &l);
    std::string file = path("big.dll");
    ASSERT_TRUE(PeTest::writeBytes(file, bytes));
    // Here truncate lengthens the file to 314,572,800 bytes. The added part reads as zeros and the
    // image at the front stays as written.
    ASSERT_EQ(truncate(file.c_str(), 300ll << 20), 0);
    expectVersion(readVersionResource(utf8ToUtf16(file)), 0x00050004, 0x00030002, 0x00060001, 0);
}
