// The cost of the platform's synchronisation on the real clock: what every request, poll and
// message pays.
#include <benchmark/benchmark.h>

#include "win32/clock.h"
#include "win32/sync.h"
#include "win32/thread.h"

namespace {

// The event is auto-reset (second argument FALSE), so each wait finds it already set, returns
// without blocking and clears it for the next pass. No thread switch is timed.
void BM_SetEventThenWait(benchmark::State& state) {
    HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    for (auto _ : state) {
        SetEvent(event);
        benchmark::DoNotOptimize(WaitForSingleObject(event, INFINITE));
    }
    CloseHandle(event);
}
BENCHMARK(BM_SetEventThenWait);

void BM_UncontendedCriticalSection(benchmark::State& state) {
    CRITICAL_SECTION section;
    InitializeCriticalSection(&section);
    for (auto _ : state) {
        EnterCriticalSection(&section);
        LeaveCriticalSection(&section);
    }
    DeleteCriticalSection(&section);
}
BENCHMARK(BM_UncontendedCriticalSection);

struct PingPong {
    HANDLE ping = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    HANDLE pong = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    bool stop = false;  // handed over through the ping event
};

// Looks at stop after each wake and before answering, so the last ping ends the thread without a
// pong.
DWORD Ponger(LPVOID parameter) {
    auto* game = static_cast<PingPong*>(parameter);
    for (;;) {
        WaitForSingleObject(game->ping, INFINITE);
        if (game->stop) {
            return 0;
        }
        SetEvent(game->pong);
    }
}

// One round trip between two threads through two auto-reset events.
void BM_PingPongBetweenTwoThreads(benchmark::State& state) {
    PingPong game;
    HANDLE thread = CreateThread(nullptr, 0, Ponger, &game, 0, nullptr);
    for (auto _ : state) {
        SetEvent(game.ping);
        WaitForSingleObject(game.pong, INFINITE);
    }
    // Set before the ping, because Ponger reads it only after a wake. In the other order it could
    // miss the stop, answer and wait again, and the wait on the thread below would not return.
    game.stop = true;
    SetEvent(game.ping);
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    CloseHandle(game.ping);
    CloseHandle(game.pong);
}
// Part of each round trip runs on the other thread while this one sleeps, so wall time is used
// rather than this thread's CPU time.
BENCHMARK(BM_PingPongBetweenTwoThreads)->UseRealTime();

void BM_GetTickCount(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(GetTickCount());
    }
}
BENCHMARK(BM_GetTickCount);

}  // namespace
