#include "thread_wait.h"

#include "win32/messages.h"
#include "win32/sync.h"

DWORD WaitForThreadAnsweringSends(HANDLE thread) {
    for (;;) {
        const DWORD result = MsgWaitForMultipleObjects(1, &thread, FALSE, INFINITE, QS_SENDMESSAGE);
        if (result != WAIT_OBJECT_0 + 1) {
            return result;
        }
        // Looking at the queue runs the messages sent to this thread; posted ones stay queued.
        MSG message;
        PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE);
    }
}
