// Worker threads made from a run-time class: created suspended, given their fields, resumed, and
// kept for the creator to delete when asked.
#include <gtest/gtest.h>

#include <atomic>

#include "afxwin.h"
#include "win32/clock.h"
#include "win32/sync.h"

namespace {

std::atomic<int> passes{0};

class CCountingThread : public CWinThread {
    DECLARE_DYNCREATE(CCountingThread)
  public:
    volatile LONG stop = 0;
    int startValue = 0;
    BOOL InitInstance() override { return TRUE; }
    int Run() override {
        passes = startValue;
        while (stop == 0) {
            Sleep(200);
            ++passes;
        }
        return 3;
    }
};
IMPLEMENT_DYNCREATE(CCountingThread, CWinThread)

TEST(WorkerThreadTest, CreatedSuspendedResumedAndNotDeletedAutomatically) {
    win32::ManualClockScope clock;
    CWinThread* created =
        AfxBeginThread(RUNTIME_CLASS(CCountingThread), THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
    ASSERT_NE(created, nullptr);
    auto* thread = dynamic_cast<CCountingThread*>(created);
    ASSERT_NE(thread, nullptr);
    thread->m_bAutoDelete = FALSE;
    thread->startValue = 10;
    clock->RunUntilIdle();
    EXPECT_EQ(passes.load(), 0);  // nothing runs before the resume
    EXPECT_EQ(thread->ResumeThread(), 1u);
    clock->Advance(std::chrono::milliseconds(1000));
    EXPECT_EQ(passes.load(), 15);
    thread->stop = 1;
    clock->Advance(std::chrono::milliseconds(200));
    EXPECT_EQ(WaitForSingleObject(thread->m_hThread, INFINITE), WAIT_OBJECT_0);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeThread(thread->m_hThread, &code));
    EXPECT_EQ(code, 3u);
    delete thread;  // still ours: m_bAutoDelete was cleared
}

TEST(WorkerThreadTest, AClassThatIsNoThreadIsRefused) {
    EXPECT_EQ(AfxBeginThread(RUNTIME_CLASS(CWnd)), nullptr);
}

}  // namespace
