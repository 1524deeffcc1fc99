// The dispatch generated from the message table: every request row reaches its part of simhost,
// the table's slot column is what the session enforces, and a part that is missing on this
// computer answers each of its requests as not supported instead of dropping the connection.
#include <gtest/gtest.h>

#include <mutex>
#include <vector>

#include "ddk/io_manager.h"
#include "ddk/io_window_memory.h"
#include "iowindow/io_window_view.h"
#include "simhost/daemon/io_manager_endpoint.h"
#include "simhost/daemon/session.h"
#include "simhost/transport/request_channel.h"
#include "win32/errors.h"

namespace simhost {
namespace {

using namespace transport;

class FrameList final : public FrameSink {
  public:
    void Send(Frame frame) override {
        std::lock_guard lock(mutex);
        frames.push_back(std::move(frame));
    }
    std::vector<Frame> Take() {
        std::lock_guard lock(mutex);
        return std::exchange(frames, {});
    }

  private:
    std::mutex mutex;
    std::vector<Frame> frames;
};

class SessionRoutesTest : public ::testing::Test {
  protected:
    Session MakeSession() {
        return Session(endpoint, std::make_shared<IoWindowMemory>(iowindow::IoWindowView(window)),
                       sink, 7);
    }

    Kernel kernel;
    IoManagerEndpoint endpoint{kernel};
    std::shared_ptr<iowindow::IoWindow> window = iowindow::IoWindow::Create(1 << 20);
    std::shared_ptr<FrameList> sink = std::make_shared<FrameList>();
};

// Sent to a session with neither a desktop nor a computer behind it.
template <class T>
void ExpectNotSupported(Session& session, FrameList& sink) {
    std::string violation;
    ASSERT_TRUE(session.Handle(Encode(9, T{}), violation)) << T::kName << ": " << violation;
    std::vector<Frame> frames = sink.Take();
    if constexpr (!kIsAnswered<T>) {
        EXPECT_TRUE(frames.empty()) << T::kName << " has no answer";
    } else {
        using Answer = typename AnswerOf<T>::Type;
        ASSERT_EQ(frames.size(), 1u) << T::kName;
        DecodeResult decoded = Decode(frames[0], Receiver::Process);
        ASSERT_TRUE(decoded) << T::kName << ": " << decoded.error;
        EXPECT_EQ(decoded.decoded->sequence, 9u) << T::kName;
        const Answer* answer = std::get_if<Answer>(&decoded.decoded->message);
        ASSERT_NE(answer, nullptr) << T::kName << " is answered by " << Answer::kName;
        if constexpr (requires { answer->error; }) {
            EXPECT_EQ(answer->error, static_cast<decltype(answer->error)>(ERROR_NOT_SUPPORTED))
                << T::kName;
        }
        if constexpr (requires { answer->ok; }) {
            EXPECT_EQ(answer->ok, 0u) << T::kName;
        }
    }
}

TEST_F(SessionRoutesTest, APartMissingOnThisComputerAnswersEachOfItsRequestsAsNotSupported) {
    Session session = MakeSession();
    int checked = 0;
#define CHECK_UNSUPPORTED(name, number, direction, answer, handler, slot, fields)                \
    if constexpr (name::kHandler == Handler::Desktop || name::kHandler == Handler::Automation || \
                  name::kHandler == Handler::Service || name::kHandler == Handler::Control) {    \
        ExpectNotSupported<name>(session, *sink);                                                \
        ++checked;                                                                               \
    }
    SIMHOST_MESSAGES(CHECK_UNSUPPORTED, TRANSPORT_NO_FIELD)
#undef CHECK_UNSUPPORTED
    EXPECT_GT(checked, 40);
}

// A slot is refused on a request whose row says NoSlot, before anything of it runs, and never
// refused as a slot on one whose row says Slot.
template <class T>
void ExpectSlotAsTheTableSays(Session& session, iowindow::IoWindow& window) {
    iowindow::IoBuffer slot = window.Allocate(kAnswerSlotSize);
    std::string violation;
    const bool served =
        session.Handle(WithAnswerSlot(Encode(3, T{}), slot.UserAddress()), violation);
    const bool refusedForTheSlot = violation.find("answer slot") != std::string::npos;
    if constexpr (T::kAnswersInSlot) {
        EXPECT_FALSE(refusedForTheSlot) << T::kName << ": " << violation;
        if (served) {
            EXPECT_EQ(WaitForSlot(slot.Data()), kSlotReady) << T::kName;
        }
    } else {
        EXPECT_FALSE(served) << T::kName;
        EXPECT_TRUE(refusedForTheSlot) << T::kName << ": " << violation;
    }
}

TEST_F(SessionRoutesTest, AnAnswerSlotIsTakenExactlyWhereTheTableAllowsIt) {
#define CHECK_SLOT(name, number, direction, answer, handler, slot, fields) \
    if constexpr (name::kDirection == Direction::Request) {                \
        Session session = MakeSession();                                   \
        ExpectSlotAsTheTableSays<name>(session, *window);                  \
    }
    SIMHOST_MESSAGES(CHECK_SLOT, TRANSPORT_NO_FIELD)
#undef CHECK_SLOT
}

}  // namespace
}  // namespace simhost
