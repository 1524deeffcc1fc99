/*
 * Carries bytes and descriptors over Unix stream sockets. ListenUnix and ConnectUnix both build
 * their address with MakeAddress and keep the new socket in a UniqueFd, so every early return
 * closes it and hands back an empty one. SendAll and ReceiveSome are the two ends of descriptor
 * passing: one attaches a control message to the first bytes, the other turns what arrives into
 * owned descriptors. The functions share no state, and a caller that needs errno must read it
 * right after the failing call.
 */
#include "simhost/transport/unix_socket.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace transport {

// Release empties the other object before Reset stores the number here, so exactly one object will
// close it. Whatever this object held before is closed by Reset.
UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
    if (this != &other) {
        Reset(other.Release());
    }
    return *this;
}

// Gives up ownership without closing; the caller must now close the descriptor or hand it to
// another owner.
int UniqueFd::Release() {
    const int released = fd;
    fd = -1;
    return released;
}

// The replacement must not be the descriptor already held, since that one is closed before the new
// number is stored. Called without an argument, as the destructor does, it just closes and leaves
// the object empty.
void UniqueFd::Reset(int replacement) {
    if (fd >= 0) {
        ::close(fd);
    }
    fd = replacement;
}

namespace {

// The path must leave room for its terminating null: with the 108 bytes Linux gives sun_path, 107
// characters still fit and 108 are refused. An empty path is refused too, because on Linux a
// leading null byte names an abstract socket instead of a file.
bool MakeAddress(const std::string& path, sockaddr_un& address) {
    std::memset(&address, 0, sizeof(address));
    address.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof(address.sun_path)) {
        return false;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

}  // namespace

UniqueFd ListenUnix(const std::string& path, std::string* error) {
    sockaddr_un address;
    if (!MakeAddress(path, address)) {
        *error = "socket path too long: " + path;
        return {};
    }
    UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!fd) {
        *error = std::string("socket: ") + std::strerror(errno);
        return {};
    }
    ::unlink(path.c_str());
    // The mask makes the socket 0600 at bind, so no other user ever gets a moment to connect.
    const mode_t previous = ::umask(0177);
    const int bound = ::bind(fd.Get(), reinterpret_cast<sockaddr*>(&address), sizeof(address));
    // Kept at once, so that the calls between here and the error text cannot replace the reason
    // bind failed.
    const int bindErrno = errno;
    ::umask(previous);
    if (bound != 0) {
        *error = "bind " + path + ": " + std::strerror(bindErrno);
        return {};
    }
    ::chmod(path.c_str(), 0600);
    if (::listen(fd.Get(), 64) != 0) {
        *error = std::string("listen: ") + std::strerror(errno);
        return {};
    }
    return fd;
}

UniqueFd ConnectUnix(const std::string& path, int* error) {
    sockaddr_un address;
    if (!MakeAddress(path, address)) {
        *error = ENAMETOOLONG;
        return {};
    }
    UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!fd) {
        *error = errno;
        return {};
    }
    int result;
    do {
        result = ::connect(fd.Get(), reinterpret_cast<sockaddr*>(&address), sizeof(address));
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
        *error = errno;
        return {};
    }
    return fd;
}

// Each pass sends what is left until nothing remains. A descriptor travels only beside data, so
// passFd needs at least one byte to go with; the caller still owns it afterwards.
bool SendAll(int fd, std::span<const BYTE> bytes, int passFd) {
    while (!bytes.empty()) {
        // iovec has no const form, but sendmsg only reads from the buffer.
        iovec part{const_cast<BYTE*>(bytes.data()), bytes.size()};
        msghdr message{};
        message.msg_iov = &part;
        message.msg_iovlen = 1;
        // Aligned for cmsghdr because CMSG_FIRSTHDR gives a header pointer straight into this
        // array.
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))];
        if (passFd >= 0) {
            std::memset(control, 0, sizeof(control));
            message.msg_control = control;
            message.msg_controllen = sizeof(control);
            cmsghdr* header = CMSG_FIRSTHDR(&message);
            header->cmsg_level = SOL_SOCKET;
            header->cmsg_type = SCM_RIGHTS;
            header->cmsg_len = CMSG_LEN(sizeof(int));
            std::memcpy(CMSG_DATA(header), &passFd, sizeof(int));
        }
        const ssize_t sent = ::sendmsg(fd, &message, MSG_NOSIGNAL);
        if (sent < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        // The descriptor went with the bytes just taken. If 60 of 100 bytes were sent, the next
        // pass sends the other 40 without it, or the peer would receive a second copy. An
        // interrupted call skips this line and so keeps it attached.
        passFd = -1;
        bytes = bytes.subspan(static_cast<std::size_t>(sent));
    }
    return true;
}

long SendSome(int fd, std::span<const BYTE> bytes) {
    for (;;) {
        const ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
        if (sent >= 0) {
            return sent;
        }
        if (errno == EINTR) {
            continue;
        }
        // A full socket is no failure: 0 tells the caller to offer the same bytes again later.
        return errno == EAGAIN || errno == EWOULDBLOCK ? 0 : -1;
    }
}

long ReceiveSome(int fd, std::span<BYTE> buffer, std::vector<UniqueFd>* fds) {
    iovec part{buffer.data(), buffer.size()};
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    // Room for eight descriptors in one message; a ninth makes the kernel set MSG_CTRUNC, which is
    // checked below.
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * 8)];
    message.msg_control = control;
    message.msg_controllen = sizeof(control);
    ssize_t received;
    do {
        // Close-on-exec is set as the descriptors are installed, leaving no gap in which another
        // thread's fork and exec could inherit them.
        received = ::recvmsg(fd, &message, MSG_CMSG_CLOEXEC);
    } while (received < 0 && errno == EINTR);
    if (received < 0) {
        // The control buffer holds nothing of this call: walking it would close whatever
        // descriptors its stale bytes happen to name.
        return received;
    }
    // Takes ownership of every descriptor before the truncation check, so that returning early
    // closes them all.
    std::vector<UniqueFd> arrived;
    for (cmsghdr* header = CMSG_FIRSTHDR(&message); header != nullptr;
         header = CMSG_NXTHDR(&message, header)) {
        if (header->cmsg_level != SOL_SOCKET || header->cmsg_type != SCM_RIGHTS) {
            continue;
        }
        // The length counts the header too. Three descriptors give CMSG_LEN(0) plus 12 bytes, and
        // 12 / 4 is 3.
        const std::size_t count = (header->cmsg_len - CMSG_LEN(0)) / sizeof(int);
        for (std::size_t i = 0; i < count; ++i) {
            int passed;
            std::memcpy(&passed, CMSG_DATA(header) + i * sizeof(int), sizeof(int));
            arrived.emplace_back(passed);
        }
    }
    if ((message.msg_flags & MSG_CTRUNC) != 0) {
        // Descriptors were lost (too many sent, or we are out of descriptors): the stream can
        // no longer be trusted to mean what its peer meant. What did arrive is closed.
        errno = EMSGSIZE;
        return -1;
    }
    // With a null list the descriptors stay in the local vector and are closed on return, while
    // the byte count is reported as usual.
    if (fds != nullptr) {
        for (UniqueFd& owned : arrived) {
            fds->push_back(std::move(owned));
        }
    }
    return received;
}

// The kernel recorded these credentials when the connection or socket pair was made, so they
// describe the peer of that moment, not a process that was handed the socket later.
std::optional<PeerCredentials> PeerOf(int fd) {
    ucred credentials{};
    socklen_t length = sizeof(credentials);
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0) {
        return std::nullopt;
    }
    return PeerCredentials{credentials.pid, credentials.uid, credentials.gid};
}

}  // namespace transport
