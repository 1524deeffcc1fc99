// Waiting for a worker thread from the user-interface thread without a deadlock: the worker may
// be sending a message to one of our windows (a device-list change) at the very moment we wait
// for it to end, and that message only runs when this thread looks at its queue.
#pragma once

#include "win32/types.h"

// Waits until `thread` has ended, running the messages other threads send to the calling thread
// meanwhile. WAIT_OBJECT_0 when it ended, WAIT_FAILED for a bad handle.
DWORD WaitForThreadAnsweringSends(HANDLE thread);
