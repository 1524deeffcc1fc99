// The Unix-socket plumbing under the transport: owned descriptors, listening and connecting by
// path, sending a frame with a descriptor attached (SCM_RIGHTS), receiving with the descriptors
// that came along, and the peer's credentials as the kernel reports them (SO_PEERCRED).
#pragma once

#include <sys/types.h>

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "win32/types.h"

namespace transport {

// A file descriptor closed when it goes out of scope.
class UniqueFd {
  public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd(fd) {}
    UniqueFd(UniqueFd&& other) noexcept : fd(other.Release()) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept;
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    ~UniqueFd() { Reset(); }

    int Get() const { return fd; }
    int Release();
    void Reset(int replacement = -1);
    explicit operator bool() const { return fd >= 0; }

  private:
    int fd = -1;
};

// A listening socket at `path` (an old socket file there is replaced), mode 0600 from the
// moment it exists. Empty with `error` set on failure.
UniqueFd ListenUnix(const std::string& path, std::string* error);
// A connected socket, or empty with errno's value in `error`.
UniqueFd ConnectUnix(const std::string& path, int* error);

// Sends every byte (retrying partial sends and EINTR), `passFd` (when >= 0) with the first.
// False when the peer is gone or the socket failed. Never raises SIGPIPE.
bool SendAll(int fd, std::span<const BYTE> bytes, int passFd = -1);
// As send(2) with MSG_DONTWAIT|MSG_NOSIGNAL: the bytes sent, 0 when the socket is full, -1 on
// failure.
long SendSome(int fd, std::span<const BYTE> bytes);

// Receives what is there (blocking unless the socket is non-blocking): the byte count, 0 at the
// end of the stream, -1 on failure (errno set; EMSGSIZE when descriptors that came along did
// not all fit, a violation). Descriptors that came along are appended to `fds` (null: they are
// closed at once, so a peer cannot make us hold its descriptors).
long ReceiveSome(int fd, std::span<BYTE> buffer, std::vector<UniqueFd>* fds);

struct PeerCredentials {
    pid_t pid = 0;
    uid_t uid = 0;
    gid_t gid = 0;
};
std::optional<PeerCredentials> PeerOf(int fd);

}  // namespace transport
