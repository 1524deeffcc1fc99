// Registration, binding and unbinding, opening and closing adapters.
#include <chrono>

#include "ndis_test_fixture.h"
#include "win32/clock.h"
#include "win32/handles.h"
#include "win32/thread.h"

namespace {

using NdisBinding = NdisFixture;

// Registers a protocol with nothing but a version and a name filled in, and deregisters it on
// success so that each case starts without a leftover registration. The status of the registration
// must survive, yet the deregister call writes to the same variable.
NDIS_STATUS RegisterWith(UCHAR major, UCHAR minor, UINT length) {
    NDIS_PROTOCOL_CHARACTERISTICS characteristics{};
    characteristics.MajorNdisVersion = major;
    characteristics.MinorNdisVersion = minor;
    RtlInitUnicodeString(&characteristics.Name, u"Probe");
    NDIS_HANDLE handle = nullptr;
    NDIS_STATUS status = NDIS_STATUS_FAILURE;
    NdisRegisterProtocol(&status, &handle, &characteristics, length);
    if (status == NDIS_STATUS_SUCCESS) {
        NdisDeregisterProtocol(&status, handle);
    }
    return status;
}

// The length must cover the structure of the claimed version but may be larger: 4.0 passes with
// the 5.0 size, while 5.0 with the 4.0 size and 4.0 one byte short are bad characteristics. A
// version outside the accepted ones fails as a version even when its length would do. The refusal
// switch touches 5.0 and leaves 4.0 working.
TEST_F(NdisBinding, RegistrationChecksVersionAgainstLength) {
    constexpr UINT k50 = sizeof(NDIS50_PROTOCOL_CHARACTERISTICS);
    constexpr UINT k40 = sizeof(NDIS40_PROTOCOL_CHARACTERISTICS);
    struct Case {
        UCHAR major, minor;
        UINT length;
        bool refuse50;
        NDIS_STATUS expected;
    } cases[] = {
        {5, 0, k50, false, NDIS_STATUS_SUCCESS},
        {4, 0, k40, false, NDIS_STATUS_SUCCESS},
        {4, 0, k50, false, NDIS_STATUS_SUCCESS},
        {5, 0, k40, false, NDIS_STATUS_BAD_CHARACTERISTICS},
        {4, 0, k40 - 1, false, NDIS_STATUS_BAD_CHARACTERISTICS},
        {3, 0, k40, false, NDIS_STATUS_BAD_VERSION},
        {5, 1, k50, false, NDIS_STATUS_BAD_VERSION},
        {5, 0, k50, true, NDIS_STATUS_BAD_VERSION},
        {4, 0, k40, true, NDIS_STATUS_SUCCESS},
    };
    for (const Case& c : cases) {
        ndis.SetRefuseNdis50(c.refuse50);
        EXPECT_EQ(RegisterWith(c.major, c.minor, c.length), c.expected)
            << int(c.major) << "." << int(c.minor) << " length " << c.length << " refuse "
            << c.refuse50;
    }
}

TEST_F(NdisBinding, FallbackTo40BindsAndWorksTheSame) {
    auto adapter = AddAdapter();
    ndis.SetRefuseNdis50(true);
    ASSERT_EQ(protocol.Register(5), NDIS_STATUS_BAD_VERSION);
    // The failed attempt must leave no handle behind, or the second registration would start from
    // a stale one.
    EXPECT_EQ(protocol.Handle(), nullptr);
    ASSERT_EQ(protocol.Register(4), NDIS_STATUS_SUCCESS);
    EXPECT_EQ(protocol.BoundNames(), std::vector<std::u16string>{kAdapter});
    // The adapter was there before any registration, so this one binding was made while
    // Register(4) ran.
    EXPECT_EQ(ndis.BindingCount(kAdapter), 1u);
}

TEST_F(NdisBinding, AdapterArrivingBindsEveryProtocolAndSelectsMedium) {
    ASSERT_EQ(protocol.Register(5), NDIS_STATUS_SUCCESS);
    auto adapter = AddAdapter();
    TestBinding* binding = protocol.BindingFor(kAdapter);
    ASSERT_NE(binding, nullptr);
    EXPECT_EQ(binding->mediumIndex, 1u);  // 802.5 comes first in the array, 802.3 is supported
    EXPECT_NE(binding->bindContext, nullptr);
    // Opened at once: the bind handler answered with the open's status, no completion handler.
    EXPECT_TRUE(protocol.CallsOf("open").empty());
}

TEST_F(NdisBinding, ProtocolRegisteringFindsAdaptersPresent) {
    auto first = AddAdapter(u"\\Device\\{A}");
    auto second = AddAdapter(u"\\Device\\{B}");
    ASSERT_EQ(protocol.Register(5), NDIS_STATUS_SUCCESS);
    EXPECT_EQ(protocol.OpenBindings(), 2u);
    EXPECT_EQ(ndis.AddMiniport(MakeAdapter(u"\\DEVICE\\{a}")), nullptr);  // same name, any case
}

TEST_F(NdisBinding, PendedOpenFinishesBindFromAdapterThread) {
    ASSERT_EQ(protocol.Register(5), NDIS_STATUS_SUCCESS);
    auto adapter = MakeAdapter();
    adapter->openAnswer = Answer::Pend;
    // Because AddMiniport returns after the bind has finished, the checks below need no wait even
    // though the open completed on the adapter's thread.
    ASSERT_NE(ndis.AddMiniport(adapter), nullptr);  // waits for NdisCompleteBindAdapter
    ASSERT_EQ(protocol.OpenBindings(), 1u);
    auto opens = protocol.CallsOf("open");
    ASSERT_EQ(opens.size(), 1u);
    EXPECT_EQ(opens[0].status, NDIS_STATUS_SUCCESS);
    EXPECT_EQ(opens[0].thread, adapter->AdapterThread());
    EXPECT_EQ(opens[0].irql, DISPATCH_LEVEL);
}

TEST_F(NdisBinding, OpenFailures) {
    ASSERT_EQ(protocol.Register(5), NDIS_STATUS_SUCCESS);
    auto adapter = AddAdapter();
    TestBinding* binding = nullptr;
    EXPECT_EQ(protocol.OpenByName(u"\\Device\\{Nobody}", &binding), NDIS_STATUS_ADAPTER_NOT_FOUND);
    // Replaces the list offered by later opens; the binding made by AddAdapter is not affected.
    // Neither entry suits the adapter, so the open fails on the medium although the name is found.
    protocol.media = {NdisMedium802_5, NdisMediumFddi};
    EXPECT_EQ(protocol.OpenByName(kAdapter, &binding), NDIS_STATUS_UNSUPPORTED_MEDIA);
    protocol.media = {NdisMediumDix, NdisMedium802_3};
    // Device names are matched without regard to case.
    std::u16string upper = kAdapter;
    for (auto& c : upper) {
        c = RtlUpcaseUnicodeChar(c);
    }
    EXPECT_EQ(protocol.OpenByName(upper, &binding), NDIS_STATUS_SUCCESS);
    // The index is the position in the caller's list: 802.3 now comes second, after Dix.
    EXPECT_EQ(binding->mediumIndex, 1u);
    // One binding from the adapter's arrival and one from the open just made.
    EXPECT_EQ(ndis.BindingCount(kAdapter), 2u);
}

TEST_F(NdisBinding, CloseImmediateAndPended) {
    ASSERT_EQ(protocol.Register(5), NDIS_STATUS_SUCCESS);
    auto adapter = AddAdapter();
    TestBinding* second = nullptr;
    ASSERT_EQ(protocol.OpenByName(kAdapter, &second), NDIS_STATUS_SUCCESS);

    EXPECT_EQ(protocol.Close(protocol.BindingFor(kAdapter)), NDIS_STATUS_SUCCESS);
    // A close answered at once gives its status through the call, and the completion handler is
    // not used as well.
    EXPECT_TRUE(protocol.CallsOf("close").empty());
    adapter->closeAnswer = Answer::Hold;
    NDIS_STATUS status = NDIS_STATUS_FAILURE;
    // Called directly, without the protocol's own Close, so that the pending answer and the moment
    // before completion can both be observed. The test therefore drops its record with Forget
    // later on.
    NdisCloseAdapter(&status, second->handle);
    EXPECT_EQ(status, NDIS_STATUS_PENDING);
    EXPECT_TRUE(protocol.CallsOf("close").empty());
    // Lets the held close complete; the handler runs on the adapter's thread, and the records are
    // read after this call.
    adapter->ReleaseHeld();
    auto closes = protocol.CallsOf("close");
    ASSERT_EQ(closes.size(), 1u);
    EXPECT_EQ(closes[0].thread, adapter->AdapterThread());
    EXPECT_EQ(ndis.BindingCount(kAdapter), 0u);
    protocol.Forget(second);

    // The adapter completing before the call returns still reads as pending to the protocol.
    adapter->closeAnswer = Answer::Pend;
    for (int i = 0; i < 20; ++i) {
        TestBinding* binding = nullptr;
        ASSERT_EQ(protocol.OpenByName(kAdapter, &binding), NDIS_STATUS_SUCCESS);
        NdisCloseAdapter(&status, binding->handle);
        EXPECT_EQ(status, NDIS_STATUS_PENDING);
        // The completion may arrive after NdisCloseAdapter has returned, so the adapter is drained
        // before the handler calls are counted.
        adapter->Drain();
        // One call from the held close plus one per round: in the first round, with i = 0, that
        // makes 2.
        EXPECT_EQ(protocol.CallsOf("close").size(), 2u + i);
        protocol.Forget(binding);
    }
}

TEST_F(NdisBinding, DeregisterUnbindsEveryBinding) {
    auto first = AddAdapter(u"\\Device\\{A}");
    auto second = AddAdapter(u"\\Device\\{B}");
    ASSERT_EQ(protocol.Register(5), NDIS_STATUS_SUCCESS);
    second->closeAnswer = Answer::Pend;  // the unbind handler waits for this close
    // Returns with both bindings gone, including the one whose close had to complete on another
    // thread.
    protocol.Deregister();
    EXPECT_EQ(protocol.CallsOf("unbind").size(), 2u);
    EXPECT_EQ(protocol.OpenBindings(), 0u);
    // Both counts are unsigned, so a sum of zero means that each is zero.
    EXPECT_EQ(ndis.BindingCount(u"\\Device\\{A}") + ndis.BindingCount(u"\\Device\\{B}"), 0u);
    // A later adapter is offered to nobody.
    auto third = AddAdapter(u"\\Device\\{C}");
    // Still the two binds from registration; the third adapter added none.
    EXPECT_EQ(protocol.CallsOf("bind").size(), 2u);
}

TEST_F(NdisBinding, AdapterLeavingUnbindsAndHalts) {
    ASSERT_EQ(protocol.Register(5), NDIS_STATUS_SUCCESS);
    auto adapter = AddAdapter();
    // By the time this returns, the protocol has been unbound and the adapter halted, in one call.
    ASSERT_TRUE(ndis.RemoveMiniport(kAdapter));
    EXPECT_TRUE(adapter->halted);
    EXPECT_EQ(protocol.CallsOf("unbind").size(), 1u);
    EXPECT_EQ(protocol.OpenBindings(), 0u);
    EXPECT_TRUE(ndis.MiniportNames().empty());
    // The name is gone, so a second removal finds nothing and says so.
    EXPECT_FALSE(ndis.RemoveMiniport(kAdapter));
    // Back again: bound again.
    auto again = AddAdapter();
    EXPECT_EQ(protocol.OpenBindings(), 1u);
}

TEST(NdisKernels, TwoKernelsNeverMeet) {
    Kernel first;
    Kernel second;
    auto adapter = std::make_shared<FakeMiniport>(kAdapter);
    // The adapter goes into the second kernel while the protocol lives in the first, so neither
    // the automatic bind nor an open by name may find it.
    ASSERT_NE(NdisSystem::Of(second).AddMiniport(adapter), nullptr);
    KernelScope scope(first);
    // Declared after the scope and so destroyed before it, while the first kernel is still
    // current.
    TestProtocol protocol{first};
    ASSERT_EQ(protocol.Register(5), NDIS_STATUS_SUCCESS);
    EXPECT_EQ(protocol.OpenBindings(), 0u);
    TestBinding* binding = nullptr;
    EXPECT_EQ(protocol.OpenByName(kAdapter, &binding), NDIS_STATUS_ADAPTER_NOT_FOUND);
}

}  // namespace

namespace {

// Shared by the test and its two threads, and must outlive both. The adding thread writes added;
// the test reads it after waiting for that thread.
struct SlowBind {
    Kernel* kernel;
    std::shared_ptr<FakeMiniport> adapter;
    bool added = false;
};

DWORD AddAdapterThread(LPVOID parameter) {
    auto* slow = static_cast<SlowBind*>(parameter);
    slow->added = NdisSystem::Of(*slow->kernel).AddMiniport(slow->adapter) != nullptr;
    return 0;
}

DWORD SlowAdapterThread(LPVOID parameter) {
    auto* slow = static_cast<SlowBind*>(parameter);
    // Counts on the manual clock, so it ends when the test has advanced 50 ms, not by itself.
    Sleep(50);  // the adapter takes 50 ms to open
    slow->adapter->ReleaseHeld();
    return 0;
}

// NDIS waits for a pended bind through the platform's waiting mechanism, so on the manual clock
// the thread adding the adapter counts as idle and time can move until the adapter answers.
TEST(NdisClock, PendedBindWaitsAsAnIdleThread) {
    win32::ManualClockScope clock;
    clock->SetWatchdog(std::chrono::milliseconds(5000));
    Kernel kernel;
    KernelScope scope(kernel);
    TestProtocol protocol{kernel};
    ASSERT_EQ(protocol.Register(5), NDIS_STATUS_SUCCESS);
    SlowBind slow{&kernel, std::make_shared<FakeMiniport>(kAdapter)};
    // Set before the adding thread starts, so that the open cannot be answered before the test is
    // ready.
    slow.adapter->openAnswer = Answer::Hold;

    HANDLE adding = CreateThread(nullptr, 0, AddAdapterThread, &slow, 0, nullptr);
    // Waits until the open has reached the adapter; otherwise the second thread could release at a
    // moment when nothing is held. Sleep(0) yields without needing the clock to move.
    while (slow.adapter->HeldCount() == 0) {
        Sleep(0);
    }
    HANDLE opening = CreateThread(nullptr, 0, SlowAdapterThread, &slow, 0, nullptr);
    // One millisecond short of the adapter's delay: the bind must still be waiting. The next step
    // reaches 50 ms, the open is answered and the adding thread can finish.
    ASSERT_TRUE(clock->Advance(std::chrono::milliseconds(49)));
    EXPECT_EQ(protocol.OpenBindings(), 0u);
    ASSERT_TRUE(clock->Advance(std::chrono::milliseconds(1)));
    // The binding count and added are read after both threads have ended, so no completion is
    // still under way.
    EXPECT_EQ(WaitForSingleObject(adding, INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(opening, INFINITE), WAIT_OBJECT_0);
    CloseHandle(adding);
    CloseHandle(opening);
    EXPECT_TRUE(slow.added);
    EXPECT_EQ(protocol.OpenBindings(), 1u);
}

}  // namespace
