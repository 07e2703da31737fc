// Our own reader of the version resource of a Portable Executable file (PE32 and PE32+).
//
// The file is read lazily with pread: only the headers, the section table, the few resource
// directory entries on the way to RT_VERSION and the start of the version block are read, so a
// file of any size costs a few small reads. Every offset and size taken from the file is
// checked against the file's size with 64-bit arithmetic that cannot overflow (all inputs are
// at most 32 bits wide), so nothing outside the file's bytes is ever read.
#include "platform/FileVersion.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/LastError.h"
#include "platform/TextCompare.h"

namespace Mod::Platform {

namespace {

constexpr uint32_t kErrorFileNotFound = 2;            // ERROR_FILE_NOT_FOUND
constexpr uint32_t kErrorAccessDenied = 5;            // ERROR_ACCESS_DENIED
constexpr uint32_t kErrorBadFormat = 11;              // ERROR_BAD_FORMAT
constexpr uint32_t kErrorResourceTypeNotFound = 1813; // ERROR_RESOURCE_TYPE_NOT_FOUND
constexpr uint32_t kErrorResourceDataNotFound = 1812; // ERROR_RESOURCE_DATA_NOT_FOUND

constexpr uint16_t kDosMagic = 0x5A4D;    // "MZ"
constexpr uint32_t kPeSignature = 0x4550; // "PE\0\0"
constexpr uint16_t kMagicPe32 = 0x10b;
constexpr uint16_t kMagicPe32Plus = 0x20b;
constexpr uint32_t kResourceDirectoryIndex = 2;
constexpr uint32_t kRtVersion = 16;
constexpr uint32_t kSubdirectoryFlag = 0x80000000u;
constexpr uint32_t kNameFlag = 0x80000000u;
constexpr uint32_t kFixedSignature = 0xFEEF04BDu;
constexpr uint32_t kFixedInfoSize = 52; // sizeof(VS_FIXEDFILEINFO)
constexpr size_t kSectionHeaderSize = 40;
constexpr size_t kResourceDirectorySize = 16;
constexpr size_t kResourceEntrySize = 8;
constexpr size_t kResourceDataEntrySize = 16;
constexpr uint32_t kMaxBlockRead = 65536;

uint16_t le16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

uint32_t le32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// An open file read with bounds checks; closes itself.
class FileReader {
public:
    explicit FileReader(const std::string& path) {
        // O_NONBLOCK: opening a FIFO must not wait for a writer.
        fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
        if (fd_ < 0) {
            error_ = errno;
            return;
        }
        struct stat st {};
        if (fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0) {
            error_ = EINVAL;
            ::close(fd_);
            fd_ = -1;
            return;
        }
        size_ = static_cast<uint64_t>(st.st_size);
    }
    ~FileReader() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    FileReader(const FileReader&) = delete;
    FileReader& operator=(const FileReader&) = delete;

    bool isOpen() const { return fd_ >= 0; }
    int error() const { return error_; }
    uint64_t size() const { return size_; }

    // True when [offset, offset + length) lies inside the file.
    bool contains(uint64_t offset, uint64_t length) const {
        return offset <= size_ && length <= size_ - offset;
    }

    // Reads exactly `length` bytes at `offset`; false when they are not all inside the file.
    bool read(uint64_t offset, void* buffer, size_t length) const {
        if (!contains(offset, length)) {
            return false;
        }
        auto* out = static_cast<uint8_t*>(buffer);
        size_t done = 0;
        while (done < length) {
            ssize_t n = ::pread(fd_, out + done, length - done, static_cast<off_t>(offset + done));
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                return false; // an error, or the file shrank meanwhile
            }
            done += static_cast<size_t>(n);
        }
        return true;
    }

private:
    int fd_ = -1;
    int error_ = 0;
    uint64_t size_ = 0;
};

struct Section {
    uint32_t virtualAddress;
    uint32_t rawSize;
    uint32_t rawPointer;
};

// The parts of a PE image needed to map relative virtual addresses to file offsets.
class PeImage {
public:
    explicit PeImage(const FileReader& file) : file_(file) {}

    // Reads the headers and the section table; false when the file is no PE32/PE32+ image.
    bool readHeaders(uint32_t& resourceRva) {
        uint8_t dos[64];
        if (!file_.read(0, dos, sizeof dos) || le16(dos) != kDosMagic) {
            return false;
        }
        const uint64_t peOffset = le32(dos + 0x3C);
        uint8_t fileHeader[24]; // signature and IMAGE_FILE_HEADER
        if (!file_.read(peOffset, fileHeader, sizeof fileHeader) ||
            le32(fileHeader) != kPeSignature) {
            return false;
        }
        const uint32_t sectionCount = le16(fileHeader + 4 + 2);
        const uint32_t optionalSize = le16(fileHeader + 4 + 16);
        const uint64_t optionalOffset = peOffset + sizeof fileHeader;

        uint8_t magicBytes[2];
        if (optionalSize < 2 || !file_.read(optionalOffset, magicBytes, 2)) {
            return false;
        }
        const uint16_t magic = le16(magicBytes);
        uint32_t countOffset = 0; // NumberOfRvaAndSizes within the optional header
        if (magic == kMagicPe32) {
            countOffset = 92;
        } else if (magic == kMagicPe32Plus) {
            countOffset = 108;
        } else {
            return false;
        }
        resourceRva = 0;
        const uint32_t directoriesOffset = countOffset + 4;
        const uint32_t entryOffset = directoriesOffset + kResourceDirectoryIndex * 8;
        uint8_t count[4];
        if (countOffset + 4 <= optionalSize && file_.read(optionalOffset + countOffset, count, 4) &&
            le32(count) > kResourceDirectoryIndex && entryOffset + 8 <= optionalSize) {
            uint8_t entry[8];
            if (!file_.read(optionalOffset + entryOffset, entry, sizeof entry)) {
                return false;
            }
            resourceRva = le32(entry); // the size that follows is not needed
        }

        const uint64_t tableOffset = optionalOffset + optionalSize;
        const uint64_t tableSize = static_cast<uint64_t>(sectionCount) * kSectionHeaderSize;
        if (!file_.contains(tableOffset, tableSize)) {
            return false;
        }
        std::vector<uint8_t> table(static_cast<size_t>(tableSize));
        if (!table.empty() && !file_.read(tableOffset, table.data(), table.size())) {
            return false;
        }
        sections_.reserve(sectionCount);
        for (uint32_t i = 0; i < sectionCount; ++i) {
            const uint8_t* s = table.data() + i * kSectionHeaderSize;
            sections_.push_back(Section{le32(s + 12), le32(s + 16), le32(s + 20)});
        }
        return true;
    }

    // The file offset of [rva, rva + length) when the whole range lies in the raw data of one
    // section and inside the file.
    bool map(uint32_t rva, uint64_t length, uint64_t& offset) const {
        for (const Section& s : sections_) {
            if (rva < s.virtualAddress) {
                continue;
            }
            const uint64_t delta = static_cast<uint64_t>(rva) - s.virtualAddress;
            if (delta >= s.rawSize || length > s.rawSize - delta) {
                continue;
            }
            const uint64_t candidate = static_cast<uint64_t>(s.rawPointer) + delta;
            if (file_.contains(candidate, length)) {
                offset = candidate;
                return true;
            }
        }
        return false;
    }

    // Reads `length` bytes at a relative virtual address.
    bool readRva(uint32_t rva, void* buffer, size_t length) const {
        uint64_t offset = 0;
        return map(rva, length, offset) && file_.read(offset, buffer, length);
    }

private:
    const FileReader& file_;
    std::vector<Section> sections_;
};

// One entry of a resource directory.
struct ResourceEntry {
    uint32_t name;
    uint32_t offset;
};

// Reads the entries of the resource directory at `directoryOffset` (relative to the start of
// the resource data). At most 65535 + 65535 entries exist; they are read in one go.
bool readDirectory(const PeImage& image, uint32_t resourceRva, uint32_t directoryOffset,
                   std::vector<ResourceEntry>& entries) {
    const uint64_t rva = static_cast<uint64_t>(resourceRva) + directoryOffset;
    if (rva > UINT32_MAX) {
        return false;
    }
    uint8_t header[kResourceDirectorySize];
    if (!image.readRva(static_cast<uint32_t>(rva), header, sizeof header)) {
        return false;
    }
    const uint32_t count = static_cast<uint32_t>(le16(header + 12)) + le16(header + 14);
    const uint64_t entriesRva = rva + kResourceDirectorySize;
    if (count == 0 || entriesRva > UINT32_MAX) {
        entries.clear();
        return count == 0;
    }
    std::vector<uint8_t> raw(static_cast<size_t>(count) * kResourceEntrySize);
    if (!image.readRva(static_cast<uint32_t>(entriesRva), raw.data(), raw.size())) {
        return false;
    }
    entries.resize(count);
    for (uint32_t i = 0; i < count; ++i) {
        entries[i].name = le32(raw.data() + i * kResourceEntrySize);
        entries[i].offset = le32(raw.data() + i * kResourceEntrySize + 4);
    }
    return true;
}

// The VS_FIXEDFILEINFO of a VS_VERSIONINFO block, when it is there with its signature: after
// wLength, wValueLength, wType and the NUL-terminated UTF-16 key (normally "VS_VERSION_INFO"),
// padded to 32 bits, when wValueLength is at least 52 and the first word is the signature.
std::optional<FixedFileInfo> readFixedInfo(const std::vector<uint8_t>& block) {
    if (block.size() < 6) {
        return std::nullopt;
    }
    const uint16_t wLength = le16(block.data());
    const uint16_t wValueLength = le16(block.data() + 2);
    // The block ends at wLength or at the end of the resource data, whichever comes first.
    const size_t limit = wLength < block.size() ? wLength : block.size();
    if (limit < 6 || wValueLength < kFixedInfoSize) {
        return std::nullopt;
    }
    size_t pos = 6;
    for (;;) {
        if (pos + 2 > limit) {
            return std::nullopt; // the key has no terminating NUL inside the block
        }
        const uint16_t unit = le16(block.data() + pos);
        pos += 2;
        if (unit == 0) {
            break;
        }
    }
    pos = (pos + 3) & ~static_cast<size_t>(3);
    if (pos > limit || limit - pos < kFixedInfoSize) {
        return std::nullopt;
    }
    const uint8_t* v = block.data() + pos;
    if (le32(v) != kFixedSignature) {
        return std::nullopt;
    }
    FixedFileInfo info;
    info.signature = le32(v);
    info.structVersion = le32(v + 4);
    info.fileVersionMS = le32(v + 8);
    info.fileVersionLS = le32(v + 12);
    info.productVersionMS = le32(v + 16);
    info.productVersionLS = le32(v + 20);
    return info;
}

VersionResource readFromFile(const FileReader& file) {
    VersionResource result;
    PeImage image(file);
    uint32_t resourceRva = 0;
    if (!image.readHeaders(resourceRva)) {
        setLastError(kErrorBadFormat);
        return result;
    }
    if (resourceRva == 0) {
        setLastError(kErrorResourceTypeNotFound);
        return result;
    }

    // Level 1: the type RT_VERSION, an id entry that leads to a subdirectory.
    std::vector<ResourceEntry> entries;
    if (!readDirectory(image, resourceRva, 0, entries)) {
        setLastError(kErrorResourceTypeNotFound);
        return result;
    }
    const ResourceEntry* type = nullptr;
    for (const ResourceEntry& e : entries) {
        if ((e.name & kNameFlag) == 0 && e.name == kRtVersion) {
            type = &e;
            break;
        }
    }
    if (type == nullptr || (type->offset & kSubdirectoryFlag) == 0) {
        setLastError(kErrorResourceTypeNotFound);
        return result;
    }
    // Level 2: the first name or id, which must lead to a subdirectory.
    if (!readDirectory(image, resourceRva, type->offset & ~kSubdirectoryFlag, entries) ||
        entries.empty() || (entries.front().offset & kSubdirectoryFlag) == 0) {
        setLastError(kErrorResourceDataNotFound);
        return result;
    }
    // Level 3: the first language, which must be a data entry.
    if (!readDirectory(image, resourceRva, entries.front().offset & ~kSubdirectoryFlag, entries) ||
        entries.empty() || (entries.front().offset & kSubdirectoryFlag) != 0) {
        setLastError(kErrorResourceDataNotFound);
        return result;
    }
    const uint64_t dataEntryRva = static_cast<uint64_t>(resourceRva) + entries.front().offset;
    uint8_t dataEntry[kResourceDataEntrySize];
    if (dataEntryRva > UINT32_MAX ||
        !image.readRva(static_cast<uint32_t>(dataEntryRva), dataEntry, sizeof dataEntry)) {
        setLastError(kErrorResourceDataNotFound);
        return result;
    }
    const uint32_t dataRva = le32(dataEntry);
    const uint32_t dataSize = le32(dataEntry + 4);
    uint64_t dataOffset = 0;
    if (dataSize == 0 || !image.map(dataRva, dataSize, dataOffset)) {
        setLastError(kErrorResourceDataNotFound);
        return result;
    }
    // The whole resource lies inside the file: it is readable. Only its start is needed
    // (wLength is 16 bits wide, so nothing of the root block lies beyond 64 KiB).
    std::vector<uint8_t> block(dataSize < kMaxBlockRead ? dataSize : kMaxBlockRead);
    if (!file.read(dataOffset, block.data(), block.size())) {
        setLastError(kErrorResourceDataNotFound);
        return result;
    }
    result.found = true;
    result.fixed = readFixedInfo(block);
    return result;
}

} // namespace

VersionResource readVersionResource(const std::u16string& path) {
    VersionResource result;
    if (path.empty() || path.find(u'\0') != std::u16string::npos) {
        setLastError(kErrorFileNotFound);
        return result;
    }
    FileReader file(utf16ToUtf8(path));
    if (!file.isOpen()) {
        setLastError(file.error() == EACCES || file.error() == EPERM ? kErrorAccessDenied
                                                                     : kErrorFileNotFound);
        return result;
    }
    return readFromFile(file);
}

} // namespace Mod::Platform
