// The file-system path of a licence-key folder and its command fragment.
#pragma once
#include "types/JsForward.h"
#include <cstdint>
#include <memory>
#include <string>

namespace Mod::Params {

// Which property is read and which attribute is written; any other value acts as Path.
enum class PathKind : uint32_t {
    OldPath = 0, // container.oldpath -> ` old_name="..."`
    NewPath = 1, // container.newpath -> ` new_name="..."`
    Path = 2,    // container.path -> ` name="..."`
};

struct PathData;

// A move-only handle owning one record, built complete and never changed. A moved-from
// handle owns nothing and must not be read.
class Path {
public:
    // The property of parameter.container that a kind reads.
    static const char* propertyOf(PathKind kind);

    // Reads the path of the kind from the parameter object (JavaScript thread only); a
    // missing or mistyped property gives the empty path.
    static Path fromJs(v8::Local<v8::Value> parameter, PathKind kind);
    // The record of a path text: one trailing slash or backslash removed; an absolute path
    // (a drive or network root followed by a separator) gets backslashes throughout.
    static Path fromText(const std::u16string& text, PathKind kind);

    Path(Path&&) noexcept;
    Path& operator=(Path&&) noexcept;
    Path(const Path&) = delete;
    Path& operator=(const Path&) = delete;
    ~Path();

    // The attribute of the kind with the path escaped for an XML attribute value; it begins
    // with a blank.
    std::u16string toXml() const;
    bool isAbsolute() const;
    // True when an XML document can carry every character of the path.
    bool fitsXml() const;
    const std::u16string& path() const;
    PathKind kind() const;

private:
    explicit Path(std::unique_ptr<PathData> data);
    std::unique_ptr<PathData> data_;
};

} // namespace Mod::Params
