// A connection's callers that read their answers from slots in the window: the answer in the
// slot, an answer too long for it that comes over the link instead, and a link that breaks while
// the caller sleeps on its slot. simhost is played by a link that answers as a test tells it.
#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <set>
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

// A batch goes out in its order, each request with a slot of its own, and every call ends as
// it would alone: at once, later through its completion, or with what the dispatch returned.
TEST_F(ConnectionSlotTest, ABatchOfDeviceControlsEndsEachAsItWouldAlone) {
    std::vector<ULONG> codes;
    std::vector<std::uint32_t> slots;
    std::vector<std::thread> completers;
    auto connection = Connect([&](LinkReceiver& receiver, const Decoded& request) {
        const auto& control = std::get<DeviceControl>(request.message);
        codes.push_back(control.code);
        slots.push_back(request.answerSlot);
        BYTE* slot = SlotOf(request);
        if (control.code == 1) {
            AnswerInSlot(slot,
                         Encode(request.sequence, IoAnswer{STATUS_SUCCESS, 1, STATUS_SUCCESS, 3}));
        } else if (control.code == 2) {
            AnswerInSlot(slot, Encode(request.sequence, IoAnswer{STATUS_PENDING, 0, 0, 0}));
            const Frame done = Encode(0, IoCompleted{control.io, STATUS_SUCCESS, 2});
            completers.emplace_back([&receiver, done] { receiver.OnFrame(done); });
        } else {
            AnswerInSlot(slot, Encode(request.sequence, IoAnswer{STATUS_INVALID_PARAMETER, 1,
                                                                 STATUS_INVALID_PARAMETER, 0}));
        }
    });
    struct Ended {
        NTSTATUS status = STATUS_PENDING;
        ULONG bytes = 0;
    };
    Ended ended[3];
    BYTE out[3][4] = {};
    std::vector<win32::DeviceControlCall> calls;
    for (ULONG i = 0; i < 3; ++i) {
        calls.push_back(
            {i + 1, nullptr, 0, out[i], sizeof(out[i]), [&ended, i](NTSTATUS status, ULONG bytes) {
                 ended[i] = {status, bytes};
             }});
    }
    connection->DeviceControls(5, calls);
    for (std::thread& completer : completers) {
        completer.join();
    }
    EXPECT_EQ(codes, (std::vector<ULONG>{1, 2, 3}));
    EXPECT_EQ(std::set<std::uint32_t>(slots.begin(), slots.end()).size(), 3u) << "a slot each";
    EXPECT_EQ(calls[0].returned, STATUS_SUCCESS);
    EXPECT_EQ(calls[1].returned, STATUS_PENDING);
    EXPECT_EQ(calls[2].returned, STATUS_INVALID_PARAMETER);
    EXPECT_EQ(ended[0].status, STATUS_SUCCESS);
    EXPECT_EQ(ended[0].bytes, 3u);
    EXPECT_EQ(ended[1].status, STATUS_SUCCESS);
    EXPECT_EQ(ended[1].bytes, 2u);
    EXPECT_EQ(ended[2].status, STATUS_INVALID_PARAMETER);
    EXPECT_EQ(connection->RequestsInFlight(), 0u);
}

// The link breaks while the batch goes out, after the first answer: every call ends, broken.
TEST_F(ConnectionSlotTest, ABatchWhoseLinkBreaksEndsTheRestBroken) {
    std::shared_ptr<Connection> connection;
    int asked = 0;
    connection = Connect([&](LinkReceiver&, const Decoded& request) {
        if (++asked == 1) {
            AnswerInSlot(SlotOf(request),
                         Encode(request.sequence, IoAnswer{STATUS_SUCCESS, 1, STATUS_SUCCESS, 0}));
        } else if (asked == 2) {
            connection->OnClosed("simhost went");
        }
    });
    NTSTATUS ended[3] = {STATUS_PENDING, STATUS_PENDING, STATUS_PENDING};
    std::vector<win32::DeviceControlCall> calls;
    for (int i = 0; i < 3; ++i) {
        calls.push_back({1, nullptr, 0, nullptr, 0,
                         [&ended, i](NTSTATUS status, ULONG) { ended[i] = status; }});
    }
    connection->DeviceControls(5, calls);
    // The first was answered, but the break came before the caller read it: it ended broken,
    // as a single request's does then.
    EXPECT_EQ(calls[0].returned, STATUS_SUCCESS);
    EXPECT_EQ(calls[1].returned, STATUS_PIPE_BROKEN);
    EXPECT_EQ(calls[2].returned, STATUS_PIPE_BROKEN);
    EXPECT_EQ(ended[0], STATUS_PIPE_BROKEN);
    EXPECT_EQ(ended[1], STATUS_PIPE_BROKEN);
    EXPECT_EQ(ended[2], STATUS_PIPE_BROKEN);
    EXPECT_EQ(connection->RequestsInFlight(), 0u);
}

}  // namespace
}  // namespace simclient
