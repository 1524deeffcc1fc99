// Receiving with descriptors: only a successful call's control messages are read, and a call
// whose descriptors did not all fit is a violation that leaves none of them open.
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <vector>

#include "simhost/transport/unix_socket.h"

namespace transport {
namespace {

struct Pair {
    UniqueFd a;
    UniqueFd b;
    Pair() {
        int fds[2];
        EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
        a.Reset(fds[0]);
        b.Reset(fds[1]);
    }
};

std::size_t OpenDescriptors() {
    return static_cast<std::size_t>(
        std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                      std::filesystem::directory_iterator()));
}

TEST(UnixSocketTest, AFailedReceiveTouchesNoDescriptorAnEarlierOneLeftInItsControlBuffer) {
    Pair pair;
    int pipeFds[2];
    ASSERT_EQ(::pipe2(pipeFds, O_CLOEXEC), 0);
    UniqueFd pipeRead(pipeFds[0]);
    UniqueFd pipeWrite(pipeFds[1]);
    const BYTE one[1] = {1};
    ASSERT_TRUE(SendAll(pair.a.Get(), one, pipeRead.Get()));
    BYTE buffer[16];
    std::vector<UniqueFd> first;
    ASSERT_EQ(ReceiveSome(pair.b.Get(), buffer, &first), 1);
    ASSERT_EQ(first.size(), 1u);
    // The peer closes with our bytes unread: our next receive fails with ECONNRESET, with the
    // first call's control message still in the bytes of the stack it reuses.
    ASSERT_TRUE(SendAll(pair.b.Get(), one));
    pair.a.Reset();
    std::vector<UniqueFd> second;
    EXPECT_EQ(ReceiveSome(pair.b.Get(), buffer, &second), -1);
    EXPECT_EQ(errno, ECONNRESET);
    EXPECT_TRUE(second.empty());
    EXPECT_GE(::fcntl(first.front().Get(), F_GETFD), 0) << "a descriptor we hold was closed";
}

TEST(UnixSocketTest, DescriptorsBeyondTheControlBufferAreAViolationAndNoneStaysOpen) {
    Pair pair;
    std::vector<UniqueFd> sent;
    std::vector<int> numbers;
    for (int i = 0; i < 9; ++i) {
        sent.emplace_back(::dup(pair.a.Get()));
        numbers.push_back(sent.back().Get());
    }
    BYTE byte = 1;
    iovec part{&byte, 1};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * 9)] = {};
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof(control);
    cmsghdr* header = CMSG_FIRSTHDR(&message);
    header->cmsg_level = SOL_SOCKET;
    header->cmsg_type = SCM_RIGHTS;
    header->cmsg_len = CMSG_LEN(sizeof(int) * numbers.size());
    std::memcpy(CMSG_DATA(header), numbers.data(), sizeof(int) * numbers.size());
    ASSERT_EQ(::sendmsg(pair.a.Get(), &message, 0), 1);
    sent.clear();

    const std::size_t before = OpenDescriptors();
    BYTE buffer[16];
    std::vector<UniqueFd> received;
    EXPECT_EQ(ReceiveSome(pair.b.Get(), buffer, &received), -1);
    EXPECT_EQ(errno, EMSGSIZE);
    EXPECT_TRUE(received.empty());
    EXPECT_EQ(OpenDescriptors(), before);
}

}  // namespace
}  // namespace transport
