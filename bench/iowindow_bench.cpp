// What one request costs in the I/O window: its 556-byte record and a 19996-byte information
// buffer allocated, zero-filled and freed, alone and with threads competing.
#include <benchmark/benchmark.h>

#include "iowindow/io_window.h"

namespace {

void BM_RecordAndListBuffer(benchmark::State& state) {
    iowindow::IoWindow* window = iowindow::IoWindow::ForProcess();
    for (auto _ : state) {
        iowindow::IoBuffer record = window->Allocate(556);
        iowindow::IoBuffer list = window->Allocate(19996);
        benchmark::DoNotOptimize(record.Data());
        benchmark::DoNotOptimize(list.Data());
    }
}
BENCHMARK(BM_RecordAndListBuffer)->ThreadRange(1, 8)->UseRealTime();

void BM_SmallRequest(benchmark::State& state) {
    iowindow::IoWindow* window = iowindow::IoWindow::ForProcess();
    for (auto _ : state) {
        iowindow::IoBuffer record = window->Allocate(556);
        iowindow::IoBuffer value = window->Allocate(4);
        benchmark::DoNotOptimize(record.Data());
        benchmark::DoNotOptimize(value.Data());
    }
}
BENCHMARK(BM_SmallRequest)->ThreadRange(1, 8)->UseRealTime();

}  // namespace
