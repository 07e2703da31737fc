// Times the stand-in licence manager's answer to one command alone: loads its library, opens a
// session and calls KezExec with the given document, without the module and without a parse.
// Prints the median of the timed calls in milliseconds, the answer's length and the time of the
// first call (which reads an answer file that the stand-in has not read before).
//   StandInTime <library> <command name> <warm-up calls> <timed calls>
#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using GlobalInitFn = uint32_t (*)();
using SessionInitFn = uint32_t (*)(uint32_t*, uint32_t);
using ExecFn = uint32_t (*)(uint32_t, const char16_t*, const char16_t**);

std::u16string widen(const std::string& text) {
    return std::u16string(text.begin(), text.end());
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s <library> <command> <warm-up> <timed>\n", argv[0]);
        return 2;
    }
    void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        std::fprintf(stderr, "%s\n", dlerror());
        return 1;
    }
    auto globalInit = reinterpret_cast<GlobalInitFn>(dlsym(library, "KezGlobalInit"));
    auto sessionInit = reinterpret_cast<SessionInitFn>(dlsym(library, "KezSessionInit"));
    auto exec = reinterpret_cast<ExecFn>(dlsym(library, "KezExec"));
    if (globalInit == nullptr || sessionInit == nullptr || exec == nullptr) {
        std::fprintf(stderr, "the library lacks an entry point\n");
        return 1;
    }
    globalInit();
    uint32_t session = 0;
    if (sessionInit(&session, 300000) != 0)
        return 1;
    const std::string command = argv[2];
    const std::u16string document =
        u"<?xml version=\"1.0\" encoding=\"UTF-16\" standalone=\"yes\" ?><" + widen(command) +
        u"><filter>0</filter><flag>1</flag></" + widen(command) + u">";
    const int warmUp = std::atoi(argv[3]);
    const int timed = std::atoi(argv[4]);
    std::vector<double> samples;
    double first = 0;
    size_t length = 0;
    for (int i = 0; i < warmUp + timed; ++i) {
        const char16_t* answer = nullptr;
        const auto start = std::chrono::steady_clock::now();
        const uint32_t status = exec(session, document.c_str(), &answer);
        const auto stop = std::chrono::steady_clock::now();
        if (status != 0 || answer == nullptr)
            return 1;
        length = std::char_traits<char16_t>::length(answer);
        const double ms = std::chrono::duration<double, std::milli>(stop - start).count();
        if (i == 0)
            first = ms;
        if (i >= warmUp)
            samples.push_back(ms);
    }
    std::sort(samples.begin(), samples.end());
    std::printf("%.4f %zu %.4f\n", samples.empty() ? 0.0 : samples[samples.size() / 2], length,
                first);
    return 0;
}
