// The desktop as simhost keeps it, with processes played by recording peers: windows by title
// and class, z-order and foreground, sends routed to the window's process and answered by its
// reply (or by its exit), the atom table, the notification area, power broadcasts, and list
// pages that always fit a frame.
#include <gtest/gtest.h>

#include <mutex>
#include <vector>

#include "simhost/desktop/desktop_service.h"
#include "win32/errors.h"
#include "win32/message_ids.h"

namespace simhost {
namespace {

using desktopwire::GlobalWindow;
using desktopwire::IconEntry;

// Sends and posts share one record, so a single list keeps the order in which they came. For a
// send, call is the number that Reply must quote.
struct Delivered {
    std::uint32_t call = 0;  // 0: posted
    std::uint32_t window = 0;
    UINT message = 0;
    std::uint64_t wParam = 0;
    std::uint64_t lParam = 0;
};

// Stores what it is given and doesn't answer. The test plays the process's part by calling Reply
// itself, so it can look at the state between delivery and answer.
class RecordingPeer final : public DesktopPeer {
  public:
    void DeliverSent(std::uint32_t call, std::uint32_t window, UINT message, std::uint64_t wParam,
                     std::uint64_t lParam) override {
        std::lock_guard lock(mutex);
        delivered.push_back({call, window, message, wParam, lParam});
    }
    void DeliverPosted(std::uint32_t window, UINT message, std::uint64_t wParam,
                       std::uint64_t lParam) override {
        std::lock_guard lock(mutex);
        delivered.push_back({0, window, message, wParam, lParam});
    }
    // Empties the list as it returns it, so a check sees just what was delivered since the
    // previous Take.
    std::vector<Delivered> Take() {
        std::lock_guard lock(mutex);
        return std::exchange(delivered, {});
    }

  private:
    std::mutex mutex;
    std::vector<Delivered> delivered;
};

// done separates "no answer yet" from an answer of error 0 and result 0, which would otherwise
// look the same.
struct Outcome {
    bool done = false;
    DWORD error = 0;
    std::uint64_t result = 0;
};

class DesktopServiceTest : public ::testing::Test {
  protected:
    // Plays a process connecting: it makes a new peer for the caller to inspect and returns the
    // tag under which the desktop knows it. Later calls identify the process by that tag, not by
    // its pid.
    std::uint32_t Join(std::shared_ptr<RecordingPeer>& peer, std::uint32_t pid) {
        peer = std::make_shared<RecordingPeer>();
        return desktop.Attach(peer, pid);
    }
    // The callback keeps a reference, so a reply that came after the outcome was gone would write
    // to dead memory. It overwrites on every call, which is how a test would notice a send
    // answered twice.
    SendDone Into(Outcome& outcome) {
        return [&outcome](DWORD error, std::uint64_t result) {
            outcome = Outcome{true, error, result};
        };
    }

    // Small limits, so that the tests reach them in a few steps: four windows, two waiting sends
    // and two icons for a process.
    DesktopService desktop{DesktopLimits{4, 2, 2}};
};

TEST_F(DesktopServiceTest, WindowsAreFoundByExactTitleAndFoldedClassTopmostFirst) {
    std::shared_ptr<RecordingPeer> a, b;
    const std::uint32_t tagA = Join(a, 101);
    const std::uint32_t tagB = Join(b, 102);
    ASSERT_NE(tagA, tagB);
    EXPECT_EQ(desktop.AddWindow(tagA, 0x20, 7, "SkyletClass", "Skylet"), ERROR_SUCCESS);
    // Both processes use the number 0x20 for a window. GlobalWindow combines it with the process's
    // tag, so the two don't collide.
    EXPECT_EQ(desktop.AddWindow(tagB, 0x20, 9, "Frame", "Skylet"), ERROR_SUCCESS);
    // The tag and own handle identify the window; a different class and title don't make it a new
    // one.
    EXPECT_EQ(desktop.AddWindow(tagA, 0x20, 7, "X", "again"), ERROR_ALREADY_EXISTS);

    EXPECT_EQ(desktop.Find(std::nullopt, "Skylet"), GlobalWindow(tagB, 0x20));  // newest on top
    EXPECT_EQ(desktop.Find("skyletclass", "Skylet"), GlobalWindow(tagA, 0x20));
    EXPECT_EQ(desktop.Find(std::nullopt, "skylet"), 0u);   // titles are exact
    EXPECT_EQ(desktop.Find(std::nullopt, "Skylet "), 0u);  // spaces count
    EXPECT_EQ(desktop.Find("Frame", std::nullopt), GlobalWindow(tagB, 0x20));

    // Besides setting the foreground, this raises the window: the search for "Skylet" that gave
    // B's window above now gives A's.
    EXPECT_EQ(desktop.SetForeground(GlobalWindow(tagA, 0x20)), ERROR_SUCCESS);
    EXPECT_EQ(desktop.Foreground(), GlobalWindow(tagA, 0x20));
    EXPECT_EQ(desktop.Find(std::nullopt, "Skylet"), GlobalWindow(tagA, 0x20));
    EXPECT_EQ(desktop.SetForeground(GlobalWindow(tagA, 0x40)), ERROR_INVALID_WINDOW_HANDLE);

    EXPECT_EQ(desktop.SetTitle(tagA, 0x20, "Renamed"), ERROR_SUCCESS);
    EXPECT_EQ(desktop.Find(std::nullopt, "Renamed"), GlobalWindow(tagA, 0x20));
    const auto windows = desktop.Windows();
    ASSERT_EQ(windows.size(), 2u);
    // The list runs from the top down, so A's raised window comes first, with the pid from Attach
    // and the thread from AddWindow.
    EXPECT_EQ(windows[0].pid, 101u);
    EXPECT_EQ(windows[0].thread, 7u);

    EXPECT_EQ(desktop.RemoveWindow(tagA, 0x20), ERROR_SUCCESS);
    // Removing the foreground window leaves none; the next window down does not take its place.
    EXPECT_EQ(desktop.Foreground(), 0u);
    EXPECT_EQ(desktop.RemoveWindow(tagA, 0x20), ERROR_INVALID_WINDOW_HANDLE);
    // Another process cannot remove a window by naming its own handle number.
    EXPECT_EQ(desktop.RemoveWindow(tagA, 0x20), ERROR_INVALID_WINDOW_HANDLE);
    // B's window has the same own number, 0x20, and is untouched by A's removal.
    EXPECT_EQ(desktop.Find(std::nullopt, "Skylet"), GlobalWindow(tagB, 0x20));
}

TEST_F(DesktopServiceTest, WindowsBeyondTheQuotaOrWithImpossibleHandlesAreRefused) {
    std::shared_ptr<RecordingPeer> a;
    const std::uint32_t tag = Join(a, 1);
    // Handles 2, 4, 6 and 8 make four windows, exactly the limit.
    for (std::uint32_t own = 2; own <= 8; own += 2) {
        EXPECT_EQ(desktop.AddWindow(tag, own, 1, "C", "t"), ERROR_SUCCESS);
    }
    // 10 is a usable handle, so this refusal comes from the quota alone.
    EXPECT_EQ(desktop.AddWindow(tag, 10, 1, "C", "t"), ERROR_NOT_ENOUGH_QUOTA);
    // The quota is already used up here, yet the error names the handle: the handle is checked
    // before the count. Zero and a number with bit 31 set are both refused.
    EXPECT_EQ(desktop.AddWindow(tag, 0, 1, "C", "t"), ERROR_INVALID_WINDOW_HANDLE);
    EXPECT_EQ(desktop.AddWindow(tag, 0x80000000u, 1, "C", "t"), ERROR_INVALID_WINDOW_HANDLE);
    // tag + 1 was not given to any process.
    EXPECT_EQ(desktop.AddWindow(tag + 1, 10, 1, "C", "t"), ERROR_INVALID_WINDOW_HANDLE);
}

TEST_F(DesktopServiceTest, ASendIsRunByTheWindowsProcessAndAnsweredByItsReply) {
    std::shared_ptr<RecordingPeer> a, b;
    const std::uint32_t tagA = Join(a, 1);
    const std::uint32_t tagB = Join(b, 2);
    ASSERT_EQ(desktop.AddWindow(tagB, 0x30, 5, "C", "B"), ERROR_SUCCESS);

    Outcome outcome;
    // Send returns before there is an answer; the callback runs when the reply or an error
    // arrives. That's why outcome is still open after the delivery has been checked.
    desktop.Send(tagA, GlobalWindow(tagB, 0x30), WM_USER + 1, 1, 0x9A, Into(outcome));
    const auto delivered = b->Take();
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(delivered[0].window, 0x30u);  // the process's own handle
    EXPECT_EQ(delivered[0].message, WM_USER + 1);
    EXPECT_EQ(delivered[0].lParam, 0x9Au);
    EXPECT_FALSE(outcome.done);

    // Knowing the call number isn't enough: a reply counts only when it comes from the process the
    // message was delivered to.
    desktop.Reply(tagA, delivered[0].call, ERROR_SUCCESS, 1);  // not A's to answer
    EXPECT_FALSE(outcome.done);
    desktop.Reply(tagB, delivered[0].call, ERROR_SUCCESS, 0xBEEF);
    EXPECT_TRUE(outcome.done);
    EXPECT_EQ(outcome.error, ERROR_SUCCESS);
    EXPECT_EQ(outcome.result, 0xBEEFu);
    desktop.Reply(tagB, delivered[0].call, ERROR_SUCCESS, 1);  // a second reply changes nothing
    EXPECT_EQ(outcome.result, 0xBEEFu);

    // Messages whose parameters point into the sender's memory never cross.
    Outcome text;
    // For WM_SETTEXT and WM_GETTEXT, lParam is an address in the sender's memory, which means
    // nothing in another process. Send reports the refusal through its callback, Post through its
    // return value, and nothing is delivered for either.
    desktop.Send(tagA, GlobalWindow(tagB, 0x30), WM_SETTEXT, 0, 0x1000, Into(text));
    EXPECT_EQ(text.error, static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(desktop.Post(GlobalWindow(tagB, 0x30), WM_GETTEXT, 8, 0x1000),
              static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_TRUE(b->Take().empty());

    EXPECT_EQ(desktop.Post(GlobalWindow(tagB, 0x30), WM_USER + 1, 1, 0x9B), ERROR_SUCCESS);
    const auto posted = b->Take();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].call, 0u);
    EXPECT_EQ(posted[0].lParam, 0x9Bu);
    // A's peer saw no traffic: the answer to its send went through the callback, not through a
    // delivery.
    EXPECT_TRUE(a->Take().empty());
}

TEST_F(DesktopServiceTest, AProcessThatExitsTakesItsWindowsAndAnswersItsWaitingSenders) {
    std::shared_ptr<RecordingPeer> a, b;
    const std::uint32_t tagA = Join(a, 1);
    const std::uint32_t tagB = Join(b, 2);
    ASSERT_EQ(desktop.AddWindow(tagB, 0x30, 5, "C", "Halvo Ravlan"), ERROR_SUCCESS);
    ASSERT_EQ(desktop.SetForeground(GlobalWindow(tagB, 0x30)), ERROR_SUCCESS);
    Outcome waiting;
    // Left unanswered on purpose, so that Detach finds a sender waiting.
    desktop.Send(tagA, GlobalWindow(tagB, 0x30), WM_CLOSE, 0, 0, Into(waiting));
    ASSERT_FALSE(waiting.done);

    // The waiting send is answered before Detach returns, with the same error that a window which
    // doesn't exist gives.
    desktop.Detach(tagB);
    EXPECT_TRUE(waiting.done);
    EXPECT_EQ(waiting.error, static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
    EXPECT_EQ(desktop.Find(std::nullopt, "Halvo Ravlan"), 0u);
    EXPECT_EQ(desktop.Foreground(), 0u);

    Outcome late;
    // The handle still carries the departed process's tag, so this send is answered within the
    // call and does not wait.
    desktop.Send(tagA, GlobalWindow(tagB, 0x30), WM_CLOSE, 0, 0, Into(late));
    EXPECT_TRUE(late.done);
    EXPECT_EQ(late.error, static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
    EXPECT_EQ(desktop.Post(GlobalWindow(tagB, 0x30), WM_CLOSE, 0, 0),
              static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
    // Tags are never given again, so the old handle stays dead.
    std::shared_ptr<RecordingPeer> c;
    EXPECT_NE(Join(c, 3), tagB);
}

TEST_F(DesktopServiceTest, AProcessCannotPileUpMoreSendsThanItsQuota) {
    std::shared_ptr<RecordingPeer> a, b;
    const std::uint32_t tagA = Join(a, 1);
    const std::uint32_t tagB = Join(b, 2);
    Outcome first, second, third;
    // Window 0x30 was not added to the desktop, yet the first two sends are delivered: the tag
    // inside the handle is enough to route them.
    desktop.Send(tagA, GlobalWindow(tagB, 0x30), WM_USER + 1, 0, 0, Into(first));
    desktop.Send(tagA, GlobalWindow(tagB, 0x30), WM_USER + 2, 0, 0, Into(second));
    desktop.Send(tagA, GlobalWindow(tagB, 0x30), WM_USER + 3, 0, 0, Into(third));
    // The refused send is answered within the call, and B receives two messages, not three.
    EXPECT_TRUE(third.done);
    EXPECT_EQ(third.error, static_cast<DWORD>(ERROR_NOT_ENOUGH_QUOTA));
    const auto delivered = b->Take();
    ASSERT_EQ(delivered.size(), 2u);
    // The reply frees one of the two places. The second send still holds the other, so the fourth
    // brings the count back to two and waits instead of failing.
    desktop.Reply(tagB, delivered[0].call, ERROR_SUCCESS, 0);
    Outcome fourth;
    desktop.Send(tagA, GlobalWindow(tagB, 0x30), WM_USER + 4, 0, 0, Into(fourth));
    EXPECT_FALSE(fourth.done);
}

TEST_F(DesktopServiceTest, RegisteredMessagesFoldNamesAndStayInTheirRange) {
    const UINT first = desktop.RegisterMessage("CheckSkyletIsRunning");
    EXPECT_EQ(first, kFirstRegisteredMessage);
    EXPECT_EQ(desktop.RegisterMessage("checkskyletisrunning"), first);
    EXPECT_NE(desktop.RegisterMessage("CloseExitSkylet"), first);
    // A name may have 1 to 255 characters. The empty name and one of 256 are refused with 0, and
    // 255 still gets a number.
    EXPECT_EQ(desktop.RegisterMessage(""), 0u);
    EXPECT_EQ(desktop.RegisterMessage(std::string(256, 'x')), 0u);
    EXPECT_NE(desktop.RegisterMessage(std::string(255, 'x')), 0u);

    UINT last = 0;
    // Registers new names until the table gives 0, which breaks out of the loop; last then holds
    // the highest number handed out. The condition lets the first round run while last is still 0.
    for (int i = 0; last != 0 || i == 0; ++i) {
        const UINT number = desktop.RegisterMessage("name" + std::to_string(i));
        if (number == 0) {
            break;
        }
        last = number;
    }
    // The numbers run up to and including the end of the range before the table counts as full.
    EXPECT_EQ(last, kLastRegisteredMessage);
    EXPECT_EQ(desktop.RegisterMessage("one more"), 0u);
    EXPECT_EQ(desktop.RegisterMessage("CHECKSKYLETISRUNNING"), first);  // old names still answer
}

TEST_F(DesktopServiceTest, TrayIconsFollowWin32RulesAndAClickReachesTheOwner) {
    std::shared_ptr<RecordingPeer> a;
    const std::uint32_t tag = Join(a, 77);
    const std::uint64_t owner = GlobalWindow(tag, 0x40);
    ASSERT_EQ(desktop.AddWindow(tag, 0x40, 1, "C", "Skylet"), ERROR_SUCCESS);
    const IconEntry icon{owner,      120, NIF_MESSAGE | NIF_ICON | NIF_TIP, WM_USER + 1, 120, 0,
                         "Wireless", 120};

    // A change needs an icon that exists, and none has been added yet.
    EXPECT_EQ(desktop.NotifyIcon(tag, NIM_MODIFY, icon), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(desktop.NotifyIcon(tag, NIM_ADD, icon), ERROR_SUCCESS);
    EXPECT_EQ(desktop.NotifyIcon(tag, NIM_ADD, IconEntry{owner, 120, NIF_ICON, 0, 121, 0, "", 121}),
              ERROR_INVALID_PARAMETER);  // an add of an icon that exists changes nothing
    // The flags name the icon alone, so the zero callback message and empty tip in this entry are
    // ignored, not stored.
    EXPECT_EQ(
        desktop.NotifyIcon(tag, NIM_MODIFY, IconEntry{owner, 120, NIF_ICON, 0, 121, 0, "", 121}),
        ERROR_SUCCESS);
    auto icons = desktop.Icons();
    ASSERT_EQ(icons.size(), 1u);
    EXPECT_EQ(icons[0].icon, 121u);
    EXPECT_EQ(icons[0].picture, 121u);    // what `simhost ui tray` shows
    EXPECT_EQ(icons[0].tip, "Wireless");  // not named by the change's flags: kept
    EXPECT_EQ(icons[0].callbackMessage, WM_USER + 1);
    // No field of the entries passed in holds 77; the desktop fills in the pid from the one given
    // to Attach.
    EXPECT_EQ(icons[0].pid, 77u);

    // A click arrives as a post of the message the icon was added with: the icon's id in wParam,
    // the mouse message in lParam, and the window as the process's own handle 0x40.
    EXPECT_EQ(desktop.ClickIcon(owner, 120, WM_RBUTTONUP), ERROR_SUCCESS);
    const auto clicks = a->Take();
    ASSERT_EQ(clicks.size(), 1u);
    EXPECT_EQ(clicks[0].window, 0x40u);
    EXPECT_EQ(clicks[0].message, WM_USER + 1);
    EXPECT_EQ(clicks[0].wParam, 120u);
    EXPECT_EQ(clicks[0].lParam, WM_RBUTTONUP);
    // 121 is the icon's picture, not its id, so there is nothing to click.
    EXPECT_EQ(desktop.ClickIcon(owner, 121, WM_LBUTTONDOWN), ERROR_INVALID_PARAMETER);

    EXPECT_EQ(desktop.NotifyIcon(tag, NIM_DELETE, icon), ERROR_SUCCESS);
    EXPECT_EQ(desktop.NotifyIcon(tag, NIM_DELETE, icon), ERROR_INVALID_PARAMETER);
    EXPECT_TRUE(desktop.Icons().empty());
    // 7 is not a notification operation, and is refused as a bad parameter.
    EXPECT_EQ(desktop.NotifyIcon(tag, 7, icon), ERROR_INVALID_PARAMETER);
}

TEST_F(DesktopServiceTest, IconsVanishWithTheirWindowOrProcessAndAreLimited) {
    std::shared_ptr<RecordingPeer> a, b;
    const std::uint32_t tagA = Join(a, 1);
    const std::uint32_t tagB = Join(b, 2);
    ASSERT_EQ(desktop.AddWindow(tagA, 0x40, 1, "C", "A"), ERROR_SUCCESS);
    const std::uint64_t owner = GlobalWindow(tagA, 0x40);
    // The 0u in these checks is ERROR_SUCCESS. With a limit of two, ids 1 and 2 are accepted and 3
    // is refused.
    EXPECT_EQ(desktop.NotifyIcon(tagA, NIM_ADD, IconEntry{owner, 1, 0, 0, 0, 0, "", 0}), 0u);
    EXPECT_EQ(desktop.NotifyIcon(tagA, NIM_ADD, IconEntry{owner, 2, 0, 0, 0, 0, "", 0}), 0u);
    EXPECT_EQ(desktop.NotifyIcon(tagA, NIM_ADD, IconEntry{owner, 3, 0, 0, 0, 0, "", 0}),
              static_cast<DWORD>(ERROR_NOT_ENOUGH_QUOTA));
    // A has used up its icons, but B can still add one: the count is kept per process. The icon is
    // accepted although B has not added window 0x40, and its id 1 does not clash with A's.
    EXPECT_EQ(desktop.NotifyIcon(tagB, NIM_ADD,
                                 IconEntry{GlobalWindow(tagB, 0x40), 1, 0, 0, 0, 0, "", 0}),
              0u);
    // Takes both of A's icons along, so the one left is B's.
    EXPECT_EQ(desktop.RemoveWindow(tagA, 0x40), 0u);
    ASSERT_EQ(desktop.Icons().size(), 1u);
    desktop.Detach(tagB);
    EXPECT_TRUE(desktop.Icons().empty());
}

TEST_F(DesktopServiceTest, PowerResumeEndsOnceEveryTopLevelWindowAnsweredOrWentAway) {
    std::shared_ptr<RecordingPeer> a, b;
    const std::uint32_t tagA = Join(a, 1);
    const std::uint32_t tagB = Join(b, 2);
    ASSERT_EQ(desktop.AddWindow(tagA, 0x10, 1, "C", "one"), 0u);
    ASSERT_EQ(desktop.AddWindow(tagA, 0x12, 1, "C", "two"), 0u);
    ASSERT_EQ(desktop.AddWindow(tagB, 0x10, 1, "C", "three"), 0u);
    // Has no value until the callback runs, so "not finished" can be told from "finished with 0".
    std::optional<std::uint32_t> reached;
    desktop.PowerResume([&](std::uint32_t count) { reached = count; });
    const auto toA = a->Take();
    const auto toB = b->Take();
    ASSERT_EQ(toA.size(), 2u);
    ASSERT_EQ(toB.size(), 1u);
    for (const Delivered& each : toA) {
        EXPECT_EQ(each.message, WM_POWERBROADCAST);
        EXPECT_EQ(each.wParam, PBT_APMRESUMESUSPEND);
        desktop.Reply(tagA, each.call, ERROR_SUCCESS, TRUE);
    }
    // Both of A's windows have answered, but B's has not, so the broadcast is still open.
    EXPECT_FALSE(reached);
    // B's exit settles its outstanding send and so ends the broadcast, but a window that went away
    // is not counted: two of the three are reported.
    desktop.Detach(tagB);
    ASSERT_TRUE(reached);
    EXPECT_EQ(*reached, 2u);

    DesktopService empty;
    std::optional<std::uint32_t> none;
    // With no windows there is nothing to wait for, and the callback runs with 0 before the call
    // returns.
    empty.PowerResume([&](std::uint32_t count) { none = count; });
    EXPECT_EQ(none, 0u);
}

TEST(DesktopWireTest, ListsComeInPagesThatFitAFrameAndParseBack) {
    std::vector<desktopwire::WindowEntry> windows;
    // Long titles make the list too big for one page. The changing letter and numbers make each
    // entry different, so the comparison at the end would show a lost, repeated or misplaced one.
    for (std::uint32_t i = 0; i < 40; ++i) {
        windows.push_back({GlobalWindow(i + 1, 2 * i + 2), i, i * 3, "Class",
                           desktopwire::CutText(std::string(5000, 'a' + (i % 26)))});
    }
    std::vector<desktopwire::WindowEntry> read;
    std::uint32_t first = 0;
    int pages = 0;
    while (first < windows.size()) {
        std::string page;
        // Fills page with entries starting at first and returns the index where the next page
        // begins.
        const std::uint32_t next = desktopwire::Page(windows, first, page);
        // A page without progress would make this loop endless, so it stops the test.
        ASSERT_GT(next, first);
        EXPECT_LE(page.size(), desktopwire::kPageBytes);
        // Parse adds to what read already holds, so the list is put together page by page.
        ASSERT_TRUE(desktopwire::Parse(page, read));
        first = next;
        ++pages;
    }
    EXPECT_GT(pages, 1);
    EXPECT_EQ(read, windows);

    std::string broken;
    desktopwire::Append(broken, windows[0]);
    // One byte short of a whole entry: Parse has to report failure and not accept a partial one.
    broken.pop_back();
    std::vector<desktopwire::WindowEntry> none;
    EXPECT_FALSE(desktopwire::Parse(broken, none));
    // A cut never splits a character.
    EXPECT_EQ(desktopwire::CutText("ab\xC3\xA9", 3), "ab");
}

}  // namespace
}  // namespace simhost
