// Interrupt request levels, tracked per thread. Nothing is masked here: the level only records
// what the code running on this thread may do, so that a wait at DISPATCH_LEVEL (where Windows
// must never block) is caught as the bug it is.
#pragma once

#include "win32/types.h"

using KIRQL = UCHAR;
using PKIRQL = KIRQL*;

inline constexpr KIRQL PASSIVE_LEVEL = 0;
inline constexpr KIRQL APC_LEVEL = 1;
inline constexpr KIRQL DISPATCH_LEVEL = 2;

KIRQL KeGetCurrentIrql();
// Raising to a lower level, or lowering to a higher one, is a bug check as on Windows.
void KeRaiseIrql(KIRQL newIrql, PKIRQL oldIrql);
void KeLowerIrql(KIRQL newIrql);

// Runs a scope at a raised level and lowers again on leaving it: the adapters' threads wrap
// their indications and completions in one, as they would run at DISPATCH_LEVEL on Windows.
class IrqlScope {
  public:
    explicit IrqlScope(KIRQL level) { KeRaiseIrql(level, &previous); }
    ~IrqlScope() { KeLowerIrql(previous); }
    IrqlScope(const IrqlScope&) = delete;
    IrqlScope& operator=(const IrqlScope&) = delete;

  private:
    KIRQL previous = PASSIVE_LEVEL;
};
