#include "platform/console.h"

#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <string>

namespace plat {

void WriteConsoleLine(std::string_view text) {
    const std::string line = "quillmarrow: " + std::string(text) + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

void KeepStandardStreams() {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (fcntl(fd, F_GETFD) != -1) continue;
        // The lowest free number: this one, the ones below it being open.
        const int opened = open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
        if (opened > STDERR_FILENO) close(opened);
    }
    // The sockets send without it already; a closed stream is then only a
    // failed write.
    std::signal(SIGPIPE, SIG_IGN);
}

}  // namespace plat
