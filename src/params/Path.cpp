// The folder path record: trailing separator, Windows absolute-path test, separators, and
// the command fragment.
#include "params/Path.h"

#include "FormatWString.h"
#include "Validators.h"
#include "xml/Transcode.h"

namespace Mod::Params {

// Normalises a folder path once, in fromText, and keeps the result with its kind. The kind selects
// the property name and the attribute that toXml writes, while `absolute` records the outcome of
// the path test. The record does not change afterwards, so flag and text stay in agreement.
struct PathData {
    PathKind kind;
    std::u16string path;
    bool absolute = false;
};

namespace {

bool isSeparator(char16_t c) {
    return c == u'/' || c == u'\\';
}

// Windows path grammar: a root name (\\server, or the text up to its first colon) followed
// by a root directory (a separator).
bool isAbsolutePath(const std::u16string& text) {
    size_t rootNameEnd = 0;
    // A third separator rules out a server name, so such a text falls to the colon test.
    if (text.size() > 2 && isSeparator(text[0]) && isSeparator(text[1]) && !isSeparator(text[2])) {
        // Stands when no separator follows the server name; \\srv alone is then not absolute,
        // because nothing is left for the root directory.
        rootNameEnd = text.size();
        for (size_t i = 3; i < text.size(); ++i) {
            if (isSeparator(text[i])) {
                rootNameEnd = i;
                break;
            }
        }
    } else {
        size_t colon = text.find(u':');
        if (colon == std::u16string::npos)
            return false;
        rootNameEnd = colon + 1;
    }
    // The size test guards the index. C:\x has its root name end at 2, where a separator stands,
    // so it is absolute; C:x has x there and is not.
    return rootNameEnd > 0 && rootNameEnd < text.size() && isSeparator(text[rootNameEnd]);
}

} // namespace

Path::Path(std::unique_ptr<PathData> data) : data_(std::move(data)) {}
Path::Path(Path&&) noexcept = default;
Path& Path::operator=(Path&&) noexcept = default;
Path::~Path() = default;

const char* Path::propertyOf(PathKind kind) {
    switch (kind) {
    case PathKind::OldPath:
        return "oldpath";
    case PathKind::NewPath:
        return "newpath";
    default:
        return "path";
    }
}

Path Path::fromText(const std::u16string& text, PathKind kind) {
    auto data = std::make_unique<PathData>(PathData{kind, text, false});
    std::u16string& path = data->path;
    // Removes one separator only, so a// becomes a/. The absolute test below sees the shortened
    // text.
    if (!path.empty() && isSeparator(path.back()))
        path.pop_back();
    data->absolute = isAbsolutePath(path);
    // Only absolute paths get backslashes: C:/a/b/ becomes C:\a\b, while a/b keeps its slash.
    if (data->absolute) {
        for (char16_t& c : path) {
            if (c == u'/')
                c = u'\\';
        }
    }
    return Path(std::move(data));
}

std::u16string Path::toXml() const {
    const char16_t* format = nullptr;
    switch (data_->kind) {
    case PathKind::OldPath:
        format = u" old_name=\"%s\"";
        break;
    case PathKind::NewPath:
        format = u" new_name=\"%s\"";
        break;
    default:
        format = u" name=\"%s\"";
        break;
    }
    return formatWString(format, Mod::Xml::Transcode().escapeAttribute(data_->path));
}

bool Path::isAbsolute() const {
    return data_->absolute;
}
bool Path::fitsXml() const {
    return Mod::isXmlText(data_->path);
}
const std::u16string& Path::path() const {
    return data_->path;
}
PathKind Path::kind() const {
    return data_->kind;
}

} // namespace Mod::Params
