// The slot tests' computer: an in-process simulated computer on the manual clock, the slot table
// initialised, a SlotHost that records what the slot operations do to the view, and helpers to
// read the adapters' request trace.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "adapter_slots.h"
#include "ferrox.h"
#include "in_process_computer.h"
#include "win32/tests/thread_helpers.h"
#include "win32/thread.h"

using namespace std::chrono_literals;

// Every call as one line of text, so a test compares the whole sequence at once.
class RecordingHost : public SlotHost {
  public:
    void ClearDeviceList() override { Record("clear"); }
    void AddDeviceItem(int item, const std::string& text, int slotNumber) override {
        Record("item " + std::to_string(item) + " \"" + text + "\" slot " +
               std::to_string(slotNumber));
    }
    void EnablePages(bool enable) override { Record(enable ? "enable" : "disable"); }
    void PostAdapterNotify(WPARAM wParam, LPARAM lParam) override {
        Record("notify " + std::to_string(wParam) + " " + std::to_string(lParam));
    }
    void AfterSlotOpened(AdapterSlot& slot) override {
        Record("opened slot " + std::to_string(slot.number));
    }

    std::vector<std::string> Take() {
        std::lock_guard hold(mutex);
        return std::exchange(calls, {});
    }

  private:
    void Record(std::string call) {
        std::lock_guard hold(mutex);
        calls.push_back(std::move(call));
    }
    std::mutex mutex;
    std::vector<std::string> calls;
};

class SlotTest : public InProcessComputer {
  protected:
    void BootSlots(const std::string& scenario) {
        Boot(scenario);
        InitializeAdapterSlots();
        RadioStateChanged = 0;
    }

    void TearDown() override {
        if (computer) {
            for (AdapterSlot& slot : AdapterSlots) {
                if (slot.Copy().open != 0) {
                    WhileClockMoves([&] { CloseSlot(host, slot); });
                }
            }
            DeleteAdapterSlotLocks();
        }
        InProcessComputer::TearDown();
    }

    // CloseSlot waits for the poll thread: the call runs on a thread of the clock while this
    // thread moves the clock.
    void WhileClockMoves(std::function<void()> work) {
        win32::testing::RunWhileClockMoves(clock.clock(), std::move(work), 1ms);
    }

    // Runs whole poll cycles of every open slot (opened at one moment, so their cycles fall
    // together). A poll thread waiting for a request's answer looks idle to the manual clock while
    // the in-process transport's delivery thread (not a participant) brings the answer, so the
    // clock alone cannot tell when a cycle is over: each cycle is waited for by its count.
    void RunPollCycles(int cycles) {
        for (int cycle = 0; cycle < cycles; ++cycle) {
            ULONG before[AdapterSlotCount] = {};
            bool open[AdapterSlotCount] = {};
            for (int number = 0; number < AdapterSlotCount; ++number) {
                const AdapterSlotState state = AdapterSlots[number].Copy();
                open[number] = state.open != 0;
                before[number] = state.pollCycles;
            }
            ASSERT_TRUE(
                clock->Advance(std::chrono::milliseconds(AdapterSlots[0].cycleMilliseconds)));
            for (int number = 0; number < AdapterSlotCount; ++number) {
                if (open[number]) {
                    ASSERT_TRUE(WaitForCycle(AdapterSlots[number], before[number]));
                }
            }
        }
    }

    // Real time, bounded: the cycle's requests need no simulated time.
    static bool WaitForCycle(AdapterSlot& slot, ULONG completedBefore) {
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        while (slot.Copy().pollCycles == completedBefore) {
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            std::this_thread::sleep_for(100us);
        }
        return true;
    }

    // The library's record of the adapter with this device name ("{...}").
    AdapterInfoRecord InfoOf(const std::string& deviceName) {
        AdapterInfoRecord info{};
        for (ULONG result = W32N_GetFirstAdapterRegistryInfo(&info); result == 0;
             result = W32N_GetNextAdapterRegistryInfo(&info)) {
            if (deviceName == info.name) {
                return info;
            }
        }
        ADD_FAILURE() << "no adapter " << deviceName;
        return AdapterInfoRecord{};
    }

    // Binds the adapter to the slot as BindAdapters does, without the vendor check, and opens it.
    BOOL BindAndOpen(AdapterSlot& slot, const std::string& deviceName, const BYTE mac[6]) {
        const AdapterInfoRecord info = InfoOf(deviceName);
        {
            SlotLock hold(slot);
            slot.state.boundInfo = info;
            std::memcpy(slot.state.macAddress, mac, 6);
        }
        return OpenSlot(host, slot, info);
    }

    ULONGLONG LastSequence() {
        const TraceSnapshot all = computer->TraceSnapshotOf();
        return all.entries.empty() ? 0 : all.entries.back().sequence;
    }
    // The OIDs the adapter was asked for after trace entry `after`, in order.
    std::vector<NDIS_OID> OidsSince(ULONGLONG after, const std::string& deviceName) {
        TraceFilter filter;
        filter.adapter = deviceName;
        filter.afterSequence = after;
        std::vector<NDIS_OID> oids;
        for (const TraceEntry& entry : computer->TraceSnapshotOf(filter).entries) {
            oids.push_back(entry.oid);
        }
        return oids;
    }

    RecordingHost host;
};
