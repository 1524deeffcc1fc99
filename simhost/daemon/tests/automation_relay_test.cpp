// The daemon's automation relay: a request reaches the process that serves the window, a long
// reply comes back in parts the asker reads on, and nobody waits on a process that has gone.
#include <gtest/gtest.h>

#include <mutex>
#include <optional>
#include <variant>

#include "simhost/daemon/automation_relay.h"
#include "win32/errors.h"
#include "win32/file_status.h"

namespace simhost {
namespace {

using namespace transport;

class RecordingSink final : public FrameSink {
  public:
    void Send(Frame frame) override {
        auto decoded = Decode(frame, Receiver::Process);
        ASSERT_TRUE(decoded) << decoded.error;
        std::lock_guard lock(mutex);
        messages.push_back(std::move(decoded.decoded->message));
    }
    std::vector<DeliverAutomation> Requests() {
        std::lock_guard lock(mutex);
        std::vector<DeliverAutomation> requests;
        for (const Message& message : messages) {
            if (const auto* request = std::get_if<DeliverAutomation>(&message)) {
                requests.push_back(*request);
            }
        }
        return requests;
    }

  private:
    std::mutex mutex;
    std::vector<Message> messages;
};

class QuietPeer final : public DesktopPeer {
  public:
    void DeliverSent(std::uint32_t, std::uint32_t, UINT, std::uint64_t, std::uint64_t) override {}
    void DeliverPosted(std::uint32_t, UINT, std::uint64_t, std::uint64_t) override {}
};

class AutomationRelayTest : public ::testing::Test {
  protected:
    static constexpr std::uint32_t kAsker = 5;  // the asking connection

    void SetUp() override {
        tag = desktop->Attach(std::make_shared<QuietPeer>(), 77);
        ASSERT_EQ(desktop->AddWindow(tag, 2, 1, "#32770", "Settings"), 0u);
        window = desktopwire::GlobalWindow(tag, 2);
    }
    // Forwards `request` and keeps what the asker is answered.
    void Ask(std::uint64_t target, const std::string& request = R"({"op":"dump"})") {
        answer.reset();
        relay->Forward(kAsker, target, request,
                       [this](const AutomationAnswer& given) { answer = given; });
    }

    std::shared_ptr<DesktopService> desktop = std::make_shared<DesktopService>();
    std::shared_ptr<AutomationRelay> relay = AutomationRelay::Of(desktop);
    std::shared_ptr<RecordingSink> server = std::make_shared<RecordingSink>();
    std::uint32_t tag = 0;
    std::uint64_t window = 0;
    std::optional<AutomationAnswer> answer;
};

TEST_F(AutomationRelayTest, OneRelayPerDesktop) {
    EXPECT_EQ(AutomationRelay::Of(desktop), relay);
    EXPECT_NE(AutomationRelay::Of(std::make_shared<DesktopService>()), relay);
}

TEST_F(AutomationRelayTest, WindowsNobodyServesAreRefusedAtOnce) {
    Ask(desktopwire::GlobalWindow(tag, 4));  // no such window
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->error, static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
    Ask(window);  // a window, but its program does not answer automation
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->error, static_cast<DWORD>(ERROR_NOT_SUPPORTED));
}

TEST_F(AutomationRelayTest, ALongReplyIsJoinedAndReadOnInParts) {
    relay->Serve(tag, server);
    Ask(window);
    EXPECT_FALSE(answer);  // waits for the process
    const std::vector<DeliverAutomation> requests = server->Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].window, 2u);  // the process's own handle
    EXPECT_EQ(requests[0].request, R"({"op":"dump"})");

    std::string whole;
    for (int part = 0; part < 3; ++part) {
        whole += std::string(10000, static_cast<char>('a' + part));
    }
    relay->Reply(tag + 1, requests[0].call, 0, true, "forged");  // not asked of that process
    EXPECT_FALSE(answer);
    relay->Reply(tag, requests[0].call, 0, false, whole.substr(0, 10000));
    relay->Reply(tag, requests[0].call, 0, false, whole.substr(10000, 10000));
    EXPECT_FALSE(answer);
    relay->Reply(tag, requests[0].call, 0, true, whole.substr(20000));
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->error, 0u);
    EXPECT_EQ(answer->total, whole.size());
    ASSERT_EQ(answer->part.size(), AutomationRelay::kPartBytes);
    std::string read = answer->part;
    // Another connection that names the result, even at its last part, reads nothing and ends
    // nothing.
    for (const std::uint32_t offset : {0u, static_cast<std::uint32_t>(whole.size() - 1)}) {
        const AutomationAnswer stolen = relay->Read(kAsker + 1, answer->result, offset);
        EXPECT_EQ(stolen.error, static_cast<DWORD>(ERROR_INVALID_PARAMETER));
        EXPECT_TRUE(stolen.part.empty());
    }
    while (read.size() < whole.size()) {
        const AutomationAnswer more =
            relay->Read(kAsker, answer->result, static_cast<std::uint32_t>(read.size()));
        ASSERT_EQ(more.error, 0u);
        ASSERT_FALSE(more.part.empty());
        read += more.part;
    }
    EXPECT_EQ(read, whole);
    // Read to its end, it is gone.
    EXPECT_EQ(relay->Read(kAsker, answer->result, 0).error,
              static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(AutomationRelayTest, AProcessThatLeavesAnswersWhoeverWaits) {
    relay->Serve(tag, server);
    Ask(window);
    relay->Leave(tag);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->error, static_cast<DWORD>(ERROR_BROKEN_PIPE));
    // A late reply of a call that ended changes nothing.
    relay->Reply(tag, server->Requests()[0].call, 0, true, "late");
    Ask(window);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->error, static_cast<DWORD>(ERROR_NOT_SUPPORTED));
}

TEST_F(AutomationRelayTest, LimitsBoundWhatOneProcessMakesTheDaemonHold) {
    AutomationLimits limits;
    limits.replyBytes = 100;
    limits.callsPerProcess = 2;
    relay = std::make_shared<AutomationRelay>(desktop, limits);
    relay->Serve(tag, server);
    Ask(window);
    Ask(window);
    EXPECT_FALSE(answer);
    Ask(window);
    ASSERT_TRUE(answer);  // the third is refused rather than queued
    EXPECT_EQ(answer->error, static_cast<DWORD>(ERROR_NOT_ENOUGH_QUOTA));
    answer.reset();
    const std::uint32_t call = server->Requests()[0].call;
    relay->Reply(tag, call, 0, false, std::string(60, 'x'));
    EXPECT_FALSE(answer);
    relay->Reply(tag, call, 0, false, std::string(60, 'x'));  // past the bound: the call ends
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->error, static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
    EXPECT_TRUE(answer->part.empty());
}

}  // namespace
}  // namespace simhost
