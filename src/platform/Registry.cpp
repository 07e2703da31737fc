// File-backed registry: hives and keys are folders, values are files "<name>.<type>".
//
// Locking: every change of a key's folder (creating a subkey in it, writing, replacing or
// deleting a value, deleting a subkey) runs under an exclusive flock(2) on that folder, and
// every value read under a shared one. flock locks belong to open file descriptions, so they
// separate threads of this process as well as other processes that use this code. Readers of
// subkey names take no lock: folders appear and disappear atomically.
#include "platform/Registry.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <pwd.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <utility>

#include <unicode/stringoptions.h>
#include <unicode/ustring.h>

#include "platform/LastError.h"
#include "platform/TextCompare.h"

namespace fs = std::filesystem;

namespace Mod::Platform {

namespace {

constexpr size_t kMaxKeyNameLength = 255;     // UTF-16 units, as Windows
constexpr size_t kMaxValueNameLength = 16383; // UTF-16 units, as Windows
constexpr size_t kMaxValueSize = 16u << 20;   // bytes; larger files read as missing

struct TypeSuffix {
    RegType type;
    const char* suffix;
};

constexpr TypeSuffix kTypeSuffixes[] = {
    {RegType::Sz, "sz"},       {RegType::ExpandSz, "expand_sz"}, {RegType::Binary, "binary"},
    {RegType::Dword, "dword"}, {RegType::MultiSz, "multi_sz"},   {RegType::Qword, "qword"},
};

const char* suffixOf(RegType type) {
    for (const TypeSuffix& t : kTypeSuffixes) {
        if (t.type == type) {
            return t.suffix;
        }
    }
    return nullptr;
}

bool typeOfSuffix(const std::string& suffix, RegType& type) {
    for (const TypeSuffix& t : kTypeSuffixes) {
        if (suffix == t.suffix) {
            type = t.type;
            return true;
        }
    }
    return false;
}

// The data size that a type requires; 0 for types of any size.
size_t fixedSizeOf(RegType type) {
    switch (type) {
    case RegType::Dword:
        return 4;
    case RegType::Qword:
        return 8;
    default:
        return 0;
    }
}

int32_t report(int32_t code, int32_t* status) {
    if (status != nullptr) {
        *status = code;
    }
    if (code != kRegSuccess) {
        setLastError(static_cast<uint32_t>(code));
    }
    return code;
}

int32_t statusOfErrno(int error) {
    switch (error) {
    case 0:
        return kRegSuccess;
    case ENOENT:
    case ENOTDIR:
        return kRegFileNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
    case EEXIST:
    case EISDIR:
    case ENOTEMPTY:
    case EBUSY:
        return kRegAccessDenied;
    case ENAMETOOLONG:
    case EINVAL:
    case EILSEQ:
        return kRegInvalidParameter;
    default:
        return kRegIoFailed;
    }
}

// The status of a failure inside the folder of an open key: the folder has gone when a name
// in it cannot be found.
int32_t keyStatusOfErrno(int error) {
    return error == ENOENT || error == ENOTDIR ? kRegKeyDeleted : statusOfErrno(error);
}

// Well-formed UTF-16 without NUL, '/', '\\', not "." or "..", at most maxLength units.
bool isValidName(std::u16string_view name, size_t maxLength) {
    if (name.size() > maxLength || name == u"." || name == u"..") {
        return false;
    }
    for (size_t i = 0; i < name.size(); ++i) {
        char16_t c = name[i];
        if (c == u'\0' || c == u'/' || c == u'\\') {
            return false;
        }
        if (c >= 0xD800 && c <= 0xDBFF) {
            if (i + 1 >= name.size() || name[i + 1] < 0xDC00 || name[i + 1] > 0xDFFF) {
                return false;
            }
            ++i;
        } else if (c >= 0xDC00 && c <= 0xDFFF) {
            return false;
        }
    }
    return true;
}

// Splits a key path at its backslashes. The empty path has no parts; one trailing backslash
// is allowed; every other empty part, and every invalid part, is refused.
bool splitKeyPath(const std::u16string& path, std::vector<std::u16string>& parts) {
    parts.clear();
    std::u16string_view rest(path);
    if (!rest.empty() && rest.back() == u'\\') {
        rest.remove_suffix(1);
        if (rest.empty()) {
            return false;
        }
    }
    if (rest.empty()) {
        return true;
    }
    size_t start = 0;
    for (;;) {
        size_t end = rest.find(u'\\', start);
        std::u16string_view part =
            rest.substr(start, end == std::u16string_view::npos ? end : end - start);
        if (part.empty() || !isValidName(part, kMaxKeyNameLength)) {
            return false;
        }
        parts.emplace_back(part);
        if (end == std::u16string_view::npos) {
            return true;
        }
        start = end + 1;
    }
}

// An flock(2) on a folder, released when destroyed.
class FolderLock {
public:
    FolderLock(const std::string& folder, int operation) {
        fd_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd_ < 0) {
            error_ = errno;
            return;
        }
        while (::flock(fd_, operation) != 0) {
            if (errno != EINTR) {
                error_ = errno;
                ::close(fd_);
                fd_ = -1;
                return;
            }
        }
    }
    ~FolderLock() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    bool locked() const { return fd_ >= 0; }
    // The status for a failure to lock the folder of an open key.
    int32_t keyStatus() const { return keyStatusOfErrno(error_); }

private:
    int fd_ = -1;
    int error_ = 0;
};

std::string join(const std::string& folder, const std::string& name) {
    return (fs::path(folder) / name).string();
}

// A random 64-bit number for the names of temporary files and folders.
uint64_t randomNumber(const void* salt, int attempt) {
    uint64_t random = 0;
    if (getrandom(&random, sizeof random, GRND_NONBLOCK) != sizeof random) {
        random = (static_cast<uint64_t>(getpid()) << 32) ^
                 static_cast<uint64_t>(reinterpret_cast<uintptr_t>(salt)) ^
                 static_cast<uint64_t>(attempt);
    }
    return random;
}

// The folder a key tree is moved to before it is deleted: ".~mkz<16 hex digits>.del".
constexpr size_t kTrashNameLength = 25;
bool isTrashName(const std::string& file) {
    if (file.size() != kTrashNameLength || file.compare(0, 5, ".~mkz") != 0 ||
        file.compare(21, 4, ".del") != 0) {
        return false;
    }
    return std::all_of(file.begin() + 5, file.begin() + 21,
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// Removes a folder tree as far as it can: every file and folder that can be removed is, also
// where others beside it cannot be. Links are removed, never followed, the top one too. True
// when the folder is gone.
bool removeTreeAsFarAsPossible(const std::string& folder) {
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0) {
        return errno == ENOENT;
    }
    if (!S_ISDIR(st.st_mode)) {
        return ::unlink(folder.c_str()) == 0 || errno == ENOENT;
    }
    std::vector<std::pair<std::string, bool>> children; // path, is a folder
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        std::error_code typeError;
        children.emplace_back(it->path().string(),
                              it->symlink_status(typeError).type() == fs::file_type::directory);
    }
    for (const auto& [child, isFolder] : children) {
        if (isFolder) {
            removeTreeAsFarAsPossible(child);
        } else {
            ::unlink(child.c_str());
        }
    }
    return ::rmdir(folder.c_str()) == 0 || errno == ENOENT;
}

// Removes the trees that earlier deletions moved aside inside `parent` and did not finish (their
// process ended first, or a part could not be deleted then). The caller holds the exclusive lock
// on `parent`, under which every deletion runs, so none of them is still at work.
void removeLeftoverTrash(const std::string& parent) {
    std::vector<std::string> trash;
    std::error_code ec;
    fs::directory_iterator it(parent, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        std::error_code typeError;
        const fs::file_type type = it->symlink_status(typeError).type();
        if (isTrashName(it->path().filename().string()) &&
            (type == fs::file_type::directory || type == fs::file_type::symlink)) {
            trash.push_back(it->path().string()); // a key that was a link was moved as one
        }
    }
    for (const std::string& folder : trash) {
        removeTreeAsFarAsPossible(folder);
    }
}

// A subkey folder as a listing found it.
struct ListedSubkey {
    std::u16string name; // the folder's name as a key name
    std::string file;    // the folder's name
    std::u16string folding;
};

// The subkey folders of a key's folder (links to folders too, hidden folders not), ordered as
// the Windows registry enumerates keys: by name ignoring case (here: under case folding), ties
// broken by the code units. Empty, with the last error set, when the folder cannot be read.
std::vector<ListedSubkey> listSubkeys(const std::string& folder) {
    std::vector<ListedSubkey> subkeys;
    if (folder.empty()) {
        setLastError(kRegInvalidHandle);
        return subkeys;
    }
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) {
        setLastError(static_cast<uint32_t>(ec.value() == ENOENT || ec.value() == ENOTDIR
                                               ? kRegKeyDeleted
                                               : statusOfErrno(ec.value())));
        return subkeys;
    }
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) {
            break;
        }
        std::error_code typeError;
        std::string file = it->path().filename().string();
        if (it->is_directory(typeError) && !isTrashName(file)) {
            subkeys.push_back(ListedSubkey{utf8ToUtf16(file), std::move(file), {}});
        }
    }
    std::sort(subkeys.begin(), subkeys.end(), [](const ListedSubkey& a, const ListedSubkey& b) {
        UErrorCode error = U_ZERO_ERROR;
        int32_t order = u_strCaseCompare(a.name.data(), static_cast<int32_t>(a.name.size()),
                                         b.name.data(), static_cast<int32_t>(b.name.size()),
                                         U_FOLD_CASE_DEFAULT | U_COMPARE_CODE_POINT_ORDER, &error);
        if (U_FAILURE(error) || order == 0) {
            return a.name < b.name;
        }
        return order < 0;
    });
    return subkeys;
}

// The folder of the subkey `name` inside `folder` (matched ignoring case); when several match,
// the one whose file name is first in byte order. Empty when none matches.
std::string findSubkeyFolder(const std::string& folder, const std::u16string& name, int& error) {
    error = 0;
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) {
        error = ec.value();
        return {};
    }
    std::string best;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) {
            error = ec.value();
            return {};
        }
        std::error_code typeError;
        if (!it->is_directory(typeError)) {
            continue;
        }
        std::string file = it->path().filename().string();
        if (isTrashName(file)) {
            continue;
        }
        if (equalsIgnoreCase(utf8ToUtf16(file), name) && (best.empty() || file < best)) {
            best = std::move(file);
        }
    }
    if (ec) {
        error = ec.value();
        return {};
    }
    return best;
}

struct ValueFile {
    std::string file; // the file name inside the key's folder
    std::string base; // the value name part of it
    RegType type;
};

// The value files of `name` (matched ignoring case, of any type) in byte order of their names.
std::vector<ValueFile> findValueFiles(const std::string& folder, const std::u16string& name,
                                      int& error) {
    error = 0;
    std::vector<ValueFile> found;
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) {
        error = ec.value();
        return found;
    }
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) {
            break;
        }
        std::error_code typeError;
        if (!it->is_regular_file(typeError)) {
            continue;
        }
        std::string file = it->path().filename().string();
        size_t dot = file.rfind('.');
        RegType type{};
        if (dot == std::string::npos || !typeOfSuffix(file.substr(dot + 1), type)) {
            continue;
        }
        std::string base = file.substr(0, dot);
        if (equalsIgnoreCase(utf8ToUtf16(base), name)) {
            found.push_back(ValueFile{std::move(file), std::move(base), type});
        }
    }
    if (ec) {
        error = ec.value();
        found.clear();
        return found;
    }
    std::sort(found.begin(), found.end(),
              [](const ValueFile& a, const ValueFile& b) { return a.file < b.file; });
    return found;
}

// Reads a whole value file of at most kMaxValueSize bytes.
bool readValueFile(const std::string& path, std::vector<uint8_t>& data) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        return false;
    }
    struct stat st {};
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= 0 &&
              static_cast<uint64_t>(st.st_size) <= kMaxValueSize;
    if (ok) {
        data.resize(static_cast<size_t>(st.st_size));
        size_t done = 0;
        while (done < data.size()) {
            ssize_t n = ::read(fd, data.data() + done, data.size() - done);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                break;
            }
            done += static_cast<size_t>(n);
        }
        // A file that changed size meanwhile cannot have been written by this code (writes
        // replace files whole), so whatever was read is what it holds.
        data.resize(done);
    }
    ::close(fd);
    return ok;
}

// Writes a file next to the target and renames it over the target; 0 or an errno value.
int writeFileAtomically(const std::string& folder, const std::string& target,
                        const std::vector<uint8_t>& data) {
    std::string temp;
    int fd = -1;
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        const uint64_t random = randomNumber(&temp, attempt);
        char name[40];
        std::snprintf(name, sizeof name, ".~mkz%016llx.tmp",
                      static_cast<unsigned long long>(random));
        temp = join(folder, name);
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0 && errno != EEXIST) {
            return errno;
        }
    }
    if (fd < 0) {
        return EEXIST;
    }
    int error = 0;
    size_t done = 0;
    while (done < data.size()) {
        ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            error = n < 0 ? errno : EIO;
            break;
        }
        done += static_cast<size_t>(n);
    }
    if (error == 0 && ::fsync(fd) != 0) {
        error = errno;
    }
    if (::close(fd) != 0 && error == 0) {
        error = errno;
    }
    if (error == 0 && ::rename(temp.c_str(), join(folder, target).c_str()) != 0) {
        error = errno;
    }
    if (error != 0) {
        ::unlink(temp.c_str());
    }
    return error;
}

// The folders of the keys on a path below `folder`, each part matched ignoring case.
int32_t walk(std::string& folder, const std::vector<std::u16string>& parts, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        int error = 0;
        std::string match = findSubkeyFolder(folder, parts[i], error);
        if (match.empty()) {
            return error == ENOENT || error == ENOTDIR ? kRegFileNotFound
                   : error != 0                        ? statusOfErrno(error)
                                                       : kRegFileNotFound;
        }
        folder = join(folder, match);
    }
    return kRegSuccess;
}

bool isDirectory(const std::string& folder, int& error) {
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0) {
        error = errno;
        return false;
    }
    error = S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
    return error == 0;
}

// The user's home folder: $HOME, else the password database.
std::string homeFolder() {
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] != '\0') {
        return home;
    }
    struct passwd entry {};
    struct passwd* result = nullptr;
    std::vector<char> buffer(16384);
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &result) == 0 &&
        result != nullptr && result->pw_dir != nullptr) {
        return result->pw_dir;
    }
    return {};
}

// The common start of the two subkey deletions: the parent folder of the subkey and its
// final name.
int32_t locateSubkey(const std::string& keyFolder, const std::u16string& path, std::string& parent,
                     std::u16string& last) {
    std::vector<std::u16string> parts;
    if (keyFolder.empty()) {
        return kRegInvalidHandle;
    }
    if (!splitKeyPath(path, parts) || parts.empty()) {
        return kRegInvalidParameter;
    }
    int error = 0;
    if (!isDirectory(keyFolder, error)) {
        return kRegKeyDeleted;
    }
    parent = keyFolder;
    int32_t status = walk(parent, parts, parts.size() - 1);
    last = parts.back();
    return status;
}

// Deletes the folder of a key that has no subkeys, with its values; a link is removed as the
// link. The caller holds the exclusive lock on the parent's folder.
int32_t deleteKeyFolder(const std::string& folder) {
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0) {
        return errno == ENOENT || errno == ENOTDIR ? kRegFileNotFound : statusOfErrno(errno);
    }
    if (!S_ISDIR(st.st_mode)) {
        return ::unlink(folder.c_str()) == 0 || errno == ENOENT ? kRegSuccess
                                                                : statusOfErrno(errno);
    }
    FolderLock keyLock(folder, LOCK_EX);
    std::error_code ec;
    std::vector<std::string> files;
    fs::directory_iterator it(folder, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        std::error_code typeError;
        if (it->is_directory(typeError)) {
            return kRegAccessDenied; // a key with subkeys is not deleted
        }
        files.push_back(it->path().string());
    }
    if (ec) {
        return statusOfErrno(ec.value());
    }
    for (const std::string& file : files) {
        if (::unlink(file.c_str()) != 0 && errno != ENOENT) {
            return statusOfErrno(errno);
        }
    }
    if (::rmdir(folder.c_str()) != 0) {
        return statusOfErrno(errno);
    }
    return kRegSuccess;
}

} // namespace

std::string registryHiveFolder(Hive hive) {
    const char* hiveName = hive == Hive::LocalMachine ? "HKEY_LOCAL_MACHINE" : "HKEY_CURRENT_USER";
    const char* root = std::getenv("MOD_KEZ_REGISTRY");
    if (root != nullptr && root[0] != '\0') {
        return (fs::path(root) / hiveName).string();
    }
    if (hive == Hive::LocalMachine) {
        return std::string("/etc/mod_kez/registry/") + hiveName;
    }
    fs::path base;
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config != nullptr && config[0] == '/') {
        base = config;
    } else {
        std::string home = homeFolder();
        if (home.empty()) {
            return {};
        }
        base = fs::path(home) / ".config";
    }
    return (base / "mod_kez" / "registry" / hiveName).string();
}

std::optional<RegistryKey> RegistryKey::open(Hive hive, const std::u16string& path,
                                             int32_t* status) {
    std::vector<std::u16string> parts;
    if (!splitKeyPath(path, parts)) {
        report(kRegInvalidParameter, status);
        return std::nullopt;
    }
    std::string folder = registryHiveFolder(hive);
    int error = 0;
    if (folder.empty() || !isDirectory(folder, error)) {
        report(kRegFileNotFound, status);
        return std::nullopt;
    }
    int32_t code = walk(folder, parts, parts.size());
    if (code != kRegSuccess) {
        report(code, status);
        return std::nullopt;
    }
    report(kRegSuccess, status);
    return RegistryKey(std::move(folder));
}

std::optional<RegistryKey> RegistryKey::create(Hive hive, const std::u16string& path,
                                               int32_t* status) {
    std::vector<std::u16string> parts;
    if (!splitKeyPath(path, parts)) {
        report(kRegInvalidParameter, status);
        return std::nullopt;
    }
    std::string folder = registryHiveFolder(hive);
    if (folder.empty()) {
        report(kRegFileNotFound, status);
        return std::nullopt;
    }
    std::error_code ec;
    fs::create_directories(folder, ec);
    int error = 0;
    if (!isDirectory(folder, error)) {
        report(statusOfErrno(ec ? ec.value() : error), status);
        return std::nullopt;
    }
    int32_t code = createBelow(folder, parts);
    report(code == kRegKeyDeleted ? kRegFileNotFound : code, status);
    if (code != kRegSuccess) {
        return std::nullopt;
    }
    return RegistryKey(std::move(folder));
}

std::optional<RegistryKey> RegistryKey::createSubkey(const std::u16string& path,
                                                     int32_t* status) const {
    if (folder_.empty()) {
        report(kRegInvalidHandle, status);
        return std::nullopt;
    }
    std::vector<std::u16string> parts;
    if (!splitKeyPath(path, parts) || parts.empty()) {
        report(kRegInvalidParameter, status);
        return std::nullopt;
    }
    std::string folder = folder_;
    int32_t code = createBelow(folder, parts);
    report(code, status);
    if (code != kRegSuccess) {
        return std::nullopt;
    }
    return RegistryKey(std::move(folder));
}

int32_t RegistryKey::createBelow(std::string& folder, const std::vector<std::u16string>& parts) {
    for (const std::u16string& part : parts) {
        FolderLock lock(folder, LOCK_EX);
        if (!lock.locked()) {
            return lock.keyStatus();
        }
        int error = 0;
        std::string match = findSubkeyFolder(folder, part, error);
        if (match.empty() && error != 0) {
            return error == ENOENT || error == ENOTDIR ? kRegKeyDeleted : statusOfErrno(error);
        }
        if (match.empty()) {
            match = utf16ToUtf8(part);
            // mkdir makes no folder above the new one: a key deleted meanwhile stays deleted.
            if (::mkdir(join(folder, match).c_str(), 0777) != 0) {
                // EEXIST here: a value file of that very name is in the way.
                return errno == ENOENT || errno == ENOTDIR ? kRegKeyDeleted : statusOfErrno(errno);
            }
        }
        folder = join(folder, match);
    }
    return kRegSuccess;
}

std::optional<RegValue> RegistryKey::queryValue(const std::u16string& name, int32_t* status) const {
    if (folder_.empty()) {
        report(kRegInvalidHandle, status);
        return std::nullopt;
    }
    if (!isValidName(name, kMaxValueNameLength)) {
        report(kRegInvalidParameter, status);
        return std::nullopt;
    }
    FolderLock lock(folder_, LOCK_SH);
    if (!lock.locked()) {
        report(lock.keyStatus(), status);
        return std::nullopt;
    }
    int error = 0;
    std::vector<ValueFile> files = findValueFiles(folder_, name, error);
    if (error != 0) {
        report(statusOfErrno(error), status);
        return std::nullopt;
    }
    for (const ValueFile& file : files) {
        RegValue value{file.type, {}};
        if (!readValueFile(join(folder_, file.file), value.data)) {
            continue;
        }
        size_t required = fixedSizeOf(file.type);
        if (required != 0 && value.data.size() != required) {
            continue; // a file whose size does not fit its type reads as missing
        }
        report(kRegSuccess, status);
        return value;
    }
    report(kRegFileNotFound, status);
    return std::nullopt;
}

int32_t RegistryKey::setValue(const std::u16string& name, const RegValue& value) {
    if (folder_.empty()) {
        return report(kRegInvalidHandle, nullptr);
    }
    const char* suffix = suffixOf(value.type);
    size_t required = suffix != nullptr ? fixedSizeOf(value.type) : 0;
    if (!isValidName(name, kMaxValueNameLength) || suffix == nullptr ||
        (required != 0 && value.data.size() != required) || value.data.size() > kMaxValueSize) {
        return report(kRegInvalidParameter, nullptr);
    }
    FolderLock lock(folder_, LOCK_EX);
    if (!lock.locked()) {
        return report(lock.keyStatus(), nullptr);
    }
    int error = 0;
    std::vector<ValueFile> existing = findValueFiles(folder_, name, error);
    if (error != 0) {
        return report(keyStatusOfErrno(error), nullptr);
    }
    // A value that exists keeps the case of its name, as in the Windows registry.
    std::string base = existing.empty() ? utf16ToUtf8(name) : existing.front().base;
    std::string target = base + "." + suffix;
    error = writeFileAtomically(folder_, target, value.data);
    if (error != 0) {
        return report(keyStatusOfErrno(error), nullptr);
    }
    for (const ValueFile& old : existing) {
        if (old.file != target) {
            ::unlink(join(folder_, old.file).c_str());
        }
    }
    return kRegSuccess;
}

int32_t RegistryKey::deleteValue(const std::u16string& name) {
    if (folder_.empty()) {
        return report(kRegInvalidHandle, nullptr);
    }
    if (!isValidName(name, kMaxValueNameLength)) {
        return report(kRegInvalidParameter, nullptr);
    }
    FolderLock lock(folder_, LOCK_EX);
    if (!lock.locked()) {
        return report(lock.keyStatus(), nullptr);
    }
    int error = 0;
    std::vector<ValueFile> existing = findValueFiles(folder_, name, error);
    if (error != 0) {
        return report(keyStatusOfErrno(error), nullptr);
    }
    if (existing.empty()) {
        return report(kRegFileNotFound, nullptr);
    }
    for (const ValueFile& old : existing) {
        if (::unlink(join(folder_, old.file).c_str()) != 0 && errno != ENOENT) {
            return report(statusOfErrno(errno), nullptr);
        }
    }
    return kRegSuccess;
}

std::optional<std::u16string> RegistryKey::readString(const std::u16string& name) const {
    std::optional<RegValue> value = queryValue(name);
    if (!value) {
        return std::nullopt;
    }
    if (value->type != RegType::Sz) {
        setLastError(kRegFileNotFound);
        return std::nullopt;
    }
    std::u16string text;
    const std::vector<uint8_t>& data = value->data;
    text.reserve(data.size() / 2);
    for (size_t i = 0; i + 1 < data.size(); i += 2) {
        char16_t unit = static_cast<char16_t>(data[i] | data[i + 1] << 8);
        if (unit == 0) {
            break;
        }
        text.push_back(unit);
    }
    return text;
}

int32_t RegistryKey::writeString(const std::u16string& name, const std::u16string& text) {
    RegValue value{RegType::Sz, {}};
    value.data.reserve((text.size() + 1) * 2);
    for (char16_t unit : text) {
        value.data.push_back(static_cast<uint8_t>(unit & 0xFF));
        value.data.push_back(static_cast<uint8_t>(unit >> 8));
    }
    value.data.push_back(0);
    value.data.push_back(0);
    return setValue(name, value);
}

std::optional<uint32_t> RegistryKey::readDword(const std::u16string& name) const {
    std::optional<RegValue> value = queryValue(name);
    if (!value) {
        return std::nullopt;
    }
    if (value->type != RegType::Dword || value->data.size() != 4) {
        setLastError(kRegFileNotFound);
        return std::nullopt;
    }
    const std::vector<uint8_t>& d = value->data;
    return static_cast<uint32_t>(d[0]) | static_cast<uint32_t>(d[1]) << 8 |
           static_cast<uint32_t>(d[2]) << 16 | static_cast<uint32_t>(d[3]) << 24;
}

int32_t RegistryKey::writeDword(const std::u16string& name, uint32_t value) {
    RegValue data{RegType::Dword,
                  {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                   static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)}};
    return setValue(name, data);
}

std::vector<std::u16string> RegistryKey::subkeys() const {
    std::vector<std::u16string> names;
    for (ListedSubkey& subkey : listSubkeys(folder_)) {
        names.push_back(std::move(subkey.name));
    }
    return names;
}

std::vector<RegistryKey::Subkey> RegistryKey::openSubkeys() const {
    std::vector<ListedSubkey> listed = listSubkeys(folder_);
    // Each name opens the folder that findSubkeyFolder would find: of the folders equal to it
    // ignoring case, the first in byte order.
    std::unordered_map<std::u16string, const std::string*> firstOfFolding;
    for (ListedSubkey& subkey : listed) {
        subkey.folding = foldCase(subkey.name);
        auto [it, added] = firstOfFolding.emplace(subkey.folding, &subkey.file);
        if (!added && subkey.file < *it->second) {
            it->second = &subkey.file;
        }
    }
    std::vector<Subkey> subkeys;
    subkeys.reserve(listed.size());
    for (const ListedSubkey& subkey : listed) {
        subkeys.push_back(Subkey{subkey.name,
                                 RegistryKey(join(folder_, *firstOfFolding.at(subkey.folding))),
                                 join(folder_, subkey.file)});
    }
    return subkeys;
}

int32_t RegistryKey::deleteSubkey(const std::u16string& name) {
    std::string parent;
    std::u16string last;
    int32_t status = locateSubkey(folder_, name, parent, last);
    if (status != kRegSuccess) {
        return report(status, nullptr);
    }
    FolderLock lock(parent, LOCK_EX);
    if (!lock.locked()) {
        return report(lock.keyStatus() == kRegKeyDeleted ? kRegFileNotFound : lock.keyStatus(),
                      nullptr);
    }
    int error = 0;
    std::string match = findSubkeyFolder(parent, last, error);
    if (match.empty()) {
        return report(error != 0 ? statusOfErrno(error) : kRegFileNotFound, nullptr);
    }
    return report(deleteKeyFolder(join(parent, match)), nullptr);
}

int32_t RegistryKey::deleteSubkey(const Subkey& subkey) {
    if (folder_.empty() || subkey.folder.empty()) {
        return report(kRegInvalidHandle, nullptr);
    }
    if (fs::path(subkey.folder).parent_path() != fs::path(folder_)) {
        return report(kRegInvalidParameter, nullptr); // not a subkey of this key
    }
    FolderLock lock(folder_, LOCK_EX);
    if (!lock.locked()) {
        return report(lock.keyStatus() == kRegKeyDeleted ? kRegFileNotFound : lock.keyStatus(),
                      nullptr);
    }
    return report(deleteKeyFolder(subkey.folder), nullptr);
}

int32_t RegistryKey::deleteTree(const std::u16string& name) {
    std::string parent;
    std::u16string last;
    int32_t status = locateSubkey(folder_, name, parent, last);
    if (status != kRegSuccess) {
        return report(status, nullptr);
    }
    FolderLock lock(parent, LOCK_EX);
    if (!lock.locked()) {
        return report(lock.keyStatus() == kRegKeyDeleted ? kRegFileNotFound : lock.keyStatus(),
                      nullptr);
    }
    removeLeftoverTrash(parent);
    int error = 0;
    std::string match = findSubkeyFolder(parent, last, error);
    if (match.empty()) {
        return report(error != 0 ? statusOfErrno(error) : kRegFileNotFound, nullptr);
    }
    std::string folder = join(parent, match);
    // Moved aside in one step, the key is gone at once for every reader and writer; whatever
    // a writer still puts into the moved tree goes with it.
    std::string trash;
    int renameError = EEXIST;
    for (int attempt = 0; attempt < 16 && renameError == EEXIST; ++attempt) {
        char name[32];
        std::snprintf(name, sizeof name, ".~mkz%016llx.del",
                      static_cast<unsigned long long>(randomNumber(&trash, attempt)));
        trash = join(parent, name);
        struct stat st {};
        if (::lstat(trash.c_str(), &st) == 0) {
            continue; // taken; try another name
        }
        renameError = ::rename(folder.c_str(), trash.c_str()) == 0 ? 0 : errno;
    }
    if (renameError != 0) {
        return report(statusOfErrno(renameError), nullptr);
    }
    // A writer whose path lookup began before the move can add one more entry to the tree
    // and make a pass fail; the next pass takes it too.
    bool gone = false;
    for (int attempt = 0; attempt < 8 && !gone; ++attempt) {
        gone = removeTreeAsFarAsPossible(trash);
    }
    if (!gone) {
        // What could not be deleted goes back under the key's name, where it is seen, as it
        // would be had the tree been deleted in place. No one has made the key again meanwhile:
        // that needs the lock held here.
        if (::rename(trash.c_str(), folder.c_str()) != 0) {
            return report(statusOfErrno(errno), nullptr); // the next deletion takes it
        }
        return report(kRegAccessDenied, nullptr);
    }
    return kRegSuccess;
}

ChangeLock& ChangeLock::operator=(ChangeLock&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

ChangeLock::~ChangeLock() {
    if (fd_ >= 0) {
        ::close(fd_); // releases the flock
    }
}

std::optional<ChangeLock> RegistryKey::lockChanges(int32_t* status) const {
    if (folder_.empty()) {
        report(kRegInvalidHandle, status);
        return std::nullopt;
    }
    const std::string file = join(folder_, ".~mkz.lock");
    int fd = ::open(file.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0644);
    if (fd < 0) {
        report(keyStatusOfErrno(errno), status);
        return std::nullopt;
    }
    ChangeLock lock(fd);
    while (::flock(fd, LOCK_EX) != 0) {
        if (errno != EINTR) {
            report(statusOfErrno(errno), status);
            return std::nullopt;
        }
    }
    report(kRegSuccess, status);
    return lock;
}

bool isSameFolder(const std::string& a, const std::string& b) {
    struct stat first {};
    struct stat second {};
    return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 &&
           S_ISDIR(first.st_mode) && first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

bool isFolderLink(const std::string& folder) {
    struct stat st {};
    return ::lstat(folder.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

} // namespace Mod::Platform
