// The socket sink with a completion ring: completions go into the process's window and the
// socket carries one wake-up per sleep the process announced; a completion that does not fit
// goes over the socket whole; after the connection closed nothing is written anywhere.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <variant>

#include "ddk/io_window_memory.h"
#include "iowindow/io_window.h"
#include "simhost/daemon/socket_sink.h"
#include "simhost/transport/request_channel.h"
#include "win32/ntstatus.h"

namespace simhost {
namespace {

using namespace transport;

// Holds both ends of the sink's output: the sink writes to pair[0] and the channel's completion
// ring, while the tests read pair[1] and the same ring memory through their own reader.
class SocketSinkTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
        window = iowindow::IoWindow::Create(1 << 20);
        channel = window->Allocate(kChannelSize);
        ring = ChannelReader(channel.Data() + kCompletionRingOffset);
        sink = std::make_shared<SocketSink>(pair[0]);
        sink->UseCompletionRing(std::make_shared<IoWindowMemory>(iowindow::IoWindowView(window)),
                                channel.Data() + kCompletionRingOffset);
    }
    void TearDown() override {
        ::close(pair[0]);
        ::close(pair[1]);
    }

    // The third field is derived from the number, so Completion(3) carries 6. The sequence is 0,
    // as a completion answers no particular call.
    static Frame Completion(std::uint32_t io) {
        return Encode(0, IoCompleted{io, STATUS_SUCCESS, io * 2});
    }
    // The io numbers of the completions in `bytes`.
    static std::vector<std::uint32_t> Ios(std::span<const BYTE> bytes) {
        FrameReader frames;
        frames.Append(bytes);
        std::vector<std::uint32_t> ios;
        Frame frame;
        while (frames.Next(frame, nullptr) == FrameReader::Result::Frame) {
            DecodeResult decoded = Decode(frame, Receiver::Process);
            const auto* completed =
                decoded ? std::get_if<IoCompleted>(&decoded.decoded->message) : nullptr;
            // A frame that is not a completion, or does not decode, still adds an entry, so
            // unexpected traffic shows up in comparisons instead of vanishing.
            ios.push_back(completed ? completed->io : 0xFFFFFFFF);
        }
        return ios;
    }
    std::vector<std::uint32_t> FromRing() {
        // As large as the ring, so one read has room for all it can hold.
        std::vector<BYTE> bytes(kChannelRingSize);
        const long n = ring.Read(bytes);
        return Ios(std::span<const BYTE>(bytes.data(), static_cast<std::size_t>(n)));
    }
    std::vector<std::uint32_t> FromSocket() {
        std::vector<BYTE> bytes(1 << 20);
        // Does not block: an empty socket gives -1, which becomes an empty list, so a test can
        // assert that nothing was sent.
        const ssize_t n = ::recv(pair[1], bytes.data(), bytes.size(), MSG_DONTWAIT);
        return Ios(std::span<const BYTE>(bytes.data(), n > 0 ? static_cast<std::size_t>(n) : 0));
    }

    int pair[2] = {-1, -1};
    std::shared_ptr<iowindow::IoWindow> window;
    iowindow::IoBuffer channel;
    ChannelReader ring;
    std::shared_ptr<SocketSink> sink;
};

TEST_F(SocketSinkTest, CompletionsGoIntoTheRingWithOneWakeUpPerAnnouncedSleep) {
    sink->SendCompletion(Completion(1));
    sink->SendCompletion(Completion(2));
    EXPECT_TRUE(FromSocket().empty()) << "nobody sleeps: no wake-up";
    EXPECT_EQ(FromRing(), (std::vector<std::uint32_t>{1, 2}));

    // The ring was drained just above, so the sleep is announced with no completion left unread.
    // The two sends that follow fall within this one sleep.
    ASSERT_TRUE(ring.PrepareSleep());
    sink->SendCompletion(Completion(3));
    sink->SendCompletion(Completion(4));
    ring.EndSleep();
    EXPECT_EQ(FromSocket(), (std::vector<std::uint32_t>{0})) << "one wake-up, naming no request";
    EXPECT_EQ(FromRing(), (std::vector<std::uint32_t>{3, 4}));

    // Answers and events still go over the socket.
    sink->Send(Encode(5, StatusAnswer{STATUS_SUCCESS}));
    // The answer is not a completion, so it is listed as 0xFFFFFFFF; the size check only asks that
    // one frame came.
    EXPECT_EQ(FromSocket().size(), 1u);
}

TEST_F(SocketSinkTest, ACompletionWithoutRoomGoesOverTheSocketAndNothingAfterTheClose) {
    const std::size_t each = Completion(1).size();
    // Rounds down to whole frames, taking each completion to be as long as the first. If a ring of
    // 100 bytes met frames of 30, fit would be 3, and numbers 4 and 5 would go to the socket.
    const std::uint32_t fit = static_cast<std::uint32_t>(kChannelRingSize / each);
    for (std::uint32_t io = 1; io <= fit + 2; ++io) {
        sink->SendCompletion(Completion(io));
    }
    // The ring is left unread until after the loop, because reading it earlier would free room and
    // change which completions overflow.
    EXPECT_EQ(FromSocket(), (std::vector<std::uint32_t>{fit + 1, fit + 2}));
    EXPECT_EQ(FromRing().size(), fit);

    sink->Close();
    // Announces a sleep after the close, so a sink that still delivered would have cause to send a
    // wake-up; the empty socket below therefore rules out both the completion and the wake-up.
    ASSERT_TRUE(ring.PrepareSleep());
    sink->SendCompletion(Completion(99));
    EXPECT_TRUE(FromRing().empty());
    EXPECT_TRUE(FromSocket().empty());
}

}  // namespace
}  // namespace simhost
