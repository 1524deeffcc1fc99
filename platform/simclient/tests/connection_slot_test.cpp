// A connection's callers that read their answers from slots in the window: the answer in the
// slot, an answer too long for it that comes over the link instead, and a link that breaks while
// the caller sleeps on its slot. simhost is played by a link that answers as a test tells it.
#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "simclient/connection.h"
#include "simhost/transport/request_channel.h"
#include "win32/file_status.h"
#include "win32/ntstatus.h"

namespace simclient {
namespace {

using namespace transport;

// Hands each frame sent to `answer`, on the sending thread, as simhost's thread would see it.
class ScriptedLink final : public Link {
  public:
    using Answer = std::function<void(LinkReceiver&, const Decoded& request)>;
    explicit ScriptedLink(Answer answer) : answer(std::move(answer)) {}

    void Start(LinkReceiver& target) override { receiver = &target; }
    bool Send(const Frame& frame) override {
        DecodeResult decoded = Decode(frame, Receiver::Simhost);
        EXPECT_TRUE(decoded) << decoded.error;
        if (decoded) {
            answer(*receiver, *decoded.decoded);
        }
        return true;
    }
    void Close() override {}

  private:
    Answer answer;
    LinkReceiver* receiver = nullptr;
};

class ConnectionSlotTest : public ::testing::Test {
  protected:
    std::shared_ptr<Connection> Connect(ScriptedLink::Answer answer) {
        return Connection::Create(std::make_unique<ScriptedLink>(std::move(answer)), window);
    }
    BYTE* SlotOf(const Decoded& request) {
        EXPECT_NE(request.answerSlot, 0u) << "the caller asked for its answer in a slot";
        return window->Pointer(request.answerSlot);
    }

    std::shared_ptr<iowindow::IoWindow> window = iowindow::IoWindow::Create(1 << 20);
};

TEST_F(ConnectionSlotTest, TheAnswerComesFromTheSlotOrOverTheLinkWhenItDoesNotFit) {
    std::vector<std::thread> readers;  // the link's reader, delivering what came over the link
    auto connection = Connect([&](LinkReceiver& receiver, const Decoded& request) {
        if (std::holds_alternative<DeviceControl>(request.message)) {
            AnswerInSlot(SlotOf(request),
                         Encode(request.sequence, IoAnswer{STATUS_SUCCESS, 1, STATUS_SUCCESS, 3}));
        } else {
            // Too long for the slot: the slot says so and the answer follows over the link.
            const Frame answer = Encode(request.sequence, OpenAnswer{STATUS_SUCCESS, 42});
            EXPECT_FALSE(AnswerInSlot(SlotOf(request), Frame(kAnswerSlotFrameBytes + 1, 0)));
            readers.emplace_back([&receiver, answer] { receiver.OnFrame(answer); });
        }
    });
    std::uint32_t file = 0;
    EXPECT_EQ(connection->Open(u"\\\\.\\Somewhere", &file), STATUS_SUCCESS);
    EXPECT_EQ(file, 42u);

    NTSTATUS ended = STATUS_PENDING;
    ULONG bytes = 0;
    BYTE out[4] = {};
    EXPECT_EQ(connection->DeviceControl(file, 1, nullptr, 0, out, sizeof(out),
                                        [&](NTSTATUS status, ULONG information) {
                                            ended = status;
                                            bytes = information;
                                        }),
              STATUS_SUCCESS);
    EXPECT_EQ(ended, STATUS_SUCCESS);
    EXPECT_EQ(bytes, 3u);
    EXPECT_EQ(connection->RequestsInFlight(), 0u);
    for (std::thread& reader : readers) {
        reader.join();
    }
}

TEST_F(ConnectionSlotTest, ABrokenAnswerInTheSlotEndsTheConnection) {
    auto connection = Connect([&](LinkReceiver&, const Decoded& request) {
        AnswerInSlot(SlotOf(request), Frame(kHeaderSize, 0xEE));
    });
    EXPECT_EQ(connection->Ping(), STATUS_PIPE_BROKEN);
    EXPECT_TRUE(connection->Broken());
    EXPECT_NE(connection->BrokenReason().find("broken answer"), std::string::npos);
}

TEST_F(ConnectionSlotTest, ACallerAsleepOnItsSlotWakesWhenTheConnectionEnds) {
    std::mutex mutex;
    bool asked = false;
    std::condition_variable askedChanged;
    auto connection = Connect([&](LinkReceiver&, const Decoded&) {
        std::lock_guard lock(mutex);
        asked = true;  // and no answer, ever
        askedChanged.notify_all();
    });
    NTSTATUS returned = STATUS_SUCCESS;
    NTSTATUS ended = STATUS_SUCCESS;
    std::thread caller([&] {
        returned = connection->DeviceControl(7, 1, nullptr, 0, nullptr, 0,
                                             [&](NTSTATUS status, ULONG) { ended = status; });
    });
    {
        std::unique_lock lock(mutex);
        askedChanged.wait(lock, [&] { return asked; });
    }
    connection->Close();
    caller.join();
    EXPECT_EQ(returned, STATUS_PIPE_BROKEN);
    EXPECT_EQ(ended, STATUS_PIPE_BROKEN);
    EXPECT_EQ(connection->Ping(), STATUS_PIPE_BROKEN);
}

}  // namespace
}  // namespace simclient
