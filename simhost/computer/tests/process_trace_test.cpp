// A driver's dispatch routine runs on behalf of a process; the requests it sends to an adapter
// from there are traced with that process's id, as `simhost trace --process` filters them.
#include "computer/computer_services.h"
#include "computer_fixture.h"
#include "ddk/io.h"
#include "ddk/io_manager.h"

namespace {

constexpr ULONG IOCTL_PROBE_QUERY = CTL_CODE(0x8000, 0, METHOD_BUFFERED, FILE_ANY_ACCESS);
constexpr ULONG kProcessId = 4242;

NTSTATUS Finish(PIRP irp, NTSTATUS status) {
    irp->IoStatus.Status = status;
    irp->IoStatus.Information = 0;
    IoCompleteRequest(irp, IO_NO_INCREMENT);
    return status;
}

NTSTATUS DispatchOpenClose(PDEVICE_OBJECT, PIRP irp) {
    return Finish(irp, STATUS_SUCCESS);
}

// Asks the adapter for its look-ahead through the test protocol's binding, at once.
NTSTATUS DispatchControl(PDEVICE_OBJECT, PIRP irp) {
    TestProtocol* protocol = TestProtocol::Of(CurrentKernel());
    TestBinding* binding = protocol ? protocol->BindingForDevice(kAx10Name) : nullptr;
    if (binding == nullptr) {
        return Finish(irp, STATUS_DEVICE_DOES_NOT_EXIST);
    }
    TestRequest request;
    const NDIS_STATUS status = protocol->Issue(binding, request, NdisRequestQueryInformation,
                                               OID_GEN_MAXIMUM_LOOKAHEAD, std::vector<BYTE>(4));
    return Finish(irp, status == NDIS_STATUS_SUCCESS ? STATUS_SUCCESS : STATUS_UNSUCCESSFUL);
}

void ProbeUnload(PDRIVER_OBJECT driver) {
    UNICODE_STRING link;
    RtlInitUnicodeString(&link, u"\\DosDevices\\CmpProbe");
    IoDeleteSymbolicLink(&link);
    IoDeleteDevice(driver->DeviceObject);
}

NTSTATUS ProbeEntry(PDRIVER_OBJECT driver, PUNICODE_STRING) {
    UNICODE_STRING name, link;
    RtlInitUnicodeString(&name, u"\\Device\\CmpProbe");
    RtlInitUnicodeString(&link, u"\\DosDevices\\CmpProbe");
    PDEVICE_OBJECT device = nullptr;
    const NTSTATUS status =
        IoCreateDevice(driver, 0, &name, FILE_DEVICE_TRANSPORT, 0, FALSE, &device);
    if (!NT_SUCCESS(status)) {
        return status;
    }
    driver->MajorFunction[IRP_MJ_CREATE] = DispatchOpenClose;
    driver->MajorFunction[IRP_MJ_CLEANUP] = DispatchOpenClose;
    driver->MajorFunction[IRP_MJ_CLOSE] = DispatchOpenClose;
    driver->MajorFunction[IRP_MJ_DEVICE_CONTROL] = DispatchControl;
    driver->DriverUnload = ProbeUnload;
    return IoCreateSymbolicLink(&link, &name);
}

// A process whose requests carry no buffers.
class NoWindow : public UserMemory {
  public:
    BYTE* Translate(ULONG, ULONG) override { return nullptr; }
};

class ProcessTrace : public ComputerTest {};

TEST_F(ProcessTrace, RequestsFromADispatchRoutineNameTheirProcess) {
    Build(ScenarioFrom(OneAdapterJson()));
    ASSERT_EQ(computer->LoadDriver(u"CmpProbe", ProbeEntry), STATUS_SUCCESS);
    IoManager& io = computer->GetKernel().Io();
    std::shared_ptr<IoProcess> process = io.AttachProcess(std::make_shared<NoWindow>(), kProcessId);
    PFILE_OBJECT file = nullptr;
    ASSERT_EQ(io.Open(*process, u"\\\\.\\CmpProbe", &file), STATUS_SUCCESS);
    NTSTATUS completed = STATUS_PENDING;
    EXPECT_EQ(io.DeviceControl(*process, file, IOCTL_PROBE_QUERY, 0, 0, 0, 0,
                               [&](const IO_STATUS_BLOCK& status) { completed = status.Status; }),
              STATUS_SUCCESS);
    EXPECT_EQ(completed, STATUS_SUCCESS);
    QueryUlong(OID_GEN_MAXIMUM_LOOKAHEAD);  // from the test itself: on nobody's behalf
    io.Close(*process, file);
    io.ExitProcess(*process);

    const TraceSnapshot all = computer->TraceSnapshotOf();
    ASSERT_EQ(all.entries.size(), 2u);
    EXPECT_EQ(all.entries[0].processId, kProcessId);
    EXPECT_EQ(all.entries[1].processId, 0u);
    TraceFilter byProcess;
    byProcess.processId = kProcessId;
    EXPECT_EQ(computer->TraceSnapshotOf(byProcess).entries.size(), 1u);
}

// The system's wireless service steers an adapter it manages with requests of its own, not a
// process's: the trace shows them, under the service's name.
class ServiceTrace : public ComputerTest {
  protected:
    void ExpectSteeredBy(const std::string& os, const std::string& service) {
        // The wireless service alone: no driver is linked in here.
        Build(ScenarioFrom(OneAdapterWithServiceJson(os, service, R"(, "zeroConfig": true)")));
        CreatedServices services = ComputerServices::Create(*computer, dir.path, {});
        ASSERT_TRUE(services) << services.error;
        clock->Advance(1s);

        TraceFilter ssidSets;
        ssidSets.oid = OID_802_11_SSID;
        const std::vector<TraceEntry> entries = computer->TraceSnapshotOf(ssidSets).entries;
        ASSERT_FALSE(entries.empty());
        EXPECT_EQ(entries[0].service, service);
        EXPECT_EQ(entries[0].processId, 0u);
        EXPECT_EQ(entries[0].type, TraceRequestType::Set);
        EXPECT_EQ(entries[0].data, SsidRecord("Lobby"));
        EXPECT_EQ(entries[0].status, NDIS_STATUS_SUCCESS);
        EXPECT_TRUE(StatusOf().associated);
    }
};

TEST_F(ServiceTrace, ZeroConfigurationServiceOnXp) {
    ExpectSteeredBy(R"({"name": "xp", "servicePack": 2})", "WZCSVC");
}

TEST_F(ServiceTrace, WlanServiceOnVista) {
    ExpectSteeredBy(R"({"name": "vista"})", "WLANSVC");
}

}  // namespace
