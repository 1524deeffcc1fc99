// Spin locks as drivers embed them: a KSPIN_LOCK is a pointer-sized word, zero when free, so it
// lives in zeroed driver memory without construction. Acquiring raises the thread to
// DISPATCH_LEVEL and releasing lowers it again; a holder never waits, so contenders spin briefly
// and then yield instead of sleeping.
#pragma once

#include "ddk/ke_irql.h"
#include "win32/types.h"

using KSPIN_LOCK = ULONG_PTR;
using PKSPIN_LOCK = KSPIN_LOCK*;

void KeInitializeSpinLock(PKSPIN_LOCK spinLock);
void KeAcquireSpinLock(PKSPIN_LOCK spinLock, PKIRQL oldIrql);
void KeReleaseSpinLock(PKSPIN_LOCK spinLock, KIRQL newIrql);
// For callers already at DISPATCH_LEVEL; the level does not change.
void KeAcquireSpinLockAtDpcLevel(PKSPIN_LOCK spinLock);
void KeReleaseSpinLockFromDpcLevel(PKSPIN_LOCK spinLock);
