// Kernel events and waits. A KEVENT is embedded in driver records that are allocated zeroed
// and never destroyed, so it is plain storage that KeInitializeEvent turns into a waitable
// object of the platform's one waiting mechanism; a kernel thread waiting on it is idle to the
// manual clock like any other waiting thread.
#pragma once

#include "ddk/ke_irql.h"
#include "win32/types.h"

enum EVENT_TYPE { NotificationEvent, SynchronizationEvent };
enum KWAIT_REASON { Executive = 0, UserRequest = 6 };
enum KPROCESSOR_MODE : CHAR { KernelMode = 0, UserMode = 1 };
using KPRIORITY = LONG;

struct KEVENT {
    alignas(void*) unsigned char object[48];
};
using PKEVENT = KEVENT*;
using PLARGE_INTEGER = LARGE_INTEGER*;

void KeInitializeEvent(PKEVENT event, EVENT_TYPE type, BOOLEAN state);
// Returns the previous signal state. A synchronization event releases one waiter and resets.
LONG KeSetEvent(PKEVENT event, KPRIORITY increment, BOOLEAN wait);
LONG KeResetEvent(PKEVENT event);
void KeClearEvent(PKEVENT event);
LONG KeReadStateEvent(PKEVENT event);

// Waits for an event (the only dispatcher object our drivers wait on). timeout: null waits for
// ever; negative is relative in 100-ns units; positive is an absolute system time; zero only
// tests. Returns STATUS_SUCCESS or STATUS_TIMEOUT. A wait that could block at DISPATCH_LEVEL is
// a bug check.
NTSTATUS KeWaitForSingleObject(PVOID object, KWAIT_REASON waitReason, KPROCESSOR_MODE waitMode,
                               BOOLEAN alertable, PLARGE_INTEGER timeout);
