// File-backed registry: hives and keys are folders, values are files named "<name>.<type>".
//
// Layout: the root is $MOD_KEZ_REGISTRY when it is set and not empty (read again on every
// open), holding one folder per hive, HKEY_LOCAL_MACHINE and HKEY_CURRENT_USER; without it
// HKEY_LOCAL_MACHINE is /etc/mod_kez/registry/HKEY_LOCAL_MACHINE and HKEY_CURRENT_USER is
// ${XDG_CONFIG_HOME:-$HOME/.config}/mod_kez/registry/HKEY_CURRENT_USER. There is one view.
//
// Keys: a key path separates its keys with backslashes ("Software\\CORVANE\\PLOVA\\Global");
// the empty path is the hive itself; one trailing backslash is allowed, every other empty
// part is refused. Each key is a folder whose name is the UTF-8 of the key name; key names
// match ignoring case (ICU full case folding) and a key is created with the case it was given.
//
// Values: a value is the file "<value name>.<type>" (UTF-8 name; type sz, expand_sz, dword,
// qword, binary, multi_sz) holding the data bytes exactly as the Windows registry keeps them.
// Value names match ignoring case; a value that is written again keeps the case of its name
// and loses any file of another type. The default value (empty name) is the file ".<type>".
// A dword file that is not 4 bytes long, a qword file that is not 8 bytes long and any file
// above 16 MiB read as missing (and are not written). Files of other suffixes are ignored.
//
// Names: a key or value name holding '/', '\\' or NUL, one that is "." or "..", one that is
// not well-formed UTF-16, a key name above 255 and a value name above 16383 UTF-16 units are
// refused with kRegInvalidParameter (so is a name whose UTF-8 is too long for a file name).
//
// Writes are atomic: a temporary file ".~mkz<16 hex digits>.tmp" in the key's folder (never
// read as a value), fsync, then rename. A key tree being deleted is first renamed to a
// folder ".~mkz<16 hex digits>.del" beside it (never seen as a key; one that a deletion cut
// short left is removed by the next deletion in the same folder). A deletion does not follow a
// symbolic link that is the deleted key's own folder, nor one below it: such a key is removed
// as the link, and what the link points to is not touched. A link above the key (a parent key
// whose folder is a link) is followed like any folder of a path: the key deleted is the one
// found through it. Every change of a folder runs under an exclusive flock(2) on it and every
// value read under a shared one, between threads and processes alike. A change watcher of
// subkey names sees the temporary files as files: it should look at directory events only
// (IN_ISDIR).
//
// Change locks: lockChanges() takes an exclusive flock(2) on the file ".~mkz.lock" in a key's
// folder, for a caller that makes several changes as one step. No registry function takes it,
// and it is never read as a value (no type suffix) nor seen as a key. Deleting the key's
// subkeys leaves it; deleting the key itself takes it with its folder.
//
// Status: every function answers one of the kReg* numbers (Windows error numbers) and leaves
// it as the thread's last error (LastError.h) when it is not kRegSuccess. A key whose folder
// was deleted after it was opened answers kRegKeyDeleted (its reads find nothing), also when
// it went while a write or deletion of one of its values waited for the folder's lock.
// Limitation: a key and a value whose file names are the same bytes (a key "A.sz" beside the
// REG_SZ value "A") cannot both exist; the second one is refused with kRegAccessDenied.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Mod::Platform {

enum class Hive { LocalMachine, CurrentUser };

// Value types with the numbers the Windows registry gives them.
enum class RegType : uint32_t {
    Sz = 1,
    ExpandSz = 2,
    Binary = 3,
    Dword = 4,
    MultiSz = 7,
    Qword = 11,
};

struct RegValue {
    RegType type;
    std::vector<uint8_t> data; // the bytes as the Windows registry keeps them
};

// Status codes of the registry functions (the Windows error numbers).
constexpr int32_t kRegSuccess = 0;
constexpr int32_t kRegFileNotFound = 2;
constexpr int32_t kRegAccessDenied = 5;
constexpr int32_t kRegInvalidHandle = 6; // an operation on a moved-from key
constexpr int32_t kRegInvalidParameter = 87;
constexpr int32_t kRegIoFailed = 1016;   // any other failure of the file system
constexpr int32_t kRegKeyDeleted = 1018; // the key's folder is gone

// A held change lock (see the top comment): released when destroyed, or by the kernel when its
// process ends.
class ChangeLock {
public:
    ChangeLock(ChangeLock&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    ChangeLock& operator=(ChangeLock&& other) noexcept;
    ChangeLock(const ChangeLock&) = delete;
    ChangeLock& operator=(const ChangeLock&) = delete;
    ~ChangeLock();

private:
    friend class RegistryKey;
    explicit ChangeLock(int fd) : fd_(fd) {}
    int fd_ = -1;
};

// An open key: a move-only handle on its folder. Key names match ignoring case; a key is
// created with the case it was given. Names holding a path separator, "." or ".." are refused.
class RegistryKey {
public:
    // Opens an existing key; nullopt (with *status set when given) when it does not exist.
    static std::optional<RegistryKey> open(Hive hive, const std::u16string& path,
                                           int32_t* status = nullptr);
    // Opens a key, creating it and every missing key above it.
    static std::optional<RegistryKey> create(Hive hive, const std::u16string& path,
                                             int32_t* status = nullptr);
    // Opens a key below this one (a name or a backslash path), creating what is missing below
    // this key but never this key itself: kRegKeyDeleted once this key's folder is gone.
    std::optional<RegistryKey> createSubkey(const std::u16string& path,
                                            int32_t* status = nullptr) const;

    RegistryKey(RegistryKey&&) noexcept = default;
    RegistryKey& operator=(RegistryKey&&) noexcept = default;
    RegistryKey(const RegistryKey&) = delete;
    RegistryKey& operator=(const RegistryKey&) = delete;

    // A value's type and data; nullopt when missing.
    std::optional<RegValue> queryValue(const std::u16string& name, int32_t* status = nullptr) const;
    // Writes a value atomically (temporary file and rename), replacing one of any type.
    int32_t setValue(const std::u16string& name, const RegValue& value);
    int32_t deleteValue(const std::u16string& name);

    // REG_SZ helpers: the text up to its first NUL; nullopt when missing or of another type.
    std::optional<std::u16string> readString(const std::u16string& name) const;
    // Writes REG_SZ as UTF-16LE with the terminating NUL.
    int32_t writeString(const std::u16string& name, const std::u16string& text);
    // REG_DWORD helpers: nullopt when missing or of another type.
    std::optional<uint32_t> readDword(const std::u16string& name) const;
    int32_t writeDword(const std::u16string& name, uint32_t value);

    // Names of the subkeys, as they were created, ordered by name ignoring case (as the
    // Windows registry enumerates them); empty when the key is gone.
    std::vector<std::u16string> subkeys() const;
    // A subkey as one reading of this key's folder found it: its listed name, the key that
    // this name opens and the folder of the name itself.
    struct Subkey;
    // The subkeys in the order of subkeys(), each opened as open() opens its name (case
    // ignored; of several matches the folder first in byte order), from one reading of the
    // folder: work on every subkey of a long list stays linear in its length.
    std::vector<Subkey> openSubkeys() const;
    // Deletes one subkey that has no subkeys of its own (its values go with it);
    // kRegAccessDenied when it has subkeys. The name may be a backslash path below this key.
    // A subkey whose folder is a symbolic link is removed as a link; what it points to is
    // never touched (a link above it, on its path, is followed as the top comment says).
    int32_t deleteSubkey(const std::u16string& name);
    // The same for a subkey that openSubkeys() of this key found: the folder of its own name,
    // which is not the one its key opens when another name differs from it only in case;
    // kRegFileNotFound once it is gone.
    int32_t deleteSubkey(const Subkey& subkey);
    // Deletes a subkey with everything below it (SHDeleteKeyW). The name may be a path. The
    // subkey is first moved in one step to a hidden folder beside it, so it is gone at once
    // even while others write below it; that folder is then removed. What cannot be removed
    // (kRegAccessDenied) is moved back under the subkey's name. Hidden folders that earlier
    // deletions left beside it (their process ended first) are removed first.
    int32_t deleteTree(const std::u16string& name);

    // Waits for this key's change lock, between threads and processes alike; nullopt (with
    // *status set when given) when the lock file cannot be opened or locked.
    std::optional<ChangeLock> lockChanges(int32_t* status = nullptr) const;

    // The folder that holds this key (for change notification).
    const std::string& folder() const { return folder_; }

private:
    explicit RegistryKey(std::string folder) : folder_(std::move(folder)) {}
    // Creates the keys of `parts` one below the other, starting inside `folder`, which ends as
    // the last one's folder; kRegKeyDeleted when a folder on the way has gone.
    static int32_t createBelow(std::string& folder, const std::vector<std::u16string>& parts);
    std::string folder_;
};

struct RegistryKey::Subkey {
    std::u16string name; // as subkeys() lists it
    RegistryKey key;     // what open() of the name opens
    std::string folder;  // the folder named so; key.folder() is a twin's when names differ only
                         // in case and another is first in byte order
};

// Whether two key folders are one folder, by whatever name or link each is reached; false
// when either is gone.
bool isSameFolder(const std::string& a, const std::string& b);
// Whether a key folder's own name is a symbolic link.
bool isFolderLink(const std::string& folder);

// The root folder of a hive: $MOD_KEZ_REGISTRY/<hive name> when set, else the system or
// per-user default.
std::string registryHiveFolder(Hive hive);

} // namespace Mod::Platform
