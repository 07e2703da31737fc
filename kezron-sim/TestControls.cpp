// The answers folder of KEZRON_SIM_ANSWERS, read on every call.
#include "TestControls.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "FileRead.h"
#include "TextConvert.h"

namespace KezronSim {

namespace {

// A delay beyond this (about 24 days) is cut to it; longer waits are no test.
constexpr int64_t kLongestDelayMs = 0x7FFFFFFF;

// A file changed within this time of its reading may change again unseen: file times are
// only as fine as the clock's tick, so a same-sized rewrite in that tick keeps them.
constexpr int64_t kSettledNs = 1'000'000'000;
// Piece size for converting an answer file.
constexpr size_t kPieceBytes = 1 << 20;

std::optional<std::string> controlPath(std::u16string_view command, const char* suffix) {
    const char* folder = std::getenv("KEZRON_SIM_ANSWERS");
    if (folder == nullptr || *folder == '\0' || command.empty())
        return std::nullopt;
    std::string name = toUtf8(command);
    if (name.find('/') != std::string::npos || name == "." || name == "..")
        return std::nullopt;
    return std::string(folder) + "/" + name + suffix;
}

std::optional<std::string> controlFile(std::u16string_view command, const char* suffix) {
    auto path = controlPath(command, suffix);
    if (!path)
        return std::nullopt;
    return readWholeFile(*path);
}

int64_t nanoseconds(const timespec& t) {
    return static_cast<int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

// What identifies one content of a file: any write changes the change time (which no one can
// set back), and a replacement changes the inode.
struct FileStamp {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    int64_t modified = 0;
    int64_t changed = 0;
    bool operator==(const FileStamp& o) const {
        return device == o.device && inode == o.inode && size == o.size && modified == o.modified &&
               changed == o.changed;
    }
};

std::optional<FileStamp> stampOf(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    return FileStamp{info.st_dev, info.st_ino, info.st_size, nanoseconds(info.st_mtim),
                     nanoseconds(info.st_ctim)};
}

int64_t nowNs() {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return nanoseconds(now);
}

// The file's UTF-8 text converted to UTF-16 piece by piece, so that its bytes are never held
// whole beside the converted text.
std::optional<std::u16string> readUtf8File(const std::string& path, off_t size) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"),
                                                         &std::fclose);
    if (!file)
        return std::nullopt;
    std::u16string text;
    text.reserve(static_cast<size_t>(size));
    std::vector<char> piece(kPieceBytes);
    size_t kept = 0; // bytes of a sequence that goes on in the next piece
    for (;;) {
        const size_t got = std::fread(piece.data() + kept, 1, piece.size() - kept, file.get());
        if (got == 0 && std::ferror(file.get()))
            return std::nullopt;
        const size_t have = kept + got;
        const bool final = got == 0;
        const size_t used = appendFromUtf8(std::string_view(piece.data(), have), text, final);
        if (final)
            break;
        kept = have - used;
        std::copy(piece.begin() + static_cast<std::ptrdiff_t>(used),
                  piece.begin() + static_cast<std::ptrdiff_t>(have), piece.begin());
    }
    return text;
}

// Answer files, converted once and kept while the file stays as it was. An answer read while
// its file had only just changed is read again at its next use.
class AnswerFiles {
public:
    std::shared_ptr<const std::u16string> answer(const std::string& path) {
        const auto stamp = stampOf(path);
        std::lock_guard<std::mutex> lock(mutex_);
        if (!stamp) {
            files_.erase(path);
            return nullptr;
        }
        const auto found = files_.find(path);
        if (found != files_.end() && found->second.settled && found->second.stamp == *stamp)
            return found->second.text;
        // The old text goes first: it and the new one are not held at the same time.
        if (found != files_.end())
            files_.erase(found);
        const int64_t readAt = nowNs();
        auto text = readUtf8File(path, stamp->size);
        if (!text)
            return nullptr;
        auto shared = std::make_shared<const std::u16string>(std::move(*text));
        const auto after = stampOf(path);
        const bool settled = after && *after == *stamp && readAt - stamp->changed >= kSettledNs;
        files_[path] = Entry{*stamp, settled, shared};
        return shared;
    }

private:
    struct Entry {
        FileStamp stamp;
        bool settled;
        std::shared_ptr<const std::u16string> text;
    };
    std::mutex mutex_;
    std::unordered_map<std::string, Entry> files_;
};

AnswerFiles& answerFiles() {
    static AnswerFiles files;
    return files;
}

// The file's number, blanks around it ignored; nothing when it holds none.
std::optional<int64_t> numberIn(const std::string& bytes) {
    size_t first = bytes.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return std::nullopt;
    size_t last = bytes.find_last_not_of(" \t\r\n");
    return parseInteger(fromUtf8(bytes.substr(first, last - first + 1)));
}

} // namespace

CommandControls controlsFor(std::u16string_view command) {
    CommandControls controls;
    if (auto delay = controlFile(command, ".delay")) {
        if (auto ms = numberIn(*delay); ms && *ms > 0)
            controls.delay = std::chrono::milliseconds(std::min(*ms, kLongestDelayMs));
    }
    if (auto status = controlFile(command, ".status")) {
        // A status of 0 would leave the answer unset while reporting success: no override.
        if (auto value = numberIn(*status); value && *value != 0)
            controls.status = static_cast<uint32_t>(*value);
    }
    if (auto path = controlPath(command, ".xml"))
        controls.answer = answerFiles().answer(*path);
    return controls;
}

std::optional<uint32_t> sessionInitStatus() {
    if (auto status = controlFile(u"KezSessionInit", ".status")) {
        if (auto value = numberIn(*status))
            return static_cast<uint32_t>(*value);
    }
    return std::nullopt;
}

} // namespace KezronSim
