/*
 * Reads the platform clock for drivers, handing back its tick count, tick rate and system time in
 * LARGE_INTEGERs; a null frequency pointer is skipped.
 */
#include "ddk/ke_time.h"

#include "win32/clock.h"

LARGE_INTEGER KeQueryPerformanceCounter(LARGE_INTEGER* performanceFrequency) {
    if (performanceFrequency != nullptr) {
        performanceFrequency->QuadPart = win32::kPerformanceFrequency;
    }
    LARGE_INTEGER counter;
    counter.QuadPart = win32::PerformanceCounterNow();
    return counter;
}

void KeQuerySystemTime(LARGE_INTEGER* currentTime) {
    currentTime->QuadPart = win32::SystemTimeNow();
}
