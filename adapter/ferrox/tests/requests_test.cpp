// Opening and closing adapters and NDIS requests through them: the caller's OVERLAPPED and the
// wait flag, many threads on one handle, and the failures callers see.
#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "ferrox_fixture.h"
#include "iowindow/io_window.h"
#include "win32/errors.h"
#include "win32/ndis_oids.h"
#include "win32/ndis_request.h"
#include "win32/ntstatus.h"
#include "win32/sync.h"

namespace ferrox_test {
namespace {

const std::string kAx10Device = std::string("\\Device\\") + kAx10Id;

// A query's record and buffer in the process's window, as the request functions make them.
struct Query {
    Query(NDIS_OID oid, ULONG length) {
        // This is the same window that Boot hands to the connection, so buffers allocated from it
        // can be reached by requests that travel over that connection.
        iowindow::IoWindow* window = iowindow::IoWindow::ForProcess();
        record = window->Allocate(sizeof(RequestRecord));
        info = window->Allocate(length);
        Record()->requestType = NdisRequestQueryInformation;
        Record()->oid = oid;
        // The record carries the buffer's address as the window gives it out with UserAddress,
        // while the test itself reads the answer through Data(). The record holds only this
        // address, so info has to last as long as the record is in use.
        Record()->informationBuffer = info.UserAddress();
        Record()->informationBufferLength = length;
    }
    RequestRecord* Record() { return reinterpret_cast<RequestRecord*>(record.Data()); }
    ULONG Ulong() const {
        // Copying avoids any demand on the buffer's alignment. The query must have been made with
        // a length of at least 4.
        ULONG value = 0;
        std::memcpy(&value, info.Data(), sizeof(value));
        return value;
    }
    iowindow::IoBuffer record;
    iowindow::IoBuffer info;
};

std::vector<BYTE> UlongBytes(ULONG value) {
    std::vector<BYTE> bytes(4);
    std::memcpy(bytes.data(), &value, 4);
    return bytes;
}

TEST_F(FerroxTest, OpenQueryAndCloseWithTheCallersOverlapped) {
    auto adapter = BootXpWithAx10();
    adapter->oidValues[OID_802_3_CURRENT_ADDRESS] = {0x00, 0x0A, 0x1B, 0x2C, 0x3D, 0x4E};
    // The adapter now pends its requests instead of answering within the call, so the wait flag
    // makes a difference: with 1 the function itself has to wait for the completion.
    adapter->requestAnswer = Answer::Pend;

    const W32N_HANDLE handle = W32N_OpenAdapterA(kAx10Device.c_str());
    ASSERT_GT(handle, 0);
    // A manual-reset event, not signalled at first. The check with timeout 0 further down
    // therefore proves that the request set it, and does not clear it by looking.
    HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    OVERLAPPED overlapped{};
    overlapped.hEvent = event;
    Query query(OID_802_3_CURRENT_ADDRESS, 6);
    EXPECT_EQ(W32N_MakeNdisRequest(handle, query.Record(), &overlapped, 1), 0u);
    // The last byte of the address shows that the full six bytes arrived, not just the start of
    // them.
    EXPECT_EQ(query.info.Data()[5], 0x4E);
    EXPECT_EQ(query.Record()->bytesWritten, 6u);
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0) << "the caller's event was used";

    // Wait flag 0: the request may still run; it ends on the caller's OVERLAPPED.
    Query later(OID_802_3_CURRENT_ADDRESS, 6);
    const ULONG started = W32N_MakeNdisRequest(handle, later.Record(), &overlapped, 0);
    // Both results are right, depending on whether the adapter's answer arrives before the call
    // returns. Only after NDIS_STATUS_PENDING must the caller wait before it reads the buffer.
    if (started == static_cast<ULONG>(NDIS_STATUS_PENDING)) {
        EXPECT_EQ(WaitForSingleObject(event, INFINITE), WAIT_OBJECT_0);
    } else {
        EXPECT_EQ(started, 0u);
    }
    EXPECT_EQ(later.info.Data()[0], 0x00);
    EXPECT_EQ(later.info.Data()[5], 0x4E);

    // An OID the adapter does not know: its status comes back as the result.
    Query unknown(0x00FFEE01, 4);
    // This OID has no entry in oidValues. Only a result other than 0 is asked for, not a
    // particular status.
    EXPECT_NE(W32N_MakeNdisRequest(handle, unknown.Record(), &overlapped, 1), 0u);

    EXPECT_TRUE(W32N_CloseAdapter(handle));
    EXPECT_FALSE(W32N_CloseAdapter(handle)) << "a handle closes once";
    EXPECT_EQ(W32N_GetLastError(), static_cast<ULONG>(ERROR_INVALID_HANDLE));
    // A closed handle must also be refused for requests, not just for a second close.
    Query closed(OID_802_3_CURRENT_ADDRESS, 6);
    EXPECT_NE(W32N_MakeNdisRequest(handle, closed.Record(), &overlapped, 1), 0u);
    CloseHandle(event);
}

TEST_F(FerroxTest, FailedOpensGiveMinusOneAndAReason) {
    auto adapter = BootXpWithAx10();
    EXPECT_EQ(W32N_OpenAdapterA("\\Device\\{00000000-0000-0000-0000-000000000000}"),
              W32N_INVALID_HANDLE);
    // For a well-formed name without an adapter only some error is required. The empty name below
    // is held to ERROR_INVALID_PARAMETER exactly.
    EXPECT_NE(W32N_GetLastError(), static_cast<ULONG>(ERROR_SUCCESS));
    EXPECT_EQ(W32N_OpenAdapterA(""), W32N_INVALID_HANDLE);
    EXPECT_EQ(W32N_GetLastError(), static_cast<ULONG>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(W32N_OpenAdapterA(nullptr), W32N_INVALID_HANDLE);

    // Handles that were never handed out find nothing, whatever their value.
    Query query(OID_802_3_CURRENT_ADDRESS, 6);
    // Nothing is open in this test, so each value has to miss. The list includes -1, the value a
    // failed open returns, which a caller may pass on unchecked.
    for (W32N_HANDLE bogus : {0, -1, 1, 0x7FFFFFFF, 0x1001}) {
        EXPECT_NE(W32N_MakeNdisRequest(bogus, query.Record(), nullptr, 1), 0u) << bogus;
        EXPECT_FALSE(W32N_CloseAdapter(bogus)) << bogus;
    }
}

TEST_F(FerroxTest, HandlesAreNeverReusedForANewerAdapter) {
    auto adapter = BootXpWithAx10();
    const W32N_HANDLE first = W32N_OpenAdapterA(kAx10Device.c_str());
    ASSERT_GT(first, 0);
    ASSERT_TRUE(W32N_CloseAdapter(first));
    // Opening the same adapter straight after the close is the case in which a freed handle value
    // would most easily come back. If it did, a caller still holding the old one would reach the
    // new binding.
    const W32N_HANDLE second = W32N_OpenAdapterA(kAx10Device.c_str());
    ASSERT_GT(second, 0);
    EXPECT_NE(first, second);
    Query query(OID_802_3_CURRENT_ADDRESS, 6);
    EXPECT_NE(W32N_MakeNdisRequest(first, query.Record(), nullptr, 1), 0u);
    EXPECT_TRUE(W32N_CloseAdapter(second));
}

// Four threads (the driver's four request slots per binding) with requests pended by the
// adapter: every answer is the right one for its thread's own OID.
TEST_F(FerroxTest, ThreadsShareOneHandle) {
    auto adapter = BootXpWithAx10();
    constexpr int kThreads = 4;
    constexpr int kRounds = 40;
    for (int t = 0; t < kThreads; ++t) {
        // Each thread has its own OID and value, so a mixed-up completion shows: thread 2 asks for
        // 0x00FF0102 and must read 1002. The table is filled before the threads start and is not
        // changed by the test afterwards.
        adapter->oidValues[0x00FF0100 + t] = UlongBytes(1000 + t);
    }
    adapter->requestAnswer = Answer::Pend;
    const W32N_HANDLE handle = W32N_OpenAdapterA(kAx10Device.c_str());
    ASSERT_GT(handle, 0);

    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            // Event and OVERLAPPED belong to one thread, because each describes a single request
            // at a time; shared ones would let one thread's completion wake another.
            HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
            OVERLAPPED overlapped{};
            overlapped.hEvent = event;
            for (int round = 0; round < kRounds; ++round) {
                Query query(0x00FF0100 + t, 4);
                // The value is compared only when the request succeeded, since a failed one leaves
                // no answer to judge.
                if (W32N_MakeNdisRequest(handle, query.Record(), &overlapped, 1) != 0 ||
                    query.Ulong() != static_cast<ULONG>(1000 + t)) {
                    wrong++;
                }
            }
            CloseHandle(event);
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_TRUE(W32N_CloseAdapter(handle));
}

// More threads than request slots: a request that finds all four busy fails with the driver's
// NDIS_STATUS_RESOURCES, and every other one still gets its own answer.
TEST_F(FerroxTest, MoreThreadsThanSlotsFailCleanly) {
    auto adapter = BootXpWithAx10();
    constexpr int kThreads = 8;
    for (int t = 0; t < kThreads; ++t) {
        adapter->oidValues[0x00FF0200 + t] = UlongBytes(2000 + t);
    }
    adapter->requestAnswer = Answer::Pend;
    const W32N_HANDLE handle = W32N_OpenAdapterA(kAx10Device.c_str());
    ASSERT_GT(handle, 0);

    std::atomic<int> wrong{0};
    std::atomic<int> answered{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 30; ++round) {
                Query query(0x00FF0200 + t, 4);
                // No OVERLAPPED is passed; with the wait flag set the call still has to return the
                // final status.
                const ULONG status = W32N_MakeNdisRequest(handle, query.Record(), nullptr, 1);
                if (status == 0 && query.Ulong() == static_cast<ULONG>(2000 + t)) {
                    answered++;
                } else if (status != static_cast<ULONG>(NDIS_STATUS_RESOURCES)) {
                    wrong++;
                }
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(wrong.load(), 0);
    // How many of the 240 requests find a slot depends on timing. Without this check the test
    // would pass even if each of them were refused.
    EXPECT_GT(answered.load(), 0);
    EXPECT_TRUE(W32N_CloseAdapter(handle));
}

TEST_F(FerroxTest, CloseWaitsForRequestsStillRunning) {
    auto adapter = BootXpWithAx10();
    adapter->oidValues[OID_GEN_LINK_SPEED] = UlongBytes(540000);
    adapter->requestAnswer = Answer::Hold;
    const W32N_HANDLE handle = W32N_OpenAdapterA(kAx10Device.c_str());
    ASSERT_GT(handle, 0);

    // Starts at a value that is not success, so the final check can pass only if the requester
    // stored a 0.
    std::atomic<ULONG> status{0xFFFFFFFF};
    Query query(OID_GEN_LINK_SPEED, 4);
    std::thread requester(
        [&] { status = W32N_MakeNdisRequest(handle, query.Record(), nullptr, 1); });
    // The close must meet a request that is already with the adapter. Without this loop it could
    // run first, and the request would be refused for its closed handle.
    while (adapter->HeldCount() == 0) {
        std::this_thread::yield();
    }
    // The same thread releases the held request only after this call, so the close has to return
    // while the request is still outstanding; blocking until it ended would deadlock.
    EXPECT_TRUE(W32N_CloseAdapter(handle));
    adapter->ReleaseHeld();
    requester.join();
    // The request began before the close, so it still ends with success and its value. The join
    // comes first, because the thread writes status and uses query, which live on this stack.
    EXPECT_EQ(status.load(), 0u);
    EXPECT_EQ(query.Ulong(), 540000u);
}

}  // namespace
}  // namespace ferrox_test
