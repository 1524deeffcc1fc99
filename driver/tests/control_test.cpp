// Control requests: the pass-through with its four request slots and the packet filter rule,
// the OIDs the driver answers itself, the binding list, and requests whose buffers are short.
#include "ferrox5_fixture.h"

namespace ferrox5_test {
namespace {

// Exercises the control requests through one handle on one adapter, which SetUp prepares anew for
// each test. Results are checked on two levels: done.status and done.information tell how the
// request as a whole ended, while the record's status, bytesWritten and bytesNeeded tell how the
// OID was answered, so a request can succeed and its record still hold an error. Call gives a
// finished request; Send returns earlier, and is used where requests are held at the adapter or
// their records are patched and sent again.
class Ferrox5Control : public Ferrox5Test {
  protected:
    // The order matters: Load binds the adapters already present, and opening the handle needs
    // that binding.
    void SetUp() override {
        adapter = AddAdapter();
        ASSERT_EQ(Load(), STATUS_SUCCESS);
        file = user.OpenAdapter();
    }
    // Counts the packet filter sets that reached the adapter. One that the driver answers by
    // itself does not show up here, which is how the filter rule is tested.
    std::size_t FilterSetsSeen() {
        std::size_t count = 0;
        for (NDIS_OID oid : adapter->SetOids()) {
            count += oid == OID_GEN_CURRENT_PACKET_FILTER;
        }
        return count;
    }

    // Sends `record` (made up by the test) in `request`'s record buffer and waits.
    NTSTATUS SendRecord(Request& request, ULONG code, const RequestRecord& record) {
        std::memcpy(request.record.Data(), &record, sizeof(record));
        Completion done;
        // The record's buffer serves as both input and output, so the driver's answer replaces
        // what was sent and the caller reads it with request.Record().
        kernel.Io().DeviceControl(*user.process, file, code, request.record.UserAddress(),
                                  sizeof(record), request.record.UserAddress(), sizeof(record),
                                  done.Callback());
        EXPECT_TRUE(done.Wait());
        return done.status;
    }

    std::shared_ptr<FakeMiniport> adapter;
    PFILE_OBJECT file = nullptr;
};

TEST_F(Ferrox5Control, PassesQueriesAndSetsToTheAdapter) {
    adapter->oidValues[OID_802_3_CURRENT_ADDRESS] = {0, 0x11, 0x22, 0x33, 0x44, 0x55};
    // The adapter answers once within the call and once later from its own thread, and the caller
    // must not see a difference.
    for (Answer answer : {Answer::Immediate, Answer::Pend}) {
        adapter->requestAnswer = answer;
        auto query = user.Call(file, IOCTL_NDIS_REQUEST, NdisRequestQueryInformation,
                               OID_802_3_CURRENT_ADDRESS, 8);
        EXPECT_EQ(query->done.status, STATUS_SUCCESS);
        // Counts the record alone. The 6 address bytes go to the separate information buffer and
        // are reported in bytesWritten.
        EXPECT_EQ(query->done.information, sizeof(RequestRecord));
        RequestRecord record = query->Record();
        EXPECT_EQ(record.status, NDIS_STATUS_SUCCESS);
        EXPECT_EQ(record.bytesWritten, 6u);
        // The address begins with a zero byte, so it is compared as 6 raw bytes; a string
        // comparison would stop at once.
        EXPECT_EQ(std::memcmp(query->info.Data(), "\0\x11\x22\x33\x44\x55", 6), 0);

        auto shortQuery = user.Call(file, IOCTL_NDIS_REQUEST, NdisRequestQueryInformation,
                                    OID_802_3_CURRENT_ADDRESS, 2);
        // A 2-byte buffer cannot take the 6-byte address, so the record gives the size to try
        // next.
        EXPECT_EQ(shortQuery->Record().status, NDIS_STATUS_BUFFER_TOO_SHORT);
        EXPECT_EQ(shortQuery->Record().bytesNeeded, 6u);

        auto set = user.Call(file, IOCTL_NDIS_REQUEST, NdisRequestSetInformation,
                             OID_GEN_CURRENT_LOOKAHEAD, 4, {0x00, 0x01, 0, 0});
        EXPECT_EQ(set->Record().status, NDIS_STATUS_SUCCESS);
        EXPECT_EQ(set->Record().bytesWritten, 4u);

        // Another request type goes down with only its type; the adapter refuses it.
        auto other = user.Call(file, IOCTL_NDIS_REQUEST, NdisRequestReset, 0, 0);
        EXPECT_EQ(other->done.status, STATUS_SUCCESS);
        // No record is returned for such a type: the request succeeds with 0 bytes of information,
        // whatever the adapter said.
        EXPECT_EQ(other->done.information, 0u);
    }
}

TEST_F(Ferrox5Control, InformationBufferOutsideTheWindowIsResources) {
    // This first request only provides a record buffer to send again; its own answer does not
    // matter.
    auto request =
        user.Send(file, IOCTL_NDIS_REQUEST, NdisRequestQueryInformation, OID_GEN_LINK_SPEED, 0);
    ASSERT_TRUE(request->done.Wait());
    // Now with a buffer address the process does not own.
    RequestRecord record{};
    record.requestType = NdisRequestQueryInformation;
    record.oid = OID_GEN_LINK_SPEED;
    record.informationBuffer = 0x1000;
    record.informationBufferLength = 4;
    // The request succeeds as a whole, and the unusable address is reported in the record.
    EXPECT_EQ(SendRecord(*request, IOCTL_NDIS_REQUEST, record), STATUS_SUCCESS);
    EXPECT_EQ(request->Record().status, NDIS_STATUS_RESOURCES);
}

TEST_F(Ferrox5Control, AFifthRequestInFlightFailsAtOnce) {
    adapter->oidValues[OID_GEN_LINK_SPEED] = {1, 0, 0, 0};
    // Held requests stay at the adapter until ReleaseHeld, so each one keeps its slot occupied.
    adapter->requestAnswer = Answer::Hold;
    PFILE_OBJECT other = user.OpenAdapter();  // the slots belong to the binding, not the handle
    std::vector<std::unique_ptr<Request>> held;
    for (int i = 0; i < 4; ++i) {
        // The two handles take turns, two requests each, and still use up the same four slots.
        held.push_back(user.Send(i % 2 ? other : file, IOCTL_NDIS_REQUEST,
                                 NdisRequestQueryInformation, OID_GEN_LINK_SPEED, 4));
        EXPECT_EQ(held.back()->returned, STATUS_PENDING);
    }
    auto fifth =
        user.Send(file, IOCTL_NDIS_REQUEST, NdisRequestQueryInformation, OID_GEN_LINK_SPEED, 4);
    // Done without a wait: the refusal has to come within the call and must not queue the request
    // until a slot is free.
    ASSERT_TRUE(fifth->done.Done());
    // Refused as a whole: the status says why, and the record keeps what was sent.
    EXPECT_EQ(fifth->done.status, STATUS_INSUFFICIENT_RESOURCES);
    EXPECT_EQ(fifth->done.information, 0u);
    EXPECT_EQ(fifth->Record().status, 0x12345678);
    // Still four, so the refused request never reached the adapter.
    EXPECT_EQ(adapter->HeldCount(), 4u);

    adapter->ReleaseHeld();
    for (auto& request : held) {
        // All four must finish with their own data, which shows that the refusal did not disturb a
        // slot in use.
        ASSERT_TRUE(request->done.Wait());
        EXPECT_EQ(request->done.status, STATUS_SUCCESS);
        EXPECT_EQ(request->Record().status, NDIS_STATUS_SUCCESS);
        EXPECT_EQ(request->InfoUlong(), 1u);
    }
    // The slots are free again.
    adapter->requestAnswer = Answer::Immediate;
    auto after =
        user.Call(file, IOCTL_NDIS_REQUEST, NdisRequestQueryInformation, OID_GEN_LINK_SPEED, 4);
    EXPECT_EQ(after->Record().status, NDIS_STATUS_SUCCESS);
}

TEST_F(Ferrox5Control, ClearingOnePacketFilterKeepsTheAdapterReceivingForTheOther) {
    PFILE_OBJECT other = user.OpenAdapter();
    // Nonzero filters from both handles go down to the adapter, which makes two sets.
    EXPECT_EQ(user.SetFilter(file, 0x0B)->Record().status, NDIS_STATUS_SUCCESS);
    EXPECT_EQ(user.SetFilter(other, 0x01)->Record().status, NDIS_STATUS_SUCCESS);
    EXPECT_EQ(FilterSetsSeen(), 2u);

    // The other handle still wants frames, so passing this 0 down would stop the adapter for it.
    // The driver answers instead, and fills the record as the adapter would have, with 4 bytes
    // written.
    auto cleared = user.SetFilter(file, 0);
    EXPECT_EQ(cleared->done.status, STATUS_SUCCESS);
    EXPECT_EQ(cleared->Record().status, NDIS_STATUS_SUCCESS);
    EXPECT_EQ(cleared->Record().bytesWritten, 4u);
    EXPECT_EQ(cleared->Record().bytesNeeded, 0u);
    EXPECT_EQ(FilterSetsSeen(), 2u);  // answered by the driver

    EXPECT_EQ(user.SetFilter(other, 0)->Record().status, NDIS_STATUS_SUCCESS);
    EXPECT_EQ(FilterSetsSeen(), 3u);  // the last one reaches the adapter
    // With no handle left that wants frames, the 0 does go down, and the adapter holds it as four
    // zero bytes.
    EXPECT_EQ(adapter->oidValues[OID_GEN_CURRENT_PACKET_FILTER], (std::vector<BYTE>{0, 0, 0, 0}));
}

TEST_F(Ferrox5Control, AHandleThatOnlyBoundIsNotTiedToTheBinding) {
    PFILE_OBJECT bound = user.Open();
    // Bind makes sure that a binding exists but leaves the handle without one. Requests that need
    // a binding therefore fail here, although the adapter is bound.
    ASSERT_EQ(user.Bind(bound, kAdapterAnsi), STATUS_SUCCESS);
    auto pass =
        user.Call(bound, IOCTL_NDIS_REQUEST, NdisRequestQueryInformation, OID_GEN_LINK_SPEED, 4);
    EXPECT_EQ(pass->done.status, STATUS_INVALID_HANDLE);
    auto own = user.DriverQuery(bound, OID_DRV_INTERFACE_VERSION, 4);
    EXPECT_EQ(own->done.status, STATUS_UNSUCCESSFUL);
    // This code needs no binding and succeeds; the unknown code after it is refused.
    EXPECT_EQ(user.NameControl(bound, IOCTL_NO_OPERATION, ""), STATUS_SUCCESS);
    EXPECT_EQ(user.NameControl(bound, 0x80000030, ""), STATUS_UNSUCCESSFUL);
}

TEST_F(Ferrox5Control, DriverAnswersItsOwnAndPublishedOids) {
    // The size is the exact length of the answer, and firstUlong its first four bytes read as a
    // little-endian number. The description, for example, is 23 characters and a NUL, hence 24.
    struct Case {
        NDIS_OID oid;
        ULONG size;
        ULONG firstUlong;
    } cases[] = {
        {OID_DRV_INTERFACE_VERSION, 4, 0x01000001},
        {OID_DRV_RESERVED, 4, 0},
        {OID_DRV_RCV_NO_READ, 4, 0},
        {OID_DRV_RCV_NO_DESCRIPTOR, 4, 0},
        {OID_DRV_XMIT_NO_DESCRIPTOR, 4, 0},
        {OID_GEN_XMIT_OK, 4, 0},
        {OID_GEN_RCV_OK, 4, 0},
        {OID_GEN_DRIVER_VERSION, 2, 0x0300},
        {OID_GEN_SUPPORTED_LIST, 60, OID_GEN_SUPPORTED_LIST},
        {OID_GEN_VENDOR_DESCRIPTION, 24, 0x72726546},  // "Ferr"
    };
    for (const Case& c : cases) {
        // The exact size must be enough, and one byte less must fail and report that size, which
        // pins the limit from both sides.
        auto exact = user.DriverQuery(file, c.oid, c.size);
        EXPECT_EQ(exact->done.status, STATUS_SUCCESS);
        EXPECT_EQ(exact->Record().status, NDIS_STATUS_SUCCESS) << std::hex << c.oid;
        EXPECT_EQ(exact->Record().bytesWritten, c.size) << std::hex << c.oid;
        ULONG first = 0;
        // The driver version is only 2 bytes long, so only those are copied and the upper half of
        // first stays 0.
        std::memcpy(&first, exact->info.Data(), std::min<ULONG>(c.size, 4));
        EXPECT_EQ(first, c.firstUlong) << std::hex << c.oid;

        auto tooShort = user.DriverQuery(file, c.oid, c.size - 1);
        EXPECT_EQ(tooShort->Record().status, NDIS_STATUS_BUFFER_TOO_SHORT) << std::hex << c.oid;
        EXPECT_EQ(tooShort->Record().bytesNeeded, c.size) << std::hex << c.oid;
    }
    auto list = user.DriverQuery(file, OID_GEN_SUPPORTED_LIST, 60);
    // The list is 60 bytes, 15 OIDs of 4 bytes each, and index 14 at offset 56 is the last.
    EXPECT_EQ(list->InfoUlong(14 * 4), OID_DRV_RESERVED);
    auto description = user.DriverQuery(file, OID_GEN_VENDOR_DESCRIPTION, 64);
    EXPECT_STREQ(reinterpret_cast<char*>(description->info.Data()), "Ferrox5 Protocol Driver");

    // Set-only OIDs, unknown ones and unknown request types.
    for (NDIS_OID oid : {OID_DRV_TIMESTAMP_MODE, OID_DRV_EXCLUDE_PATTERN, OID_GEN_LINK_SPEED}) {
        EXPECT_EQ(user.DriverQuery(file, oid, 64)->Record().status, NDIS_STATUS_INVALID_OID);
    }
    // A request type that is neither query nor set gets the same answer as an unknown OID, and so
    // does the set of an OID that can only be queried.
    auto odd = user.Call(file, IOCTL_DRIVER_REQUEST, 7, OID_DRV_RESERVED, 4);
    EXPECT_EQ(odd->Record().status, NDIS_STATUS_INVALID_OID);
    auto set =
        user.Call(file, IOCTL_DRIVER_REQUEST, NdisRequestSetInformation, OID_DRV_RESERVED, 4);
    EXPECT_EQ(set->Record().status, NDIS_STATUS_INVALID_OID);
}

// A set without a buffer is one of 0 bytes, answered in the record like any short set; a buffer
// the caller does not own is NDIS_STATUS_RESOURCES there, as for the pass-through.
TEST_F(Ferrox5Control, DriverSetWithoutAUsableBufferAnswersInTheRecord) {
    // The needed sizes are those of the smallest valid set: 4 bytes for the stamp mode, and 8 for
    // a pattern's offset and length without pattern bytes. An OID that cannot be set is refused as
    // invalid before its missing buffer counts.
    struct Case {
        NDIS_OID oid;
        ULONG address;
        NDIS_STATUS status;
        ULONG needed;
    } cases[] = {
        {OID_DRV_TIMESTAMP_MODE, 0, NDIS_STATUS_BUFFER_TOO_SHORT, 4},
        {OID_DRV_EXCLUDE_PATTERN, 0, NDIS_STATUS_BUFFER_TOO_SHORT, 8},
        {OID_DRV_RESERVED, 0, NDIS_STATUS_INVALID_OID, 0},
        {OID_DRV_TIMESTAMP_MODE, 0x1000, NDIS_STATUS_RESOURCES, 0},
    };
    for (const Case& c : cases) {
        // Sent once with length 0 to get a record in place; its address and length are then
        // patched and the record is sent again.
        auto request = user.Send(file, IOCTL_DRIVER_REQUEST, NdisRequestSetInformation, c.oid, 0);
        ASSERT_TRUE(request->done.Wait());
        RequestRecord record = request->Record();
        record.informationBuffer = c.address;
        record.informationBufferLength = c.address != 0 ? 4 : 0;
        EXPECT_EQ(SendRecord(*request, IOCTL_DRIVER_REQUEST, record), STATUS_SUCCESS)
            << std::hex << c.oid;
        EXPECT_EQ(request->Record().status, c.status) << std::hex << c.oid;
        EXPECT_EQ(request->Record().bytesNeeded, c.needed) << std::hex << c.oid;
    }
}

TEST_F(Ferrox5Control, TimeBaseFollowsTheInstancesStampMode) {
    // In the default mode the base is the system time in 100-ns units, so the rate is 10000000
    // ticks a second, and performanceCounter is 0.
    auto system = user.DriverQuery(file, OID_DRV_TIME_BASE, sizeof(TimeBase));
    ASSERT_EQ(system->Record().status, NDIS_STATUS_SUCCESS);
    TimeBase base;
    std::memcpy(&base, system->info.Data(), sizeof(base));
    EXPECT_EQ(base.performanceCounter, 0);
    EXPECT_EQ(base.valid, 1);
    EXPECT_EQ(ULONGLONG{base.currentTime}, ULONGLONG(win32::kDefaultManualSystemTime));
    EXPECT_EQ(ULONGLONG{base.ticksPerSecond}, 10000000u);

    // The clock is moved by hand, so the counter's value below is exact and does not depend on how
    // long the test runs.
    clock->Advance(std::chrono::milliseconds(5));
    auto mode = user.Call(file, IOCTL_DRIVER_REQUEST, NdisRequestSetInformation,
                          OID_DRV_TIMESTAMP_MODE, 4, {1, 0, 0, 0});
    EXPECT_EQ(mode->Record().status, NDIS_STATUS_SUCCESS);
    EXPECT_EQ(mode->Record().bytesWritten, 4u);
    auto counter = user.DriverQuery(file, OID_DRV_TIME_BASE, 32);
    std::memcpy(&base, counter->info.Data(), sizeof(base));
    EXPECT_EQ(base.performanceCounter, 1);
    EXPECT_EQ(ULONGLONG{base.currentTime}, 50000u);  // 5 ms of 100-ns ticks from a zero start
    EXPECT_EQ(ULONGLONG{base.ticksPerSecond}, ULONGLONG(win32::kPerformanceFrequency));

    // A set buffer shorter than the u32 it needs is refused without reading past it.
    auto shortMode = user.Call(file, IOCTL_DRIVER_REQUEST, NdisRequestSetInformation,
                               OID_DRV_TIMESTAMP_MODE, 2, {0, 0});
    EXPECT_EQ(shortMode->Record().status, NDIS_STATUS_BUFFER_TOO_SHORT);
    EXPECT_EQ(shortMode->Record().bytesNeeded, 4u);

    // The mode is the instance's: another handle still stamps with the system time.
    PFILE_OBJECT other = user.OpenAdapter();
    // Asked after the first handle has switched, so a mode kept in the binding or the driver would
    // show up here as 1.
    auto otherBase = user.DriverQuery(other, OID_DRV_TIME_BASE, 18);
    std::memcpy(&base, otherBase->info.Data(), sizeof(base));
    EXPECT_EQ(base.performanceCounter, 0);
}

TEST_F(Ferrox5Control, ExcludePatternSetsAreCheckedAgainstTheirLength) {
    // The set's layout is a 4-byte offset, a 4-byte length and then the pattern bytes. The vector
    // has at least 8 bytes so that both copies fit, even when the request declares only 7.
    auto Pattern = [&](ULONG offset, ULONG length, ULONG bufferLength) {
        std::vector<BYTE> bytes(bufferLength < 8 ? 8 : bufferLength);
        std::memcpy(bytes.data(), &offset, 4);
        std::memcpy(bytes.data() + 4, &length, 4);
        return user.Call(file, IOCTL_DRIVER_REQUEST, NdisRequestSetInformation,
                         OID_DRV_EXCLUDE_PATTERN, bufferLength, bytes);
    };
    // Six pattern bytes need 8 + 6 = 14, so 13 fails and reports 14. With 7 the length field
    // itself is cut off, and 8 is reported. A length of 33 is over the limit of 32, and
    // bytesNeeded stays 0 even though the buffer holds all 41 bytes.
    struct Case {
        ULONG length, bufferLength;
        NDIS_STATUS status;
        ULONG bytesNeeded;
    } cases[] = {
        {6, 14, NDIS_STATUS_SUCCESS, 0},           {0, 8, NDIS_STATUS_SUCCESS, 0},
        {32, 40, NDIS_STATUS_SUCCESS, 0},          {33, 41, NDIS_STATUS_BUFFER_TOO_SHORT, 0},
        {6, 13, NDIS_STATUS_BUFFER_TOO_SHORT, 14}, {6, 7, NDIS_STATUS_BUFFER_TOO_SHORT, 8},
    };
    for (const Case& c : cases) {
        auto request = Pattern(6, c.length, c.bufferLength);
        EXPECT_EQ(request->Record().status, c.status) << c.length << " in " << c.bufferLength;
        EXPECT_EQ(request->Record().bytesNeeded, c.bytesNeeded);
        if (c.status == NDIS_STATUS_SUCCESS) {
            EXPECT_EQ(request->Record().bytesWritten, c.bufferLength);
        }
    }
}

TEST_F(Ferrox5Control, BindingListPacksNamesFromTheEnd) {
    // Without any buffer the answer is a fixed 512, not the exact size that a buffer which is
    // merely too small gets below.
    auto none = user.DriverQuery(file, OID_DRV_BINDING_LIST, 0);
    EXPECT_EQ(none->Record().status, NDIS_STATUS_BUFFER_TOO_SHORT);
    EXPECT_EQ(none->Record().bytesNeeded, 512u);

    auto second = AddAdapter(kSecondName);  // bound by NDIS too, so first in the list
    const ULONG length = 200;
    auto list = user.DriverQuery(file, OID_DRV_BINDING_LIST, length);
    ASSERT_EQ(list->Record().status, NDIS_STATUS_SUCCESS);
    EXPECT_EQ(list->Record().bytesWritten, 556u);
    const BYTE* buffer = list->info.Data();
    BindingListEntry entries[2];
    std::memcpy(entries, buffer, sizeof(entries));
    const ULONG nameSize = static_cast<ULONG>(kAdapterAnsi.size() + 1);
    EXPECT_EQ(entries[0].origin, BINDING_ORIGIN_NDIS);
    EXPECT_EQ(entries[0].nameSize, nameSize);
    // In 200 bytes the last one, at 199, is 0 and the first name's NUL is at 198, so the name
    // starts at 199 - nameSize. The second name lies directly below it.
    EXPECT_EQ(entries[0].nameOffset, length - 1 - nameSize);  // its NUL at L-2
    EXPECT_EQ(entries[1].nameOffset, entries[0].nameOffset - nameSize);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer + entries[0].nameOffset)),
              kSecondAnsi);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer + entries[1].nameOffset)),
              kAdapterAnsi);
    // Two entries of 12 bytes end at offset 24, where a zero origin closes the list.
    EXPECT_EQ(list->InfoUlong(24), 0u);  // the end of the entries
    EXPECT_EQ(buffer[length - 1], 0);

    // Too small for all of it: nothing written, the size needed reported.
    const ULONG needed = 2 * 12 + 4 + 2 * nameSize + 1;
    // The sum covers two 12-byte entries, the 4-byte end mark, both names with their NULs and the
    // final zero byte. One byte less must be refused, and exactly this size accepted.
    auto small = user.DriverQuery(file, OID_DRV_BINDING_LIST, needed - 1);
    EXPECT_EQ(small->Record().status, NDIS_STATUS_BUFFER_TOO_SHORT);
    EXPECT_EQ(small->Record().bytesNeeded, needed);
    // The size is checked before anything is packed, so a refused query leaves no partial list in
    // the buffer.
    for (ULONG i = 0; i < needed - 1; ++i) {
        ASSERT_EQ(small->info.Data()[i], 0) << i;
    }
    EXPECT_EQ(user.DriverQuery(file, OID_DRV_BINDING_LIST, needed)->Record().status,
              NDIS_STATUS_SUCCESS);
}

TEST_F(Ferrox5Control, ShortRequestRecordsAreRefusedWithoutTouchingThem) {
    // Both request codes must refuse a short record in the same way.
    for (ULONG code : {IOCTL_NDIS_REQUEST, IOCTL_DRIVER_REQUEST}) {
        for (ULONG length : {0u, 4u, 555u}) {
            // The last argument sets the length given for the record, while the buffer behind it
            // still holds a full one. That is why its status can be read afterwards and must be
            // unchanged.
            auto request = user.Send(file, code, NdisRequestQueryInformation,
                                     OID_DRV_INTERFACE_VERSION, 4, {}, length);
            ASSERT_TRUE(request->done.Wait());
            EXPECT_EQ(request->done.status, STATUS_BUFFER_TOO_SMALL);
            EXPECT_EQ(request->done.information, 0u);
            EXPECT_EQ(request->Record().status, 0x12345678);
        }
    }
}

}  // namespace
}  // namespace ferrox5_test
