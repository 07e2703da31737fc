// The call log of KEZRON_SIM_LOG.
#include "CallLog.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

namespace KezronSim {

void logCall(const std::string& json) {
    const char* path = std::getenv("KEZRON_SIM_LOG");
    if (path == nullptr || *path == '\0')
        return;
    int fd = ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    std::string line = json + "\n";
    size_t written = 0;
    // A regular file takes the whole line at once; the loop only covers interrupted writes.
    while (written < line.size()) {
        ssize_t n = ::write(fd, line.data() + written, line.size() - written);
        if (n <= 0)
            break;
        written += static_cast<size_t>(n);
    }
    ::close(fd);
}

} // namespace KezronSim
