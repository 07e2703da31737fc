// The floor under getLicenses: Xerces-C alone parses the answer with an empty handler, its
// parser set up as the module sets up its own (src/xml/SaxParse.cpp). Reads the answer file
// (UTF-8) once and converts it to UTF-16, as the module receives it from the stand-in, then
// prints "ready <UTF-16 length>". For each line read on standard input it makes a parser,
// parses the text once, as the module does for each answer, and prints the time of that in
// milliseconds, or "error". Ends at the end of its input.
//   XercesFloor <answer file>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/parsers/SAXParser.hpp>
#include <xercesc/sax/HandlerBase.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/SecurityManager.hpp>
#include <xercesc/util/TransService.hpp>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

namespace {

// The module's settings: its character buffer, its bound on entity references and the
// encoding it names for a text in memory.
constexpr XMLSize_t kCharacterBufferSize = 64 * 1024;
constexpr XMLSize_t kEntityExpansionLimit = 1000;
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
constexpr const XMLCh* kNativeUtf16 = u"UTF-16BE";
#else
constexpr const XMLCh* kNativeUtf16 = u"UTF-16LE";
#endif

// One parse as the module makes it, with nothing outside the document read; true when the
// parser counted no error. (The answer has no DOCTYPE, so the module's refusal of internal
// DTD subsets has nothing to look at and is left out.)
bool parseOnce(const std::u16string& text) {
    xercesc::HandlerBase handler;
    xercesc::SecurityManager security;
    security.setEntityExpansionLimit(kEntityExpansionLimit);
    xercesc::SAXParser parser;
    parser.setSecurityManager(&security);
    parser.setLowWaterMark(0);
    parser.setInputBufferSize(kCharacterBufferSize);
    parser.setLoadExternalDTD(false);
    parser.setDisableDefaultEntityResolution(true);
    parser.setDocumentHandler(&handler);
    parser.setErrorHandler(&handler);
    xercesc::MemBufInputSource source(reinterpret_cast<const XMLByte*>(text.data()),
                                      text.size() * sizeof(char16_t), "XercesFloor", false);
    source.setEncoding(kNativeUtf16);
    source.setCopyBufToStream(false);
    parser.parse(source);
    return parser.getErrorCount() == 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <answer file>\n", argv[0]);
        return 2;
    }
    std::ifstream file(argv[1], std::ios::binary);
    if (!file) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    const std::string bytes((std::istreambuf_iterator<char>(file)),
                            std::istreambuf_iterator<char>());
    try {
        xercesc::XMLPlatformUtils::Initialize();
    } catch (...) {
        std::fprintf(stderr, "Xerces-C did not start\n");
        return 1;
    }
    int status = 0;
    try {
        std::u16string text;
        {
            xercesc::TranscodeFromStr utf16(reinterpret_cast<const XMLByte*>(bytes.data()),
                                            bytes.size(), "UTF-8");
            text.assign(utf16.str(), utf16.length());
        }
        std::printf("ready %zu\n", text.size());
        std::fflush(stdout);
        std::string line;
        while (std::getline(std::cin, line)) {
            bool parsed = false;
            const auto start = std::chrono::steady_clock::now();
            try {
                parsed = parseOnce(text);
            } catch (...) {
                // The empty handler throws at a fatal error; the answer is then no floor.
            }
            const auto stop = std::chrono::steady_clock::now();
            if (parsed)
                std::printf("%.4f\n",
                            std::chrono::duration<double, std::milli>(stop - start).count());
            else
                std::printf("error\n");
            std::fflush(stdout);
        }
    } catch (...) {
        std::fprintf(stderr, "the answer is no UTF-8 text\n");
        status = 1;
    }
    xercesc::XMLPlatformUtils::Terminate();
    return status;
}
