#include "computer/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

struct ClosedAtEnd {
    int fd;
    ~ClosedAtEnd() {
        if (fd >= 0) {
            ::close(fd);
        }
    }
};

}  // namespace

std::optional<std::vector<BYTE>> ReadRegularFile(const std::string& path, std::size_t maxBytes,
                                                 std::string* error) {
    // O_NONBLOCK: the open itself returns at once whatever the path names; what it names is
    // checked on the descriptor, so it cannot be swapped between the check and the read.
    const ClosedAtEnd fd{::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)};
    if (fd.fd < 0) {
        *error = std::string("cannot open: ") + std::strerror(errno);
        return std::nullopt;
    }
    struct stat status {};
    if (::fstat(fd.fd, &status) != 0) {
        *error = std::string("cannot read: ") + std::strerror(errno);
        return std::nullopt;
    }
    if (!S_ISREG(status.st_mode)) {
        *error = "not a regular file";
        return std::nullopt;
    }
    if (static_cast<unsigned long long>(status.st_size) > maxBytes) {
        *error = "the file is larger than " + std::to_string(maxBytes) + " bytes";
        return std::nullopt;
    }
    std::vector<BYTE> bytes(static_cast<std::size_t>(status.st_size));
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::read(fd.fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            *error = std::string("cannot read: ") + std::strerror(errno);
            return std::nullopt;
        }
        if (n == 0) {
            break;  // shrunk meanwhile: what is there is the file
        }
        done += static_cast<std::size_t>(n);
    }
    bytes.resize(done);
    return bytes;
}
