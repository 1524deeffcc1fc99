// Loading, the control device, bindings made by NDIS and by applications, unbinding, the Plug
// and Play answers and unloading.
#include "ferrox5_fixture.h"

namespace ferrox5_test {
namespace {

// A fake adapter that refuses the first opens, so NDIS's own offer fails and only an
// application's later bind by name makes the binding.
class RefusingMiniport : public FakeMiniport {
  public:
    using FakeMiniport::FakeMiniport;
    // Each refusal uses up one count, and once refuse is 0 the opens go to the ordinary fake
    // adapter.
    NDIS_STATUS Open(MiniportOpen open) override {
        if (refuse > 0) {
            --refuse;
            return NDIS_STATUS_OPEN_FAILED;
        }
        return FakeMiniport::Open(open);
    }
    // The default of 1 is spent by the offer NDIS makes during Load, so the next open, made for an
    // application, succeeds.
    std::atomic<int> refuse{1};
};

// The binding list as a handle reads it: (origin, name) in list order.
std::vector<std::pair<ULONG, std::string>> BindingList(UserProcess& user, PFILE_OBJECT file) {
    auto request = user.DriverQuery(file, OID_DRV_BINDING_LIST, 512);
    EXPECT_EQ(request->Record().status, NDIS_STATUS_SUCCESS);
    std::vector<std::pair<ULONG, std::string>> list;
    // Walks fixed-size entries from the start of the buffer until one with origin 0, which ends
    // the list. Names lie elsewhere in the same buffer, and nameOffset counts from the buffer's
    // start, not from the entry.
    for (std::size_t offset = 0;; offset += sizeof(BindingListEntry)) {
        BindingListEntry entry;
        std::memcpy(&entry, request->info.Data() + offset, sizeof(entry));
        if (entry.origin == 0) {
            break;
        }
        list.emplace_back(entry.origin, std::string(reinterpret_cast<char*>(request->info.Data()) +
                                                    entry.nameOffset));
    }
    return list;
}

// The adapter is added before Load, so the binding comes from NDIS's offer and not from an
// application. That is why both flags are set and the list gives the NDIS origin.
TEST_F(Ferrox5Test, LoadsBindsPresentAdaptersAndOpensByDosName) {
    auto adapter = AddAdapter();
    ASSERT_EQ(Load(), STATUS_SUCCESS);
    EXPECT_EQ(ndis.BindingCount(kAdapterName), 1u);
    PFILE_OBJECT file = user.OpenAdapter();
    auto flags = user.DriverQuery(file, OID_DRV_BINDING_FLAGS, 4);
    EXPECT_EQ(flags->InfoUlong(), BINDING_FLAG_NDIS_HAS_BOUND | BINDING_FLAG_ANY_BINDING);
    EXPECT_EQ(BindingList(user, file),
              (std::vector<std::pair<ULONG, std::string>>{{BINDING_ORIGIN_NDIS, kAdapterAnsi}}));
}

TEST_F(Ferrox5Test, FallsBackToNdis40AndWorksTheSame) {
    auto adapter = AddAdapter();
    // Little-endian 0x2710, which is the 10000 expected below. A value that comes back from the
    // adapter shows that requests work over the older registration too.
    adapter->oidValues[OID_GEN_LINK_SPEED] = {0x10, 0x27, 0, 0};
    ndis.SetRefuseNdis50(true);
    ASSERT_EQ(Load(), STATUS_SUCCESS);
    PFILE_OBJECT file = user.OpenAdapter();
    auto speed =
        user.Call(file, IOCTL_NDIS_REQUEST, NdisRequestQueryInformation, OID_GEN_LINK_SPEED, 4);
    EXPECT_EQ(speed->Record().status, NDIS_STATUS_SUCCESS);
    EXPECT_EQ(speed->InfoUlong(), 10000u);
}

// Adapter names match without regard to case: the lower-case open joins the existing binding, so
// the count stays 1 and the list keeps the spelling NDIS gave.
TEST_F(Ferrox5Test, ApplicationBindInAnotherCaseSharesTheNdisBinding) {
    auto adapter = AddAdapter();
    ASSERT_EQ(Load(), STATUS_SUCCESS);
    std::string lower = kAdapterAnsi;
    for (char& c : lower) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    PFILE_OBJECT file = user.OpenAdapter(lower);
    EXPECT_EQ(ndis.BindingCount(kAdapterName), 1u);
    EXPECT_EQ(BindingList(user, file),
              (std::vector<std::pair<ULONG, std::string>>{{BINDING_ORIGIN_NDIS, kAdapterAnsi}}));
    // A binding NDIS made outlives the last application handle on it.
    user.Close(file);
    EXPECT_EQ(ndis.BindingCount(kAdapterName), 1u);
}

TEST_F(Ferrox5Test, ApplicationBindingClosesWithItsLastInstance) {
    auto adapter = std::make_shared<RefusingMiniport>(kAdapterName);
    ASSERT_NE(ndis.AddMiniport(adapter), nullptr);
    ASSERT_EQ(Load(), STATUS_SUCCESS);
    // The refused offer must leave no binding behind, otherwise the opens below would join it and
    // the origin would not be the application's.
    ASSERT_EQ(ndis.BindingCount(kAdapterName), 0u);

    // The first open makes the binding and the second shares it, so two handles give a count of 1.
    PFILE_OBJECT first = user.OpenAdapter();
    PFILE_OBJECT second = user.OpenAdapter();
    EXPECT_EQ(ndis.BindingCount(kAdapterName), 1u);
    EXPECT_EQ(
        BindingList(user, first),
        (std::vector<std::pair<ULONG, std::string>>{{BINDING_ORIGIN_APPLICATION, kAdapterAnsi}}));
    // NDIS's offer failed, but it was an NDIS bind all the same: the flag tells that NDIS has
    // tried, from the moment its bind handler made a binding record.
    auto flags = user.DriverQuery(first, OID_DRV_BINDING_FLAGS, 4);
    EXPECT_EQ(flags->InfoUlong(), BINDING_FLAG_NDIS_HAS_BOUND | BINDING_FLAG_ANY_BINDING);

    // A binding made for an application lives as long as its instances: one handle left keeps it,
    // and closing the last one closes the adapter.
    user.Close(first);
    EXPECT_EQ(ndis.BindingCount(kAdapterName), 1u);
    user.Close(second);
    EXPECT_EQ(ndis.BindingCount(kAdapterName), 0u);
}

TEST_F(Ferrox5Test, BindFailuresCompleteWithTheirStatus) {
    auto adapter = std::make_shared<RefusingMiniport>(kAdapterName);
    // Load spends the first refusal and the first Bind below the second, so later opens of this
    // adapter are no longer refused.
    adapter->refuse = 2;
    ASSERT_NE(ndis.AddMiniport(adapter), nullptr);
    ASSERT_EQ(Load(), STATUS_SUCCESS);
    PFILE_OBJECT file = user.Open();
    EXPECT_EQ(user.Bind(file, kAdapterAnsi), NDIS_STATUS_OPEN_FAILED);
    EXPECT_EQ(user.Bind(file, "\\Device\\{Nobody}"), NDIS_STATUS_ADAPTER_NOT_FOUND);
    // Opening an instance needs a binding that already exists, and the failed binds above made
    // none.
    EXPECT_EQ(user.OpenInstance(file, kAdapterAnsi), STATUS_NO_SUCH_DEVICE);
    // The adapter would accept an open by now, so the failed allocation is the only cause left for
    // the error.
    ndis.FailNextAllocations(1);
    EXPECT_EQ(user.Bind(file, kAdapterAnsi), STATUS_INSUFFICIENT_RESOURCES);
    // Pended opens finish the request from the adapter's thread.
    adapter->openAnswer = Answer::Pend;
    EXPECT_EQ(user.Bind(file, kAdapterAnsi), STATUS_SUCCESS);
    // The lookup succeeds even for a name that no adapter has.
    EXPECT_EQ(user.NameControl(file, IOCTL_LOOKUP_ADAPTER, "anything"), STATUS_SUCCESS);
}

// The last argument false sends the name without its NUL, so the driver has to take the input
// length as the end of the name.
TEST_F(Ferrox5Test, NamesWithoutTheirNulEndWithTheInput) {
    auto adapter = AddAdapter();
    ASSERT_EQ(Load(), STATUS_SUCCESS);
    PFILE_OBJECT file = user.Open();
    EXPECT_EQ(user.NameControl(file, IOCTL_OPEN_INSTANCE, kAdapterAnsi, false), STATUS_SUCCESS);
    // The first 20 characters of a good name must not match: the whole name is compared, not a
    // prefix.
    EXPECT_EQ(user.NameControl(file, IOCTL_OPEN_INSTANCE, kAdapterAnsi.substr(0, 20), false),
              STATUS_NO_SUCH_DEVICE);
    // An empty name is no special case for a bind; it fails like the name of an adapter that does
    // not exist.
    EXPECT_EQ(user.NameControl(file, IOCTL_BIND_ADAPTER, "", false), NDIS_STATUS_ADAPTER_NOT_FOUND);
}

TEST_F(Ferrox5Test, OnTheNineXFamilyTheInputIsTheCountedName) {
    Kernel old{KernelSettings{1, 0}};  // Windows 98: WDM 1.00
    KernelScope oldScope(old);
    // This kernel has an NdisSystem of its own, so the adapter, the driver and the process are all
    // set up on it, and the fixture's own are left alone.
    NdisSystem& oldNdis = NdisSystem::Of(old);
    auto adapter = std::make_shared<FakeMiniport>(kAdapterName);
    ASSERT_NE(oldNdis.AddMiniport(adapter), nullptr);
    ASSERT_EQ(old.Io().LoadDriver(FERROX5_SERVICE_NAME, Ferrox5DriverEntry), STATUS_SUCCESS);
    UserProcess process(old.Io());
    PFILE_OBJECT file = process.Open();
    // The name goes as raw two-byte characters, hence twice the character count in bytes, and the
    // input length alone ends it. The ANSI spelling that works on the other family finds no device
    // here.
    std::string wide(reinterpret_cast<const char*>(kAdapterName.data()), kAdapterName.size() * 2);
    EXPECT_EQ(process.NameControl(file, IOCTL_OPEN_INSTANCE, wide, false), STATUS_SUCCESS);
    EXPECT_EQ(process.NameControl(file, IOCTL_OPEN_INSTANCE, kAdapterAnsi), STATUS_NO_SUCH_DEVICE);
}

// Checks the answer to each event alone, then the whole power cycle. An answer of
// NDIS_STATUS_NOT_SUPPORTED matters for power: it makes NDIS unbind the driver when the adapter
// leaves D0.
TEST_F(Ferrox5Test, PlugAndPlayAnswers) {
    auto adapter = AddAdapter();
    ASSERT_EQ(Load(), STATUS_SUCCESS);
    struct Case {
        NET_PNP_EVENT_CODE event;
        NET_DEVICE_POWER_STATE power;
        NDIS_STATUS answer;
    } cases[] = {
        {NetEventSetPower, NetDeviceStateD0, NDIS_STATUS_SUCCESS},
        {NetEventQueryPower, NetDeviceStateD3, NDIS_STATUS_SUCCESS},
        {NetEventQueryRemoveDevice, NetDeviceStateD0, NDIS_STATUS_SUCCESS},
        {NetEventCancelRemoveDevice, NetDeviceStateD0, NDIS_STATUS_SUCCESS},
        {NetEventReconfigure, NetDeviceStateD0, NDIS_STATUS_SUCCESS},
        {NetEventBindsComplete, NetDeviceStateD0, NDIS_STATUS_SUCCESS},
        {NetEventBindList, NetDeviceStateD0, NDIS_STATUS_NOT_SUPPORTED},
        {NetEventPnPCapabilities, NetDeviceStateD0, NDIS_STATUS_NOT_SUPPORTED},
        {NetEventMaximum, NetDeviceStateD0, NDIS_STATUS_NOT_SUPPORTED},
    };
    for (const Case& c : cases) {
        NET_DEVICE_POWER_STATE power = c.power;
        EXPECT_EQ(ndis.DeliverPnPEvent(kAdapterName, c.event, &power, sizeof(power)), c.answer)
            << "event " << c.event;
    }
    // Any power state but D0: not handled, so NDIS unbinds us and offers the adapter again at
    // D0.
    NET_DEVICE_POWER_STATE d2 = NetDeviceStateD2;
    EXPECT_EQ(ndis.DeliverPnPEvent(kAdapterName, NetEventSetPower, &d2, sizeof(d2)),
              NDIS_STATUS_NOT_SUPPORTED);
    // Unlike the single event above, this takes the adapter through the change itself: the binding
    // is gone at D3 and a new one is there after the return to D0.
    EXPECT_EQ(ndis.SetMiniportPower(kAdapterName, NetDeviceStateD3), NDIS_STATUS_SUCCESS);
    EXPECT_EQ(ndis.BindingCount(kAdapterName), 0u);
    EXPECT_EQ(ndis.SetMiniportPower(kAdapterName, NetDeviceStateD0), NDIS_STATUS_SUCCESS);
    EXPECT_EQ(ndis.BindingCount(kAdapterName), 1u);
}

TEST_F(Ferrox5Test, UnbindUnderOpenHandlesCancelsReadsAndLeavesHandlesWithoutBinding) {
    auto adapter = AddAdapter();
    ASSERT_EQ(Load(), STATUS_SUCCESS);
    PFILE_OBJECT file = user.OpenAdapter();
    PFILE_OBJECT other = user.OpenAdapter();
    auto first = user.QueueRead(file, 100);
    auto second = user.QueueRead(other, 100, true);
    ASSERT_EQ(first->returned, STATUS_PENDING);

    // The reads are checked right after this with Done and not Wait, so the unbind must have
    // completed them before the removal returns.
    ASSERT_TRUE(ndis.RemoveMiniport(kAdapterName));
    for (Read* read : {first.get(), second.get()}) {
        ASSERT_TRUE(read->done.Done());
        EXPECT_EQ(read->done.status, STATUS_CANCELLED);
        EXPECT_EQ(read->done.information, 0u);
        // The information is 0, yet the capture header has been written: its status tells the
        // reader that the binding closed, and frameLength 0 that no frame came.
        EXPECT_EQ(read->Header().status, NDIS_STATUS_CLOSING);
        EXPECT_EQ(read->Header().frameLength, 0u);
    }
    // Every control request finds no binding now.
    auto pass =
        user.Call(file, IOCTL_NDIS_REQUEST, NdisRequestQueryInformation, OID_GEN_LINK_SPEED, 4);
    // The status depends on the kind of request: the pass-through and reads give
    // STATUS_INVALID_HANDLE, the driver's own OIDs and the filter program STATUS_UNSUCCESSFUL.
    // Closing the handle still succeeds.
    EXPECT_EQ(pass->done.status, STATUS_INVALID_HANDLE);
    auto own = user.DriverQuery(file, OID_DRV_INTERFACE_VERSION, 4);
    EXPECT_EQ(own->done.status, STATUS_UNSUCCESSFUL);
    auto read = user.QueueRead(file, 100);
    EXPECT_EQ(read->done.status, STATUS_INVALID_HANDLE);
    EXPECT_EQ(user.SetProgram(file, {}), STATUS_UNSUCCESSFUL);
    EXPECT_EQ(user.Close(file), STATUS_SUCCESS);
}

// A pool that hands out what was just freed puts the next adapter's binding where the unbound
// one was: the old handle must still find nothing, not the other adapter.
TEST_F(Ferrox5Test, AStaleHandleFindsNothingWhenANewBindingTakesTheFreedAddress) {
    ndis.ReuseFreedMemory();
    auto first = AddAdapter();
    ASSERT_EQ(Load(), STATUS_SUCCESS);
    PFILE_OBJECT stale = user.OpenAdapter();
    // The removal has to come before the second adapter is added, so that the freed binding is
    // there for the new one to take.
    ASSERT_TRUE(ndis.RemoveMiniport(kAdapterName));
    auto second = AddAdapter(kSecondName);
    // Only the second adapter has this speed. If the old handle reached it by address, the query
    // below would succeed instead of failing with STATUS_INVALID_HANDLE.
    second->oidValues[OID_GEN_LINK_SPEED] = {0x10, 0x27, 0, 0};
    PFILE_OBJECT fresh = user.OpenAdapter(kSecondAnsi);

    auto pass =
        user.Call(stale, IOCTL_NDIS_REQUEST, NdisRequestQueryInformation, OID_GEN_LINK_SPEED, 4);
    EXPECT_EQ(pass->done.status, STATUS_INVALID_HANDLE);
    EXPECT_EQ(user.DriverQuery(stale, OID_DRV_BINDING_LIST, 512)->done.status, STATUS_UNSUCCESSFUL);
    iowindow::IoBuffer frame = user.Allocate(60);
    Completion sent;
    kernel.Io().DeviceControl(*user.process, stale, IOCTL_SEND_FRAME, frame.UserAddress(), 60, 0, 0,
                              sent.Callback());
    ASSERT_TRUE(sent.Wait());
    EXPECT_EQ(sent.status, STATUS_INVALID_HANDLE);
    // The send must not merely fail: no frame may have gone out on the other adapter.
    EXPECT_TRUE(second->SentFrames().empty());

    // Closing the old handle must not release anything of the new binding, which the query on the
    // fresh handle then confirms.
    EXPECT_EQ(user.Close(stale), STATUS_SUCCESS);
    auto speed =
        user.Call(fresh, IOCTL_NDIS_REQUEST, NdisRequestQueryInformation, OID_GEN_LINK_SPEED, 4);
    EXPECT_EQ(speed->Record().status, NDIS_STATUS_SUCCESS);
    EXPECT_EQ(speed->InfoUlong(), 10000u);
}

TEST_F(Ferrox5Test, UnloadClosesBindingsAndCancelsQueuedReads) {
    auto adapter = AddAdapter();
    auto second = AddAdapter(kSecondName);
    ASSERT_EQ(Load(), STATUS_SUCCESS);
    PFILE_OBJECT file = user.OpenAdapter();
    PFILE_OBJECT other = user.OpenAdapter(kSecondAnsi);
    auto read = user.QueueRead(file, 64);
    auto otherRead = user.QueueRead(other, 64);
    adapter->closeAnswer = Answer::Pend;  // the unload waits for a close that pends

    // Both reads are checked without waiting, so the unload must have cancelled them by the time
    // it returns, on the adapter whose close pends as well as on the other.
    ASSERT_EQ(kernel.Io().UnloadDriver(driver), STATUS_SUCCESS);
    EXPECT_EQ(read->done.status, STATUS_CANCELLED);
    EXPECT_EQ(otherRead->done.status, STATUS_CANCELLED);
    EXPECT_EQ(ndis.BindingCount(kAdapterName), 0u);
    EXPECT_EQ(ndis.BindingCount(kSecondName), 0u);
    PFILE_OBJECT none = nullptr;
    // The control device's name must be gone too, or a process could still open the unloaded
    // driver.
    EXPECT_EQ(kernel.Io().Open(*user.process, FERROX5_DOS_NAME, &none),
              STATUS_OBJECT_NAME_NOT_FOUND);
    // Loading again in the same computer starts from fresh globals.
    ASSERT_EQ(Load(), STATUS_SUCCESS);
    // The adapter stayed in the NDIS system across the unload, so the new load is offered it again
    // and binds once.
    EXPECT_EQ(ndis.BindingCount(kAdapterName), 1u);
}

}  // namespace
}  // namespace ferrox5_test
