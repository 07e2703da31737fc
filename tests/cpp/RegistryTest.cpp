// Tests of the file-backed registry; each test gets a fresh root in $MOD_KEZ_REGISTRY.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <sys/file.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/LastError.h"
#include "platform/Registry.h"
#include "platform/TextCompare.h"

namespace fs = std::filesystem;
using namespace Mod::Platform;

namespace {

// Reads a stored file without going through RegistryKey, so that the tests check the format on
// disk itself. A file that cannot be opened comes back as an empty vector, just like an empty
// file.
std::vector<uint8_t> fileBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Puts a file into a key's folder behind the registry's back, for contents that setValue would
// refuse. The folder must exist; a failed write is not reported here.
void writeFile(const fs::path& file, const std::vector<uint8_t>& bytes) {
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// Lists files and folders directly inside a folder, names starting with a dot included, so
// leftover temporary files show up in the comparisons.
std::vector<std::string> folderEntries(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    // The order of directory_iterator is unspecified; sorting makes the result comparable with a
    // fixed list.
    std::sort(names.begin(), names.end());
    return names;
}

// Gives each test an empty registry: SetUp points MOD_KEZ_REGISTRY at a new temporary folder,
// TearDown restores the variable and removes the folder. The environment belongs to the whole
// process, so two of these tests must not run at the same time in one process. hklm() and hkcu()
// build the expected folders on their own, without asking the code under test.
class PlatformRegistry : public ::testing::Test {
protected:
    void SetUp() override {
        const char* old = std::getenv("MOD_KEZ_REGISTRY");
        // Remembers whether the variable existed at all, since an empty value and an unset
        // variable have to be restored differently.
        hadOld_ = old != nullptr;
        if (hadOld_) {
            // The text is copied because a later setenv may invalidate the pointer that getenv
            // returned.
            old_ = old;
        }
        std::string pattern = (fs::temp_directory_path() / "mkz-reg-XXXXXX").string();
        // mkdtemp replaces the XXXXXX in the buffer with the name it made, so the pattern holds
        // the real folder afterwards. On failure SetUp ends here, before the variable is changed.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        setenv("MOD_KEZ_REGISTRY", root_.c_str(), 1);
    }
    void TearDown() override {
        if (hadOld_) {
            setenv("MOD_KEZ_REGISTRY", old_.c_str(), 1);
        } else {
            unsetenv("MOD_KEZ_REGISTRY");
        }
        // The overload with an error code keeps a failed removal from throwing out of TearDown.
        std::error_code ec;
        fs::remove_all(root_, ec);
    }

    fs::path hklm() const { return root_ / "HKEY_LOCAL_MACHINE"; }
    fs::path hkcu() const { return root_ / "HKEY_CURRENT_USER"; }

    // For paths that must be accepted: the key is taken out of the optional even if an expectation
    // failed, as ASSERT macros cannot be used in a function that returns a value. The status
    // starts at -1, so a create that does not set it is noticed.
    RegistryKey createKey(Hive hive, const std::u16string& path) {
        int32_t status = -1;
        auto key = RegistryKey::create(hive, path, &status);
        EXPECT_EQ(status, kRegSuccess);
        EXPECT_TRUE(key.has_value());
        return std::move(*key);
    }

    fs::path root_;
    bool hadOld_ = false;
    std::string old_;
};

} // namespace

TEST_F(PlatformRegistry, HiveFoldersUnderTheRoot) {
    EXPECT_EQ(registryHiveFolder(Hive::LocalMachine), hklm().string());
    EXPECT_EQ(registryHiveFolder(Hive::CurrentUser), hkcu().string());
}

TEST_F(PlatformRegistry, DefaultHiveFoldersWithoutTheVariable) {
    const char* home = std::getenv("HOME");
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    // Both values are copied before the environment changes. Further down the two pointers serve
    // only as a sign of whether the variable was set.
    std::string oldHome = home ? home : "";
    std::string oldXdg = xdg ? xdg : "";
    unsetenv("MOD_KEZ_REGISTRY");
    setenv("HOME", "/home/someone", 1);
    unsetenv("XDG_CONFIG_HOME");
    // The machine hive has a fixed folder, while the user hive follows XDG_CONFIG_HOME and falls
    // back to .config below HOME.
    EXPECT_EQ(registryHiveFolder(Hive::LocalMachine), "/etc/mod_kez/registry/HKEY_LOCAL_MACHINE");
    EXPECT_EQ(registryHiveFolder(Hive::CurrentUser),
              "/home/someone/.config/mod_kez/registry/HKEY_CURRENT_USER");
    setenv("XDG_CONFIG_HOME", "/xdg/config", 1);
    EXPECT_EQ(registryHiveFolder(Hive::CurrentUser),
              "/xdg/config/mod_kez/registry/HKEY_CURRENT_USER");
    setenv("XDG_CONFIG_HOME", "", 1); // empty: as if unset
    EXPECT_EQ(registryHiveFolder(Hive::CurrentUser),
              "/home/someone/.config/mod_kez/registry/HKEY_CURRENT_USER");
    setenv("MOD_KEZ_REGISTRY", "", 1); // empty: as if unset
    EXPECT_EQ(registryHiveFolder(Hive::LocalMachine), "/etc/mod_kez/registry/HKEY_LOCAL_MACHINE");
    if (home) {
        setenv("HOME", oldHome.c_str(), 1);
    } else {
        unsetenv("HOME");
    }
    if (xdg) {
        setenv("XDG_CONFIG_HOME", oldXdg.c_str(), 1);
    } else {
        unsetenv("XDG_CONFIG_HOME");
    }
    // Returns to the root of the fixture; the value from before the test is restored by TearDown.
    setenv("MOD_KEZ_REGISTRY", root_.c_str(), 1);
}

TEST_F(PlatformRegistry, TheVariableIsReadOnEveryOpen) {
    createKey(Hive::LocalMachine, u"Software\\A").writeDword(u"V", 1);
    // This second root does not exist yet. Opening a key in it must fail, and creating one has to
    // make the root and the hive folder as well.
    std::string other = (root_ / "other").string();
    setenv("MOD_KEZ_REGISTRY", other.c_str(), 1);
    int32_t status = -1;
    EXPECT_FALSE(RegistryKey::open(Hive::LocalMachine, u"Software\\A", &status));
    EXPECT_EQ(status, kRegFileNotFound);
    createKey(Hive::LocalMachine, u"Software\\A").writeDword(u"V", 2);
    EXPECT_TRUE(fs::exists(fs::path(other) / "HKEY_LOCAL_MACHINE" / "Software" / "A" / "V.dword"));
    setenv("MOD_KEZ_REGISTRY", root_.c_str(), 1);
    // Reading 1 and not 2 shows that the two roots stay apart and that the first one is found
    // again after switching back.
    EXPECT_EQ(RegistryKey::open(Hive::LocalMachine, u"Software\\A")->readDword(u"V"), 1u);
}

TEST_F(PlatformRegistry, OpenMissingKey) {
    int32_t status = -1;
    // Clearing the last error first proves that the failing open sets it, and that the code is not
    // left over from an earlier call.
    setLastError(0);
    EXPECT_FALSE(
        RegistryKey::open(Hive::LocalMachine, u"Software\\CORVANE\\PLOVA\\Global", &status));
    EXPECT_EQ(status, kRegFileNotFound);
    EXPECT_EQ(lastError(), static_cast<uint32_t>(kRegFileNotFound));
    // Now the parent exists and only the last part of the path is missing; the status must be the
    // same.
    createKey(Hive::LocalMachine, u"Software\\CORVANE");
    EXPECT_FALSE(RegistryKey::open(Hive::LocalMachine, u"Software\\CORVANE\\PLOVA", &status));
    EXPECT_EQ(status, kRegFileNotFound);
    EXPECT_FALSE(RegistryKey::open(Hive::CurrentUser, u"Software", &status)); // other hive
    EXPECT_EQ(status, kRegFileNotFound);
}

TEST_F(PlatformRegistry, CreateMakesFoldersWithTheGivenCase) {
    RegistryKey key = createKey(Hive::LocalMachine, u"Software\\CORVANE\\PLOVA\\Global");
    fs::path folder = hklm() / "Software" / "CORVANE" / "PLOVA" / "Global";
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_EQ(fs::path(key.folder()), folder);
    // The same key under another case is the same folder.
    RegistryKey again = createKey(Hive::LocalMachine, u"SOFTWARE\\Corvane\\plova\\GLOBAL\\New");
    // On a case-sensitive file system a missed match would leave "SOFTWARE" beside "Software"; a
    // single entry proves that the existing folder was reused.
    EXPECT_EQ(folderEntries(hklm()), std::vector<std::string>{"Software"});
    EXPECT_EQ(folderEntries(hklm() / "Software"), std::vector<std::string>{"CORVANE"});
    EXPECT_TRUE(fs::is_directory(folder / "New"));
    int32_t status = -1;
    auto opened =
        RegistryKey::open(Hive::LocalMachine, u"software\\corvane\\PLOVA\\global", &status);
    ASSERT_TRUE(opened);
    EXPECT_EQ(status, kRegSuccess);
    EXPECT_EQ(fs::path(opened->folder()), folder);
}

// Full folding can change the length: the sharp s folds to "ss", so the six letters of the created
// name match the seven of STRASSE. The folder keeps the spelling it was created with, in UTF-8.
TEST_F(PlatformRegistry, KeyNamesMatchUnderFullCaseFolding) {
    createKey(Hive::CurrentUser, u"Stra\u00DFe\\\u00C4rger");
    auto key = RegistryKey::open(Hive::CurrentUser, u"STRASSE\\\u00E4RGER");
    ASSERT_TRUE(key);
    // The literal is split before the "e" because a hex escape takes every hex digit that follows,
    // and "e" is one.
    EXPECT_EQ(fs::path(key->folder()), hkcu() /
                                           "Stra\xC3\x9F"
                                           "e" /
                                           "\xC3\x84rger");
    EXPECT_FALSE(RegistryKey::open(Hive::CurrentUser, u"STRASE"));
}

TEST_F(PlatformRegistry, EmptyPathIsTheHive) {
    // In a fresh root even the hive has no folder until something is created in it.
    EXPECT_FALSE(RegistryKey::open(Hive::CurrentUser, u""));
    RegistryKey hive = createKey(Hive::CurrentUser, u"");
    EXPECT_EQ(fs::path(hive.folder()), hkcu());
    createKey(Hive::CurrentUser, u"Software\\"); // one trailing backslash
    EXPECT_TRUE(RegistryKey::open(Hive::CurrentUser, u"Software\\"));
    // A trailing backslash adds no further level: the hive lists "Software" and nothing else.
    EXPECT_EQ(hive.subkeys(), std::vector<std::u16string>{u"Software"});
}

TEST_F(PlatformRegistry, InvalidKeyPathsAreRefused) {
    // Refused are slashes, the parts "." and "..", empty parts (a leading, doubled or second
    // trailing backslash), an embedded NUL, a lone surrogate and a part of 256 characters.
    for (const std::u16string& path :
         {std::u16string(u"a/b"), std::u16string(u"."), std::u16string(u".."),
          std::u16string(u"a\\..\\b"), std::u16string(u"a\\.\\b"), std::u16string(u"\\a"),
          std::u16string(u"a\\\\b"), std::u16string(u"\\"), std::u16string(u"a\\\\"),
          std::u16string(u"a\0b", 3), std::u16string(1, char16_t(0xD800)),
          std::u16string(256, u'k')}) {
        int32_t status = -1;
        setLastError(0);
        EXPECT_FALSE(RegistryKey::create(Hive::LocalMachine, path, &status));
        EXPECT_EQ(status, kRegInvalidParameter);
        EXPECT_EQ(lastError(), static_cast<uint32_t>(kRegInvalidParameter));
        EXPECT_FALSE(RegistryKey::open(Hive::LocalMachine, path, &status));
        EXPECT_EQ(status, kRegInvalidParameter);
    }
    // The path "a\..\b" begins with a valid part, so this shows that the whole path is checked
    // before the first folder is made.
    EXPECT_FALSE(fs::exists(hklm() / "a"));
    // 255 characters is the longest part accepted here, one less than the refused name above.
    EXPECT_TRUE(RegistryKey::create(Hive::LocalMachine, std::u16string(255, u'k')));
    // "..." and names with dots are ordinary names.
    EXPECT_TRUE(RegistryKey::create(Hive::LocalMachine, u"...\\.hidden\\a.b"));
}

TEST_F(PlatformRegistry, StringsAreStoredAsUtf16WithTheirNul) {
    RegistryKey key = createKey(Hive::LocalMachine, u"Software\\CORVANE\\PLOVA\\Global");
    EXPECT_EQ(key.writeString(u"SharedPath", u"/opt/k\u00E9z"), kRegSuccess);
    fs::path file = fs::path(key.folder()) / "SharedPath.sz";
    // Each character takes two bytes, low byte first: eight characters and the closing NUL make 18
    // bytes, with U+00E9 stored as E9 00.
    std::vector<uint8_t> expected = {'/', 0,   'o', 0,    'p', 0,   't', 0, '/',
                                     0,   'k', 0,   0xE9, 0,   'z', 0,   0, 0};
    EXPECT_EQ(fileBytes(file), expected);
    EXPECT_EQ(key.readString(u"SharedPath"), u"/opt/k\u00E9z");
    EXPECT_EQ(key.readString(u"SHAREDPATH"), u"/opt/k\u00E9z");
    auto value = key.queryValue(u"sharedpath");
    ASSERT_TRUE(value);
    EXPECT_EQ(value->type, RegType::Sz);
    EXPECT_EQ(value->data, expected);
    // The lookups under other spellings must not have created further files.
    EXPECT_EQ(folderEntries(key.folder()), std::vector<std::string>{"SharedPath.sz"});
}

TEST_F(PlatformRegistry, ReadStringStopsAtTheFirstNulAndNeedsNone) {
    RegistryKey key = createKey(Hive::CurrentUser, u"K");
    // The data holds "ab", a NUL, "c" and another NUL. The raw value keeps all ten bytes, while
    // readString ends at the first NUL.
    EXPECT_EQ(key.setValue(u"A", {RegType::Sz, {'a', 0, 'b', 0, 0, 0, 'c', 0, 0, 0}}), kRegSuccess);
    EXPECT_EQ(key.readString(u"A"), u"ab");
    EXPECT_EQ(key.setValue(u"B", {RegType::Sz, {'x', 0, 'y', 0}}), kRegSuccess); // no NUL
    EXPECT_EQ(key.readString(u"B"), u"xy");
    // Three bytes are one whole character and a half: reading as text drops the half, the stored
    // data keeps it.
    EXPECT_EQ(key.setValue(u"C", {RegType::Sz, {'x', 0, 'y'}}), kRegSuccess); // odd size
    EXPECT_EQ(key.readString(u"C"), u"x");
    EXPECT_EQ(key.queryValue(u"C")->data.size(), 3u);              // kept as written
    EXPECT_EQ(key.setValue(u"D", {RegType::Sz, {}}), kRegSuccess); // zero bytes
    EXPECT_EQ(key.readString(u"D"), u"");
    EXPECT_TRUE(key.queryValue(u"D")->data.empty());
    // writeString adds the NUL even to an empty text, so two bytes are stored, unlike the value D
    // with none. Both read back as an empty text.
    EXPECT_EQ(key.writeString(u"E", u""), kRegSuccess);
    EXPECT_EQ(key.queryValue(u"E")->data, (std::vector<uint8_t>{0, 0}));
}

TEST_F(PlatformRegistry, Dwords) {
    RegistryKey key = createKey(Hive::LocalMachine, u"SOFTWARE\\Corvane\\QRD\\CommonData\\Network");
    EXPECT_EQ(key.writeDword(u"TCPPortActive", 0x12345678), kRegSuccess);
    fs::path file = fs::path(key.folder()) / "TCPPortActive.dword";
    // The low byte comes first, so 0x12345678 is stored as 78 56 34 12.
    EXPECT_EQ(fileBytes(file), (std::vector<uint8_t>{0x78, 0x56, 0x34, 0x12}));
    EXPECT_EQ(key.readDword(u"tcpportactive"), 0x12345678u);
    EXPECT_FALSE(key.readString(u"TCPPortActive")); // another type
    EXPECT_EQ(key.writeString(u"Text", u"5"), kRegSuccess);
    // Typed reads do not convert: the text "5" is not returned as the number 5.
    EXPECT_FALSE(key.readDword(u"Text"));
    EXPECT_FALSE(key.readDword(u"Missing"));
}

// The files are written directly, as the registry would refuse these sizes itself. A dword needs
// exactly 4 bytes and a qword 8, while a binary value may have any length. A suffix that stands
// for no type makes the file invisible, whichever name is asked for.
TEST_F(PlatformRegistry, FilesOfTheWrongSizeReadAsMissing) {
    RegistryKey key = createKey(Hive::LocalMachine, u"K");
    fs::path folder = key.folder();
    writeFile(folder / "Three.dword", {1, 2, 3});
    writeFile(folder / "Five.dword", {1, 2, 3, 4, 5});
    writeFile(folder / "Seven.qword", {1, 2, 3, 4, 5, 6, 7});
    writeFile(folder / "Eight.qword", {1, 2, 3, 4, 5, 6, 7, 8});
    writeFile(folder / "Odd.binary", {1, 2, 3});
    writeFile(folder / "Other.txt", {1, 2, 3, 4});
    int32_t status = -1;
    EXPECT_FALSE(key.queryValue(u"Three", &status));
    EXPECT_EQ(status, kRegFileNotFound);
    EXPECT_FALSE(key.readDword(u"Three"));
    EXPECT_FALSE(key.queryValue(u"Five"));
    EXPECT_FALSE(key.queryValue(u"Seven"));
    auto eight = key.queryValue(u"Eight");
    ASSERT_TRUE(eight);
    EXPECT_EQ(eight->type, RegType::Qword);
    EXPECT_EQ(key.queryValue(u"Odd")->data.size(), 3u);
    EXPECT_FALSE(key.queryValue(u"Other"));
    EXPECT_FALSE(key.queryValue(u"Other.txt"));
    // Such values are not written either.
    EXPECT_EQ(key.setValue(u"X", {RegType::Dword, {1, 2, 3}}), kRegInvalidParameter);
    EXPECT_EQ(key.setValue(u"X", {RegType::Qword, {1, 2, 3, 4}}), kRegInvalidParameter);
    // A type number outside the known ones has no suffix to store it under and is refused like a
    // wrong size.
    EXPECT_EQ(key.setValue(u"X", {static_cast<RegType>(99), {1}}), kRegInvalidParameter);
    EXPECT_FALSE(fs::exists(folder / "X.dword"));
}

TEST_F(PlatformRegistry, AllTypesHaveTheirSuffix) {
    RegistryKey key = createKey(Hive::CurrentUser, u"T");
    const std::pair<RegType, const char*> types[] = {
        {RegType::Sz, "sz"},       {RegType::ExpandSz, "expand_sz"}, {RegType::Binary, "binary"},
        {RegType::Dword, "dword"}, {RegType::MultiSz, "multi_sz"},   {RegType::Qword, "qword"}};
    // The counter gives each type its own name and fill byte, V0 with zeros up to V5 with fives,
    // so a mix-up between types would show.
    int i = 0;
    for (const auto& [type, suffix] : types) {
        // Eight bytes for the qword and four for the rest, because setValue checks the size of the
        // two number types.
        std::vector<uint8_t> data(type == RegType::Qword ? 8 : 4, static_cast<uint8_t>(i));
        std::u16string name = u"V" + std::u16string(1, static_cast<char16_t>(u'0' + i));
        ASSERT_EQ(key.setValue(name, {type, data}), kRegSuccess);
        fs::path file = fs::path(key.folder()) / ("V" + std::to_string(i) + "." + suffix);
        EXPECT_EQ(fileBytes(file), data) << suffix;
        auto value = key.queryValue(name);
        ASSERT_TRUE(value);
        EXPECT_EQ(value->type, type);
        EXPECT_EQ(value->data, data);
        ++i;
    }
}

// The first spelling of a name lasts through later writes. When the type changes, the file with
// the old suffix has to go, or one name would have two values.
TEST_F(PlatformRegistry, RewritingKeepsTheNameAndReplacesTheType) {
    RegistryKey key = createKey(Hive::CurrentUser, u"K");
    ASSERT_EQ(key.writeString(u"Name", u"one"), kRegSuccess);
    ASSERT_EQ(key.writeString(u"NAME", u"two"), kRegSuccess);
    EXPECT_EQ(folderEntries(key.folder()), std::vector<std::string>{"Name.sz"});
    EXPECT_EQ(key.readString(u"name"), u"two");
    ASSERT_EQ(key.writeDword(u"nAmE", 7), kRegSuccess);
    EXPECT_EQ(folderEntries(key.folder()), std::vector<std::string>{"Name.dword"});
    EXPECT_FALSE(key.readString(u"Name"));
    EXPECT_EQ(key.readDword(u"Name"), 7u);
}

// The unnamed value has nothing in front of its suffix, so a text is stored as ".sz" and handled
// like other values from there on.
TEST_F(PlatformRegistry, DefaultValueIsTheDotFile) {
    RegistryKey key = createKey(Hive::CurrentUser, u"K");
    ASSERT_EQ(key.writeString(u"", u"default"), kRegSuccess);
    EXPECT_EQ(folderEntries(key.folder()), std::vector<std::string>{".sz"});
    EXPECT_EQ(key.readString(u""), u"default");
    EXPECT_EQ(key.deleteValue(u""), kRegSuccess);
    EXPECT_FALSE(key.readString(u""));
}

TEST_F(PlatformRegistry, InvalidValueNamesAreRefused) {
    RegistryKey key = createKey(Hive::CurrentUser, u"K");
    // The names share most rules of the key paths, but a backslash is refused here instead of
    // separating parts.
    for (const std::u16string& name :
         {std::u16string(u"a/b"), std::u16string(u"a\\b"), std::u16string(u"."),
          std::u16string(u".."), std::u16string(u"a\0b", 3), std::u16string(1, char16_t(0xDC00)),
          std::u16string(16384, u'v')}) {
        setLastError(0);
        EXPECT_EQ(key.writeString(name, u"x"), kRegInvalidParameter);
        EXPECT_EQ(lastError(), static_cast<uint32_t>(kRegInvalidParameter));
        int32_t status = -1;
        EXPECT_FALSE(key.queryValue(name, &status));
        EXPECT_EQ(status, kRegInvalidParameter);
        EXPECT_EQ(key.deleteValue(name), kRegInvalidParameter);
    }
    // A name whose file name would be too long for the file system.
    EXPECT_EQ(key.writeString(std::u16string(300, u'v'), u"x"), kRegInvalidParameter);
    // None of the refused calls may have left a file behind.
    EXPECT_TRUE(folderEntries(key.folder()).empty());
    EXPECT_EQ(key.writeString(u"...", u"x"), kRegSuccess);
    EXPECT_EQ(key.readString(u"..."), u"x");
}

TEST_F(PlatformRegistry, DeleteValue) {
    RegistryKey key = createKey(Hive::CurrentUser, u"K");
    key.writeString(u"A", u"x");
    EXPECT_EQ(key.deleteValue(u"a"), kRegSuccess);
    EXPECT_FALSE(key.queryValue(u"A"));
    setLastError(0);
    // The first deletion used the other case and still removed the file, so the second one finds
    // nothing.
    EXPECT_EQ(key.deleteValue(u"A"), kRegFileNotFound);
    EXPECT_EQ(lastError(), static_cast<uint32_t>(kRegFileNotFound));
    EXPECT_TRUE(folderEntries(key.folder()).empty());
}

TEST_F(PlatformRegistry, NonAsciiValueNames) {
    RegistryKey key = createKey(Hive::CurrentUser, u"K");
    ASSERT_EQ(key.writeDword(u"Gr\u00F6\u00DFe\U0001F600", 3), kRegSuccess);
    EXPECT_TRUE(fs::exists(fs::path(key.folder()) / "Gr\xC3\xB6\xC3\x9F"
                                                    "e\xF0\x9F\x98\x80.dword"));
    // The sharp s matches "SS" in value names too, while the emoji, a surrogate pair in UTF-16 and
    // four bytes in UTF-8, has to survive unchanged.
    EXPECT_EQ(key.readDword(u"GR\u00D6SSE\U0001F600"), 3u);
}

TEST_F(PlatformRegistry, SubkeysAreListedAsCreatedInCaseFoldedOrder) {
    RegistryKey targets = createKey(Hive::CurrentUser, u"Software\\Corvane\\QRD\\Vintrel\\Targets");
    for (const char16_t* name : {u"b", u"{A0000000-0000-0000-0000-000000000000}", u"C", u"a"}) {
        createKey(Hive::CurrentUser,
                  std::u16string(u"Software\\Corvane\\QRD\\Vintrel\\Targets\\") + name);
    }
    targets.writeString(u"NotAKey", u"x"); // values are no subkeys
    // Plain byte order would put "C" before "a". Compared as "c" it comes after "b", and the brace
    // sorts behind the letters.
    EXPECT_EQ(targets.subkeys(), (std::vector<std::u16string>{
                                     u"a", u"b", u"C", u"{A0000000-0000-0000-0000-000000000000}"}));
    EXPECT_TRUE(createKey(Hive::CurrentUser, u"Empty").subkeys().empty());
}

TEST_F(PlatformRegistry, OpenSubkeysOpensWhatEachNameOpens) {
    RegistryKey parent = createKey(Hive::CurrentUser, u"P");
    // Names equal ignoring case, as only hand-made folders can be: each opens the first of
    // them in byte order, as open() does.
    for (const char* name : {"k\xC3\x84", "b", "K\xC3\xA4", "k\xC3\xA4"}) {
        fs::create_directory(hkcu() / "P" / name);
        std::vector<uint8_t> text;
        for (char16_t unit : utf8ToUtf16(name) + u'\0') {
            text.push_back(static_cast<uint8_t>(unit & 0xFF));
            text.push_back(static_cast<uint8_t>(unit >> 8));
        }
        writeFile(hkcu() / "P" / name / "D.sz", text);
    }
    std::vector<RegistryKey::Subkey> subkeys = parent.openSubkeys();
    std::vector<std::u16string> names;
    for (const RegistryKey::Subkey& subkey : subkeys) {
        names.push_back(subkey.name);
        EXPECT_EQ(subkey.key.readString(u"D"),
                  RegistryKey::open(Hive::CurrentUser, u"P\\" + subkey.name)->readString(u"D"))
            << utf16ToUtf8(subkey.name);
    }
    EXPECT_EQ(names, parent.subkeys());
    EXPECT_EQ(subkeys[1].key.readString(u"D"), u"K\u00E4");

    // A listed subkey is deleted as found; gone, it is not found again.
    EXPECT_EQ(parent.deleteSubkey(subkeys[0]), kRegSuccess);
    EXPECT_FALSE(fs::exists(hkcu() / "P" / "b"));
    EXPECT_EQ(parent.deleteSubkey(subkeys[0]), kRegFileNotFound);
    RegistryKey other = createKey(Hive::CurrentUser, u"Q");
    EXPECT_EQ(other.deleteSubkey(subkeys[1]), kRegInvalidParameter); // not a subkey of Q
    EXPECT_TRUE(fs::exists(hkcu() / "P" / "K\xC3\xA4"));

    // A name that opens a twin's folder is deleted as its own folder, not as the twin's.
    ASSERT_EQ(utf16ToUtf8(subkeys[3].name), "k\xC3\xA4");
    EXPECT_EQ(subkeys[3].key.folder(), subkeys[1].key.folder());
    EXPECT_EQ(parent.deleteSubkey(subkeys[3]), kRegSuccess);
    EXPECT_FALSE(fs::exists(hkcu() / "P" / "k\xC3\xA4"));
    EXPECT_TRUE(fs::exists(hkcu() / "P" / "K\xC3\xA4"));
    EXPECT_TRUE(fs::exists(hkcu() / "P" / "k\xC3\x84"));
}

TEST_F(PlatformRegistry, DeleteSubkey) {
    RegistryKey parent = createKey(Hive::CurrentUser, u"P");
    RegistryKey child = createKey(Hive::CurrentUser, u"P\\Child");
    child.writeString(u"D", u"display");
    child.writeString(u"N", u"host:4410");
    createKey(Hive::CurrentUser, u"P\\Child\\Grandchild");
    setLastError(0);
    // A subkey that has subkeys of its own is not deleted. Its values do not count: once
    // Grandchild is gone, Child is removed together with D and N.
    EXPECT_EQ(parent.deleteSubkey(u"child"), kRegAccessDenied);
    EXPECT_EQ(lastError(), static_cast<uint32_t>(kRegAccessDenied));
    // The name may be a path of several parts, and only its last part is deleted.
    EXPECT_EQ(parent.deleteSubkey(u"CHILD\\grandchild"), kRegSuccess);
    EXPECT_EQ(parent.deleteSubkey(u"Child"), kRegSuccess);
    EXPECT_FALSE(fs::exists(hkcu() / "P" / "Child"));
    EXPECT_EQ(parent.deleteSubkey(u"Child"), kRegFileNotFound);
    // An empty name would mean the key itself, so it is refused, as are names that are no valid
    // path.
    EXPECT_EQ(parent.deleteSubkey(u""), kRegInvalidParameter);
    EXPECT_EQ(parent.deleteSubkey(u".."), kRegInvalidParameter);
    EXPECT_EQ(parent.deleteSubkey(u"a/b"), kRegInvalidParameter);
    EXPECT_TRUE(parent.subkeys().empty());
}

TEST_F(PlatformRegistry, DeleteTree) {
    RegistryKey vintrel = createKey(Hive::CurrentUser, u"Software\\Corvane\\QRD\\Vintrel");
    for (int i = 0; i < 5; ++i) {
        // Creates three levels at once, so deleteTree has to go down through the keys K0 to K4 to
        // reach the values in their Deeper subkeys.
        RegistryKey k =
            createKey(Hive::CurrentUser, u"Software\\Corvane\\QRD\\Vintrel\\Targets\\K" +
                                             std::u16string(1, char16_t(u'0' + i)) + u"\\Deeper");
        k.writeString(u"D", u"x");
    }
    vintrel.writeString(u"Keep", u"kept");
    EXPECT_EQ(vintrel.deleteTree(u"TARGETS"), kRegSuccess);
    EXPECT_FALSE(RegistryKey::open(Hive::CurrentUser, u"Software\\Corvane\\QRD\\Vintrel\\Targets"));
    // Values of the key on which deleteTree is called are untouched.
    EXPECT_EQ(vintrel.readString(u"Keep"), u"kept");
    EXPECT_EQ(vintrel.deleteTree(u"Targets"), kRegFileNotFound);
    EXPECT_EQ(vintrel.deleteTree(u""), kRegInvalidParameter);
    RegistryKey software = *RegistryKey::open(Hive::CurrentUser, u"Software");
    EXPECT_EQ(software.deleteTree(u"corvane\\qrd"), kRegSuccess);
    // For a path of several parts only the last one goes with its content: QRD is removed and
    // Corvane stays.
    EXPECT_EQ(folderEntries(hkcu() / "Software"), std::vector<std::string>{"Corvane"});
}

TEST_F(PlatformRegistry, DeleteTreeIsCompleteWhileOthersWriteBelowIt) {
    const std::u16string targetsPath = u"Software\\Corvane\\QRD\\Vintrel\\Targets";
    RegistryKey vintrel = createKey(Hive::CurrentUser, u"Software\\Corvane\\QRD\\Vintrel");
    // Several rounds give the threads the chance to meet the deletion at different moments, and
    // each starts by making the deleted key again.
    for (int round = 0; round < 3; ++round) {
        RegistryKey targets = createKey(Hive::CurrentUser, targetsPath);
        std::atomic<int> made{0};
        std::atomic<bool> deleted{false};
        std::vector<std::thread> writers;
        for (int t = 0; t < 4; ++t) {
            // The number t is captured by copy because the loop variable changes while the thread
            // runs. The rest, targets included, is captured by reference, so the threads must be
            // joined before the round ends.
            writers.emplace_back([&, t] {
                // Entries are made inside the opened key only, until it is gone or the
                // deletion has returned.
                for (int i = 0; !deleted; ++i) {
                    // The thread digit comes before the counter, so no two threads create the same
                    // entry.
                    std::u16string name = u"K" + std::u16string(1, char16_t(u'0' + t)) +
                                          utf8ToUtf16(std::to_string(i));
                    std::optional<RegistryKey> entry = targets.createSubkey(name);
                    // Creating fails once the key is gone, and that ends the writer; it must never
                    // bring the key back.
                    if (!entry)
                        return;
                    // The result is ignored because the entry may be deleted between its creation
                    // and this write.
                    entry->writeString(u"D", u"display");
                    ++made;
                }
            });
        }
        // Waits for 20 entries, so that the deletion starts with a filled key and with writers
        // already at work.
        while (made < 20)
            std::this_thread::yield();
        EXPECT_EQ(vintrel.deleteTree(u"Targets"), kRegSuccess);
        // Checked before the writers are told to stop: the folder has to be gone as soon as
        // deleteTree returns.
        EXPECT_FALSE(fs::exists(fs::path(vintrel.folder()) / "Targets")) << round;
        deleted = true;
        for (auto& writer : writers)
            writer.join();
        EXPECT_FALSE(RegistryKey::open(Hive::CurrentUser, targetsPath)) << round;
        // The listing includes hidden names, so it also proves that no helper folder of the
        // deletion is left.
        EXPECT_EQ(folderEntries(vintrel.folder()), std::vector<std::string>{}) << round;
    }
}

TEST_F(PlatformRegistry, CreateSubkeyNeverRemakesItsKey) {
    RegistryKey parent = createKey(Hive::CurrentUser, u"P");
    RegistryKey key = createKey(Hive::CurrentUser, u"P\\K");
    // Missing levels between the key and the new subkey are created as well, here A.
    std::optional<RegistryKey> deep = key.createSubkey(u"A\\B");
    ASSERT_TRUE(deep);
    EXPECT_EQ(deep->folder(), (hkcu() / "P" / "K" / "A" / "B").string());
    EXPECT_EQ(key.createSubkey(u"a")->folder(), (hkcu() / "P" / "K" / "A").string());
    int32_t status = -1;
    EXPECT_FALSE(key.createSubkey(u"", &status));
    EXPECT_EQ(status, kRegInvalidParameter);
    // The handle in key stays open across the deletion. Creating through it must report a deleted
    // key and not rebuild the folder K, which create() with a full path would do.
    ASSERT_EQ(parent.deleteTree(u"K"), kRegSuccess);
    EXPECT_FALSE(key.createSubkey(u"C", &status));
    EXPECT_EQ(status, kRegKeyDeleted);
    EXPECT_FALSE(fs::exists(hkcu() / "P" / "K"));
    // The hidden folder of a deletion under way is no key.
    fs::create_directory(hkcu() / "P" / ".~mkz0123456789abcdef.del");
    // Both ways to a key must skip the helper folder: the listing and opening it by its exact
    // name.
    EXPECT_TRUE(parent.subkeys().empty());
    EXPECT_FALSE(RegistryKey::open(Hive::CurrentUser, u"P\\.~mkz0123456789abcdef.del"));
}

// The child handle outlives its folder. Reads, writes, listing and deleting through it must report
// kRegKeyDeleted, which differs from a value missing in a live key, and the write must not bring
// the folder back.
TEST_F(PlatformRegistry, DeletedKeyFindsNothing) {
    RegistryKey parent = createKey(Hive::CurrentUser, u"P");
    RegistryKey child = createKey(Hive::CurrentUser, u"P\\C");
    child.writeDword(u"V", 1);
    ASSERT_EQ(parent.deleteTree(u"C"), kRegSuccess);
    int32_t status = -1;
    EXPECT_FALSE(child.queryValue(u"V", &status));
    EXPECT_EQ(status, kRegKeyDeleted);
    EXPECT_EQ(child.writeDword(u"V", 2), kRegKeyDeleted);
    EXPECT_TRUE(child.subkeys().empty());
    // subkeys() returns just a list, so an empty result and a failure can only be told apart by
    // the last error.
    EXPECT_EQ(lastError(), static_cast<uint32_t>(kRegKeyDeleted));
    EXPECT_EQ(child.deleteTree(u"X"), kRegKeyDeleted);
    EXPECT_FALSE(fs::exists(hkcu() / "P" / "C"));
}

TEST_F(PlatformRegistry, KeyDeletedWhileAWriteWaitsForItsLock) {
    RegistryKey child = createKey(Hive::CurrentUser, u"P\\C");
    const fs::path folder = hkcu() / "P" / "C";
    // Another process holds the folder's lock while it deletes the key.
    int held = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    std::atomic<int32_t> status{-1};
    std::thread writer([&] { status = child.writeDword(u"V", 1); });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    fs::rename(folder, root_ / "gone");
    ::close(held);
    writer.join();
    EXPECT_EQ(status, kRegKeyDeleted);
    EXPECT_TRUE(folderEntries(root_ / "gone").empty());
}

TEST_F(PlatformRegistry, ChangeLockIsExclusiveAndNoValueNorKey) {
    RegistryKey key = createKey(Hive::CurrentUser, u"P");
    createKey(Hive::CurrentUser, u"P\\C");
    int32_t status = -1;
    std::optional<ChangeLock> lock = key.lockChanges(&status);
    ASSERT_TRUE(lock);
    EXPECT_EQ(status, kRegSuccess);
    std::atomic<bool> second{false};
    std::thread other([&] {
        std::optional<ChangeLock> waited = key.lockChanges();
        second = waited.has_value();
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(second);
    lock.reset();
    other.join();
    EXPECT_TRUE(second);
    EXPECT_EQ(key.subkeys(), std::vector<std::u16string>{u"C"});
    EXPECT_FALSE(key.queryValue(u".~mkz"));
    ASSERT_EQ(key.deleteTree(u"C"), kRegSuccess);
    EXPECT_EQ(folderEntries(hkcu() / "P"), std::vector<std::string>{".~mkz.lock"});
}

TEST_F(PlatformRegistry, MovedFromKeyIsAnInvalidHandle) {
    RegistryKey a = createKey(Hive::CurrentUser, u"K");
    RegistryKey b = std::move(a);
    EXPECT_EQ(b.writeDword(u"V", 1), kRegSuccess);
    // NOLINTNEXTLINE(bugprone-use-after-move): the moved-from key must refuse to work
    EXPECT_EQ(a.writeDword(u"V", 2), kRegInvalidHandle);
    EXPECT_FALSE(a.readDword(u"V"));
    // The refused write through the moved-from key has changed nothing: the value is still 1.
    EXPECT_EQ(b.readDword(u"V"), 1u);
}

// Keys are folders and values are files in the same place, so the key "A.sz" and the text value
// "A" need the same name on disk. Whichever exists first blocks the other with kRegAccessDenied.
TEST_F(PlatformRegistry, KeyAndValueOfTheSameFileName) {
    RegistryKey key = createKey(Hive::CurrentUser, u"K");
    ASSERT_EQ(key.writeString(u"A", u"x"), kRegSuccess);
    int32_t status = -1;
    EXPECT_FALSE(RegistryKey::create(Hive::CurrentUser, u"K\\A.sz", &status));
    EXPECT_EQ(status, kRegAccessDenied);
    ASSERT_TRUE(RegistryKey::create(Hive::CurrentUser, u"K\\B.dword"));
    EXPECT_EQ(key.writeDword(u"B", 1), kRegAccessDenied);
    EXPECT_EQ(key.readString(u"A"), u"x");
    // The folder B.dword counts as a key in spite of its suffix, and the file of the value A is
    // not listed.
    EXPECT_EQ(key.subkeys(), std::vector<std::u16string>{u"B.dword"});
}

TEST_F(PlatformRegistry, WritesLeaveNoTemporaryFiles) {
    RegistryKey key = createKey(Hive::CurrentUser, u"K");
    for (int i = 0; i < 50; ++i) {
        ASSERT_EQ(key.writeDword(u"V", static_cast<uint32_t>(i)), kRegSuccess);
    }
    // After 50 writes only the value's own file may remain; a temporary file would show up here.
    EXPECT_EQ(folderEntries(key.folder()), std::vector<std::string>{"V.dword"});
    // A temporary file that a crashed writer left behind is no value.
    writeFile(fs::path(key.folder()) / ".~mkz0123456789abcdef.tmp", {1, 2, 3, 4});
    // The size of four bytes would suit a dword, so it is the name that keeps this file from being
    // taken for a value.
    EXPECT_FALSE(key.queryValue(u".~mkz0123456789abcdef"));
    EXPECT_EQ(key.readDword(u"V"), 49u);
}

TEST_F(PlatformRegistry, ConcurrentWritersAndReaders) {
    RegistryKey key = createKey(Hive::CurrentUser, u"K");
    // The value must exist before the threads start, since the readers treat a missing value as a
    // failure from their first query on.
    ASSERT_EQ(key.writeString(u"Value", u"start"), kRegSuccess);
    std::atomic<bool> failed{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            // Each thread opens a key of its own, so what is tested is the access to the shared
            // folder and not the sharing of one object.
            RegistryKey mine = *RegistryKey::open(Hive::CurrentUser, u"k");
            for (int i = 0; i < 100; ++i) {
                // Writers use other cases of the name and switch between two types.
                std::u16string name = t % 2 == 0 ? u"VALUE" : u"value";
                int32_t rc = i % 2 == 0 ? mine.writeString(name, u"text")
                                        : mine.writeDword(name, static_cast<uint32_t>(i));
                if (rc != kRegSuccess) {
                    failed = true;
                }
            }
        });
        threads.emplace_back([&] {
            RegistryKey mine = *RegistryKey::open(Hive::CurrentUser, u"K");
            for (int i = 0; i < 200; ++i) {
                // A change of type replaces one file by another. A reader that looks between the
                // two steps must still find the old or the new value.
                if (!mine.queryValue(u"Value")) {
                    failed = true; // the value is never missing while it is rewritten
                }
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    // Threads only set the flag; it is judged here, after all of them have been joined.
    EXPECT_FALSE(failed);
    auto entries = folderEntries(key.folder());
    // Exactly one file may be left: neither the other type's file nor a second spelling of the
    // name.
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_TRUE(entries[0] == "Value.sz" || entries[0] == "Value.dword") << entries[0];
}

TEST_F(PlatformRegistry, ConcurrentCreatorsMakeOneFolder) {
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            std::u16string path = t % 2 == 0 ? u"Software\\Shared\\Key" : u"SOFTWARE\\shared\\KEY";
            // Losing the race to another creator is no failure: the key then exists and must
            // simply be opened.
            if (!RegistryKey::create(Hive::CurrentUser, path)) {
                ++failures;
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(failures, 0);
    // Which spelling wins depends on the thread that comes first, so only the number of entries is
    // checked. The next line asks for the actual name to look one level deeper.
    EXPECT_EQ(folderEntries(hkcu()).size(), 1u);
    EXPECT_EQ(folderEntries(hkcu() / folderEntries(hkcu())[0]).size(), 1u);
}
