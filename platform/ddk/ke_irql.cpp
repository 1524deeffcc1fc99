/*
 * Keeps a level per thread that KeRaiseIrql may not lower and KeLowerIrql may not raise; the same
 * level passes both checks, so nested raises to DISPATCH_LEVEL work.
 */
#include "ddk/ke_irql.h"

#include "ddk/ke_bug.h"

namespace {
thread_local KIRQL currentIrql = PASSIVE_LEVEL;
}

KIRQL KeGetCurrentIrql() {
    return currentIrql;
}

void KeRaiseIrql(KIRQL newIrql, PKIRQL oldIrql) {
    if (newIrql < currentIrql) {
        KeBugCheckMessage("KeRaiseIrql to a level below the current one");
    }
    *oldIrql = currentIrql;
    currentIrql = newIrql;
}

void KeLowerIrql(KIRQL newIrql) {
    if (newIrql > currentIrql) {
        KeBugCheckMessage("KeLowerIrql to a level above the current one");
    }
    currentIrql = newIrql;
}
