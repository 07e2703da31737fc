// What a command handler answers: the licence manager's code and text, and the records.
#pragma once
#include <cstdint>
#include <string>

#include "AnswerWriter.h"

namespace KezronSim {

// The ERRORCODE values of the stand-in's answers (README.md lists them).
namespace ResultCode {
// Ok is the code a new Answer starts with; the failure helpers below put another one in its place.
constexpr int32_t Ok = 0;
constexpr int32_t UnknownCommand = 1;
constexpr int32_t BadDocument = 2;
constexpr int32_t BadRequest = 3;
constexpr int32_t BadFilter = 4;
constexpr int32_t UnknownContainer = 10;
constexpr int32_t UnknownLicence = 11;
constexpr int32_t NoMatch = 12;
constexpr int32_t AlreadyExists = 13;
constexpr int32_t FolderNotEmpty = 14;
constexpr int32_t NotAFolder = 15;
constexpr int32_t PathMismatch = 16;
constexpr int32_t NotInHistory = 17;
constexpr int32_t UnknownComputer = 20;
constexpr int32_t DataFile = 90;
constexpr int32_t Internal = 99;
} // namespace ResultCode

// A default-constructed Answer is already a success with code 0, the text "OK" and no records, so
// a handler that succeeds sets only what differs.
struct Answer {
    int32_t code = ResultCode::Ok;
    std::u16string text = u"OK";
    AnswerWriter body;
};

// The body stays empty, so a failure carries no records.
inline Answer failure(int32_t code, std::u16string text) {
    Answer answer;
    answer.code = code;
    answer.text = std::move(text);
    return answer;
}

// The argument is a noun phrase with its article, as it lands in mid-sentence: u"a reporting
// element" gives "The command lacks a reporting element."
inline Answer badRequest(const std::u16string& what) {
    return failure(ResultCode::BadRequest, u"The command lacks " + what + u".");
}

inline Answer unknownContainer(const std::u16string& guid) {
    return failure(ResultCode::UnknownContainer, u"There is no container " + guid + u".");
}

inline Answer unknownComputer(const std::u16string& name) {
    return failure(ResultCode::UnknownComputer,
                   u"The computer '" + name + u"' is not known to the licence manager.");
}

} // namespace KezronSim
