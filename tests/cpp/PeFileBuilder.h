// Builds small Portable Executable files in memory for the tests of the version-resource reader:
// PE32 and PE32+ images with or without a resource directory, with or without RT_VERSION, with
// or without the fixed record (VS_FIXEDFILEINFO), plus the offsets of their fields so that a
// test can damage one on purpose. Header-only; nothing here is part of the add-on.
//
// Layout of a built file (FileAlignment 0x200, SectionAlignment 0x1000):
//   0x000 DOS header ("MZ", e_lfanew = 0x80)
//   0x080 "PE\0\0", file header, optional header (224 bytes PE32, 240 bytes PE32+), section
//         table (.text, and .rsrc when there are resources)
//   0x200 .text (RVA 0x1000), 0x200 bytes
//   0x400 .rsrc (RVA 0x2000): root directory, per type a name directory and a language
//         directory, the data entries, the name strings, then the data of each resource.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace PeTest {

struct PeOptions {
    bool pe32Plus = false;
    bool withResources = true; // a resource directory (and the .rsrc section) at all
    bool withVersion = true;   // an RT_VERSION resource in it
    bool withFixed = true;     // the VS_FIXEDFILEINFO record in the version block
    bool otherTypes = true;    // a named type and RT_ICON before RT_VERSION, RT_MANIFEST after
    bool withChildren = true;  // a VarFileInfo child after the fixed record
    uint32_t signature = 0xFEEF04BDu;
    uint16_t fileVersion[4] = {5, 4, 3, 2};    // major, minor, build, revision
    uint16_t productVersion[4] = {6, 1, 0, 0}; // major, minor, build, revision
    std::u16string versionKey = u"VS_VERSION_INFO";
};

// File offsets of the fields of a built file (0 when the file has no such field).
struct PeLayout {
    size_t peOffset = 0; // "PE\0\0"
    size_t sectionCountOffset = 0;
    size_t optionalSizeOffset = 0;
    size_t optionalOffset = 0;    // the magic
    size_t rvaCountOffset = 0;    // NumberOfRvaAndSizes
    size_t resourceDirOffset = 0; // data directory entry 2: RVA, then size
    size_t sectionTableOffset = 0;
    size_t rsrcSectionOffset = 0; // the section header of .rsrc
    size_t rsrcOffset = 0;        // the raw data of .rsrc
    uint32_t rsrcRva = 0;
    size_t versionDataEntryOffset = 0; // IMAGE_RESOURCE_DATA_ENTRY of RT_VERSION
    size_t versionBlockOffset = 0;     // VS_VERSIONINFO
    size_t versionBlockSize = 0;
    size_t fixedOffset = 0; // VS_FIXEDFILEINFO
    size_t fileSize = 0;
};

namespace detail {

inline void put16(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    if (b.size() < at + 2) {
        b.resize(at + 2);
    }
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
}

inline void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    put16(b, at, v & 0xFFFF);
    put16(b, at + 2, v >> 16);
}

inline void put64(std::vector<uint8_t>& b, size_t at, uint64_t v) {
    put32(b, at, static_cast<uint32_t>(v));
    put32(b, at + 4, static_cast<uint32_t>(v >> 32));
}

inline void align(std::vector<uint8_t>& b, size_t to) {
    while (b.size() % to != 0) {
        b.push_back(0);
    }
}

inline void appendKey(std::vector<uint8_t>& b, const std::u16string& key) {
    for (char16_t c : key) {
        b.push_back(static_cast<uint8_t>(c));
        b.push_back(static_cast<uint8_t>(c >> 8));
    }
    b.push_back(0);
    b.push_back(0);
}

// One version block: wLength, wValueLength, wType, key, padding, value, padding, children.
inline std::vector<uint8_t> versionBlock(const std::u16string& key, uint16_t valueLength,
                                         uint16_t type, const std::vector<uint8_t>& value,
                                         const std::vector<std::vector<uint8_t>>& children) {
    std::vector<uint8_t> b(6, 0);
    appendKey(b, key);
    align(b, 4);
    b.insert(b.end(), value.begin(), value.end());
    for (const auto& child : children) {
        align(b, 4);
        b.insert(b.end(), child.begin(), child.end());
    }
    put16(b, 0, static_cast<uint32_t>(b.size()));
    put16(b, 2, valueLength);
    put16(b, 4, type);
    return b;
}

} // namespace detail

// The VS_VERSIONINFO block of the options, and the offset of its fixed record (0 when none).
inline std::vector<uint8_t> buildVersionBlock(const PeOptions& o, size_t* fixedOffset = nullptr) {
    using namespace detail;
    std::vector<uint8_t> fixed;
    if (o.withFixed) {
        fixed.resize(52);
        put32(fixed, 0, o.signature);
        put32(fixed, 4, 0x00010000);
        put32(fixed, 8, static_cast<uint32_t>(o.fileVersion[0]) << 16 | o.fileVersion[1]);
        put32(fixed, 12, static_cast<uint32_t>(o.fileVersion[2]) << 16 | o.fileVersion[3]);
        put32(fixed, 16, static_cast<uint32_t>(o.productVersion[0]) << 16 | o.productVersion[1]);
        put32(fixed, 20, static_cast<uint32_t>(o.productVersion[2]) << 16 | o.productVersion[3]);
        put32(fixed, 24, 0x3F);    // dwFileFlagsMask
        put32(fixed, 32, 0x40004); // dwFileOS: VOS_NT_WINDOWS32
        put32(fixed, 36, 2);       // dwFileType: VFT_DLL
    }
    std::vector<std::vector<uint8_t>> children;
    if (o.withChildren) {
        std::vector<uint8_t> translation;
        put16(translation, 0, 0x0409);
        put16(translation, 2, 1200);
        auto var = versionBlock(u"Translation", 4, 0, translation, {});
        children.push_back(versionBlock(u"VarFileInfo", 0, 1, {}, {var}));
    }
    auto block =
        versionBlock(o.versionKey, static_cast<uint16_t>(fixed.size()), 0, fixed, children);
    if (fixedOffset != nullptr) {
        size_t keyEnd = 6 + 2 * (o.versionKey.size() + 1);
        *fixedOffset = o.withFixed ? (keyEnd + 3) / 4 * 4 : 0;
    }
    return block;
}

// A whole PE file of the options; `layout` receives the offsets of its fields.
inline std::vector<uint8_t> buildPe(const PeOptions& o, PeLayout* layout = nullptr) {
    using namespace detail;
    PeLayout l;
    std::vector<uint8_t> f(0x200, 0);
    f[0] = 'M';
    f[1] = 'Z';
    put32(f, 0x3C, 0x80);
    l.peOffset = 0x80;
    f[0x80] = 'P';
    f[0x81] = 'E';
    const size_t fileHeader = 0x84;
    const uint16_t optionalSize = o.pe32Plus ? 240 : 224;
    const uint16_t sectionCount = o.withResources ? 2 : 1;
    put16(f, fileHeader + 0, o.pe32Plus ? 0x8664 : 0x014C);
    put16(f, fileHeader + 2, sectionCount);
    put32(f, fileHeader + 4, 0x5F000000); // TimeDateStamp
    put16(f, fileHeader + 16, optionalSize);
    put16(f, fileHeader + 18, o.pe32Plus ? 0x2022 : 0x2102); // a DLL
    l.sectionCountOffset = fileHeader + 2;
    l.optionalSizeOffset = fileHeader + 16;

    const size_t opt = fileHeader + 20;
    l.optionalOffset = opt;
    put16(f, opt + 0, o.pe32Plus ? 0x20B : 0x10B);
    f[opt + 2] = 14;            // linker version
    put32(f, opt + 4, 0x200);   // SizeOfCode
    put32(f, opt + 20, 0x1000); // BaseOfCode
    if (o.pe32Plus) {
        put64(f, opt + 24, 0x180000000ull); // ImageBase
    } else {
        put32(f, opt + 24, 0x2000);     // BaseOfData
        put32(f, opt + 28, 0x10000000); // ImageBase
    }
    put32(f, opt + 32, 0x1000); // SectionAlignment
    put32(f, opt + 36, 0x200);  // FileAlignment
    put16(f, opt + 40, 6);      // MajorOperatingSystemVersion
    put16(f, opt + 48, 6);      // MajorSubsystemVersion
    put32(f, opt + 60, 0x200);  // SizeOfHeaders
    put16(f, opt + 68, 2);      // Subsystem: Windows GUI
    const size_t rvaCount = opt + (o.pe32Plus ? 108 : 92);
    put32(f, rvaCount, 16);
    l.rvaCountOffset = rvaCount;
    const size_t directories = rvaCount + 4;
    l.resourceDirOffset = directories + 2 * 8;

    const size_t table = opt + optionalSize;
    l.sectionTableOffset = table;
    auto section = [&](size_t at, const char* name, uint32_t virtualSize, uint32_t rva,
                       uint32_t rawSize, uint32_t rawPointer, uint32_t characteristics) {
        for (size_t i = 0; i < 8 && name[i] != '\0'; ++i) {
            f[at + i] = static_cast<uint8_t>(name[i]);
        }
        put32(f, at + 8, virtualSize);
        put32(f, at + 12, rva);
        put32(f, at + 16, rawSize);
        put32(f, at + 20, rawPointer);
        put32(f, at + 36, characteristics);
    };
    section(table, ".text", 0x10, 0x1000, 0x200, 0x200, 0x60000020);
    f.resize(0x400, 0xCC);
    f[0x200] = 0xC3; // ret

    uint32_t imageSize = 0x2000;
    if (o.withResources) {
        const uint32_t rsrcRva = 0x2000;
        struct Type {
            bool named;
            std::u16string name;
            uint32_t id;
            std::vector<uint8_t> data;
        };
        std::vector<Type> types;
        size_t fixedInBlock = 0;
        std::vector<uint8_t> version = buildVersionBlock(o, &fixedInBlock);
        if (o.otherTypes) {
            types.push_back({true, u"MYTYPE", 0, {1, 2, 3, 4}});
            types.push_back({false, u"", 3, std::vector<uint8_t>(40, 0x11)}); // RT_ICON
        }
        if (o.withVersion) {
            types.push_back({false, u"", 16, version});
        }
        if (o.otherTypes) {
            const char manifest[] = "<assembly/>";
            types.push_back({false, u"", 24, std::vector<uint8_t>(manifest, manifest + 11)});
        }
        uint32_t named = 0;
        for (const Type& t : types) {
            named += t.named ? 1 : 0;
        }
        // Offsets inside the resource data.
        const size_t n = types.size();
        const size_t rootSize = 16 + 8 * n;
        const size_t level2 = rootSize;        // n directories of 24 bytes
        const size_t level3 = level2 + 24 * n; // n directories of 24 bytes
        const size_t dataEntries = level3 + 24 * n;
        size_t strings = dataEntries + 16 * n;
        std::vector<uint8_t> r(strings, 0);
        put16(r, 12, named);
        put16(r, 14, static_cast<uint32_t>(n - named));
        std::vector<size_t> dataAt(n);
        for (size_t i = 0; i < n; ++i) {
            uint32_t nameField = types[i].id;
            if (types[i].named) {
                nameField = 0x80000000u | static_cast<uint32_t>(r.size());
                put16(r, r.size(), static_cast<uint32_t>(types[i].name.size()));
                for (char16_t c : types[i].name) {
                    put16(r, r.size(), c);
                }
            }
            put32(r, 16 + 8 * i, nameField);
            put32(r, 16 + 8 * i + 4, 0x80000000u | static_cast<uint32_t>(level2 + 24 * i));
            // Name directory: one id entry (1) leading to the language directory.
            put16(r, level2 + 24 * i + 14, 1);
            put32(r, level2 + 24 * i + 16, 1);
            put32(r, level2 + 24 * i + 20, 0x80000000u | static_cast<uint32_t>(level3 + 24 * i));
            // Language directory: one id entry (0x409) leading to the data entry.
            put16(r, level3 + 24 * i + 14, 1);
            put32(r, level3 + 24 * i + 16, 0x409);
            put32(r, level3 + 24 * i + 20, static_cast<uint32_t>(dataEntries + 16 * i));
        }
        for (size_t i = 0; i < n; ++i) {
            align(r, 8);
            dataAt[i] = r.size();
            r.insert(r.end(), types[i].data.begin(), types[i].data.end());
            put32(r, dataEntries + 16 * i, rsrcRva + static_cast<uint32_t>(dataAt[i]));
            put32(r, dataEntries + 16 * i + 4, static_cast<uint32_t>(types[i].data.size()));
            put32(r, dataEntries + 16 * i + 8, 1200); // CodePage
            if (types[i].id == 16 && !types[i].named) {
                l.versionDataEntryOffset = 0x400 + dataEntries + 16 * i;
                l.versionBlockOffset = 0x400 + dataAt[i];
                l.versionBlockSize = types[i].data.size();
                l.fixedOffset = o.withFixed ? l.versionBlockOffset + fixedInBlock : 0;
            }
        }
        const uint32_t rsrcSize = static_cast<uint32_t>(r.size());
        const uint32_t rawSize = (rsrcSize + 0x1FF) / 0x200 * 0x200;
        section(table + 40, ".rsrc", rsrcSize, rsrcRva, rawSize, 0x400, 0x40000040);
        l.rsrcSectionOffset = table + 40;
        l.rsrcOffset = 0x400;
        l.rsrcRva = rsrcRva;
        put32(f, l.resourceDirOffset, rsrcRva);
        put32(f, l.resourceDirOffset + 4, rsrcSize);
        f.insert(f.end(), r.begin(), r.end());
        f.resize(0x400 + rawSize, 0);
        imageSize = rsrcRva + (rsrcSize + 0xFFF) / 0x1000 * 0x1000;
    }
    put32(f, opt + 56, imageSize); // SizeOfImage
    l.fileSize = f.size();
    if (layout != nullptr) {
        *layout = l;
    }
    return f;
}

// Writes the bytes to a file; false when that fails.
inline bool writeBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return false;
    }
    bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && ok;
}

// Little-endian field writers for tests that damage a built file.
inline void set16(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
    detail::put16(bytes, at, value);
}
inline void set32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
    detail::put32(bytes, at, value);
}

} // namespace PeTest
