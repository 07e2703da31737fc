// The small licence manager behind KezExec.
#include "Simulator.h"

#include <cstdlib>
#include <exception>

#include "AnswerWriter.h"
#include "BuiltInData.h"
#include "CommandName.h"
#include "CommandTable.h"
#include "DataFile.h"
#include "DomRead.h"
#include "FileRead.h"
#include "TextConvert.h"
#include "XmlDocument.h"

namespace KezronSim {

namespace {

#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
constexpr const char16_t* kNativeUtf16 = u"UTF-16BE";
#else
constexpr const char16_t* kNativeUtf16 = u"UTF-16LE";
#endif

// Root name of the answer to a document whose first element has no usable name.
constexpr std::u16string_view kFallbackCommand = u"kezron";

} // namespace

Simulator& Simulator::instance() {
    static Simulator simulator;
    return simulator;
}

SimState* Simulator::state() {
    if (!loaded_) {
        loaded_ = true;
        const char* path = std::getenv("KEZRON_SIM_DATA");
        std::optional<std::string> bytes;
        std::u16string source = u"the built-in data";
        if (path != nullptr && *path != '\0') {
            source = u"the data file " + fromUtf8(path);
            bytes = readWholeFile(path);
        } else {
            bytes = std::string(kBuiltInData);
        }
        if (!bytes) {
            loadError_ = u"The licence manager cannot read " + source + u".";
            return nullptr;
        }
        LoadedState loaded = loadState(*bytes);
        if (!loaded.state) {
            loadError_ = u"The licence manager cannot use " + source + u": " + loaded.error;
            return nullptr;
        }
        const char* bulk = std::getenv("KEZRON_SIM_BULK_KEYS");
        if (bulk != nullptr && *bulk != '\0') {
            std::u16string problem = addBulkKeys(*loaded.state, fromUtf8(bulk));
            if (!problem.empty()) {
                loadError_ = u"The licence manager cannot use KEZRON_SIM_BULK_KEYS: " + problem;
                return nullptr;
            }
        }
        state_ = std::move(loaded.state);
    }
    return state_ ? &*state_ : nullptr;
}

std::u16string Simulator::answer(uint32_t session, std::u16string_view document) {
    std::u16string command = commandNameOf(document);
    if (!isXmlName(command))
        command = kFallbackCommand;
    XmlDocument parsed(document.data(), document.size() * sizeof(char16_t), kNativeUtf16);
    if (parsed.root() == nullptr)
        return composeAnswer(command, ResultCode::BadDocument,
                             u"The command document is not well-formed: " + parsed.error(), {});
    command = nameOf(parsed.root());
    Handler handler = findHandler(command);
    if (handler == nullptr)
        return composeAnswer(command, ResultCode::UnknownCommand,
                             u"The licence manager does not know the command '" + command + u"'.",
                             {});
    Answer result;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        SimState* current = state();
        if (current == nullptr)
            return composeAnswer(command, ResultCode::DataFile, loadError_, {});
        try {
            result = handler(Request{parsed.root(), *current, session});
        } catch (const std::exception& e) {
            // Only resource failures (memory) throw here; the state is left as it was then.
            result = failure(ResultCode::Internal,
                             u"The licence manager could not carry out the command: " +
                                 fromUtf8(e.what()));
        }
    }
    return composeAnswer(command, result.code, result.text, result.body.body());
}

} // namespace KezronSim
