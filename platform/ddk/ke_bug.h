// Faults of a driver that Windows would answer with a bug check (an IRP completed twice, an MDL
// freed twice, a wait at DISPATCH_LEVEL). We stop the process with a message naming the fault,
// so a test shows it at once instead of corrupting memory later.
#pragma once

[[noreturn]] void KeBugCheckMessage(const char* fault);
