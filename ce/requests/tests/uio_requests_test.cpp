// RavlanCE's requests through NDISUIO on a CE device in the test process: the buffers the
// adapter receives (request trace), the enumeration of the bindings, and what both sides do
// with a malformed request or answer.
#include <gtest/gtest.h>

#include <cstring>

#include "ce_computer.h"
#include "iowindow/io_window.h"
#include "kestrin_ids.h"
#include "ndisuio/ndisuio_defs.h"
#include "private_oids.h"
#include "uio_enumeration.h"
#include "uio_requests.h"
#include "win32/bssid_list.h"
#include "win32/errors.h"
#include "win32/file.h"
#include "win32/file_status.h"
#include "win32/ndis_oids.h"

namespace {

// Must stay the name of the first adapter in MakersAndForeign, an AX10 whose MAC ends in 4E; the
// tests check identifiers, addresses and traces against it.
const WCHAR kAx10[] = u"AXCE1";

// Each test boots its own device, so adapters and trace are not shared between tests. The handle
// starts as INVALID_HANDLE_VALUE, which UioClose ignores, so TearDown also works for a test that
// never opened it.
class UioRequestsTest : public CeComputer {
  protected:
    void Open(const std::vector<std::string>& adapters) {
        Boot(CeScenario(adapters));
        handle = UioOpen();
        ASSERT_NE(handle, INVALID_HANDLE_VALUE);
        // Cleared last, so that a test can count trace entries from its own first request.
        computer->ClearTrace();
    }
    // A test that closes the handle itself must set it back to INVALID_HANDLE_VALUE, or it would
    // be closed here a second time.
    void TearDown() override {
        UioClose(handle);
        CeComputer::TearDown();
    }
    // A raw query whose device-name pointer is `nameAddress`: the last error, 0 on success.
    DWORD RawQuery(ULONG nameAddress) {
        // Built by hand because UioQueryOid puts the address of its own window copy into the
        // buffer, which leaves no way to send a bad pointer. The identifier goes in bytes 0 to 3
        // and the name's address in bytes 4 to 7.
        BYTE buffer[UioRequestSize] = {};
        const ULONG oid = OID_KS_ADAPTER_ID;
        std::memcpy(buffer, &oid, 4);
        std::memcpy(buffer + 4, &nameAddress, 4);
        DWORD returned = 0;
        return DeviceIoControl(handle, IOCTL_NDISUIO_QUERY_OID_VALUE, buffer, UioRequestSize,
                               buffer, UioRequestSize, &returned, nullptr)
                   ? 0
                   : GetLastError();
    }

    HANDLE handle = INVALID_HANDLE_VALUE;
};

// The foreign adapter sits in the middle on purpose: when it is skipped, binding 2 has to land in
// record 1, which shows that records are filled without gaps.
std::vector<std::string> MakersAndForeign() {
    return {R"({"model": "AX10", "mac": "00:0A:1B:2C:3D:4E", "deviceName": "AXCE1"})",
            R"({"model": "foreign", "mac": "00:40:96:11:22:33", "deviceName": "WLAN1"})",
            R"({"model": "AX20", "mac": "00:0A:1B:5A:6B:7C", "deviceName": "AXCE2"})"};
}

TEST_F(UioRequestsTest, ASetWithoutDataSendsAZeroUlongAndASetWithDataItsBytes) {
    Open(MakersAndForeign());
    ULONG returned = 0;
    ASSERT_TRUE(UioSetOid(handle, kAx10, OID_802_11_BSSID_LIST_SCAN, nullptr, 0, &returned));
    const ULONG rate = 7;
    ASSERT_TRUE(UioSetOid(handle, kAx10, OID_KS_RATE_INDEX, &rate, sizeof(rate), &returned));
    const std::vector<TraceEntry> trace = TraceOf("AXCE1");
    ASSERT_EQ(trace.size(), 2u);
    // 12 bytes went in: Oid, the name's pointer and a zero ULONG, which the adapter gets as data.
    EXPECT_EQ(trace[0].oid, OID_802_11_BSSID_LIST_SCAN);
    EXPECT_EQ(trace[0].type, TraceRequestType::Set);
    EXPECT_EQ(trace[0].length, 4u);
    // UioSetOid sends 8 + max(0, 4) = 12 bytes, and the four data bytes are zero because the
    // buffer is cleared before each request.
    EXPECT_EQ(trace[0].data, std::vector<BYTE>(4, 0));
    EXPECT_EQ(trace[1].length, 4u);
    // The ULONG 7 travels in little-endian order, low byte first.
    EXPECT_EQ(trace[1].data, (std::vector<BYTE>{7, 0, 0, 0}));
}

TEST_F(UioRequestsTest, AQueryCopiesTheRequestedLengthWhateverTheAdapterWrote) {
    Open(MakersAndForeign());
    char vendor[512];
    // A non-zero fill makes any byte the query fails to overwrite visible in the loop below.
    std::memset(vendor, 0x5A, sizeof vendor);
    ULONG returned = 0;
    ASSERT_TRUE(
        UioQueryOid(handle, kAx10, OID_GEN_VENDOR_DESCRIPTION, vendor, sizeof vendor, &returned));
    const size_t text = std::strlen(vendor);
    ASSERT_GT(text, 0u);
    // The driver's count covers the 8 bytes of identifier and name pointer too, while the output
    // starts at the data. It is therefore 8 more than the text with its NUL.
    EXPECT_EQ(returned, 8 + text + 1) << "the driver reports what the adapter wrote";
    for (size_t i = text; i < sizeof vendor; ++i) {
        ASSERT_EQ(vendor[i], 0) << "byte " << i << " comes from the zero-filled buffer";
    }
    // An output longer than the data area: past what the adapter wrote, zeros, not stack bytes.
    std::vector<BYTE> list(19996, 0xEE);
    // The request buffer grows to 8 + 19996 = 20004 bytes here, instead of the usual 2024.
    ASSERT_TRUE(UioQueryOid(handle, kAx10, OID_KS_ADAPTER_ID, list.data(),
                            static_cast<ULONG>(list.size()), &returned));
    ULONG id = 0;
    std::memcpy(&id, list.data(), 4);
    EXPECT_EQ(id, AdapterIdAX10);
    // Index 2016 is the first byte beyond the usual data area, so it is zero only if the enlarged
    // buffer was cleared as well.
    EXPECT_EQ(list[2016], 0);
    EXPECT_EQ(list.back(), 0);
}

TEST_F(UioRequestsTest, UlongQueryAndPrivateReadOfTheMacAddress) {
    Open(MakersAndForeign());
    ULONG id = 0;
    EXPECT_EQ(UioQueryUlong(handle, kAx10, OID_KS_ADAPTER_ID, &id), 0u);
    EXPECT_EQ(id, AdapterIdAX10);
    EXPECT_EQ(UioQueryUlong(handle, kAx10, OID_KS_ADAPTER_ID, nullptr), 1u);
    // The value is copied out only after a successful request, so an unknown device name must
    // leave this pattern in place.
    ULONG untouched = 0x12345678;
    EXPECT_EQ(UioQueryUlong(handle, u"NOSUCH1", OID_KS_ADAPTER_ID, &untouched),
              static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(untouched, 0x12345678u);

    BYTE mac[6] = {};
    // The six bytes at offset 0 of the item space are the MAC address. UioReadPrivate takes them
    // from byte 4 of the answer's data, so an error in that offset would show up as shifted
    // octets.
    ASSERT_TRUE(UioReadPrivate(handle, kAx10, 0, mac, sizeof mac));
    EXPECT_EQ(std::vector<BYTE>(mac, mac + 6),
              (std::vector<BYTE>{0x00, 0x0A, 0x1B, 0x2C, 0x3D, 0x4E}));
    const std::vector<TraceEntry> trace = TraceOf("AXCE1");
    ASSERT_FALSE(trace.empty());
    // The identifier query above is in the trace too, so only the last entry belongs to the
    // private read.
    EXPECT_EQ(trace.back().oid, OID_KS_PRIVATE_READ);
}

TEST_F(UioRequestsTest, EnumerationListsTheMakersAdaptersInBindingOrder) {
    Open(MakersAndForeign());
    BindingRecord records[BindingRecordCount] = {};
    // Starts at a wrong value to show that the enumeration resets the count itself.
    ULONG count = 99;
    // The mask 0xFFFF keeps the low half of the identifier, the vendor id, so both of the maker's
    // models match whatever their device id.
    ASSERT_TRUE(UioEnumerateAdapters(handle, records, 0xFFFF, KestrinVendorId, &count));
    ASSERT_EQ(count, 2u) << "the foreign adapter is skipped and takes no record";
    EXPECT_EQ(std::u16string(records[0].deviceName), u"AXCE1");
    EXPECT_EQ(std::u16string(records[0].deviceDescription), u"Halvo AX10 Wireless LAN Adapter");
    EXPECT_EQ(records[0].adapterId, AdapterIdAX10);
    EXPECT_EQ(records[0].macAddress[5], 0x4E);
    EXPECT_GT(std::strlen(records[0].vendorDescription), 0u);
    EXPECT_EQ(std::u16string(records[1].deviceName), u"AXCE2");
    EXPECT_EQ(records[1].adapterId, AdapterIdAX20);
    EXPECT_EQ(records[1].macAddress[5], 0x7C);

    // Mask 0 skips the comparison, but a binding still has to answer the identifier query to be
    // counted, and the foreign adapter does. The records are reused as they are, since each one is
    // zeroed before it is filled.
    ASSERT_TRUE(UioEnumerateAdapters(handle, records, 0, 0, &count));
    EXPECT_EQ(count, 3u) << "mask 0 accepts every binding";
    EXPECT_FALSE(UioEnumerateAdapters(handle, nullptr, 0, 0, &count));
}

TEST_F(UioRequestsTest, EnumerationWithoutAdaptersEndsAtOnceAndSucceeds) {
    Open({});
    BindingRecord records[BindingRecordCount] = {};
    ULONG count = 5;
    // The very first binding query reports the end of the list, which counts as success with
    // nothing found.
    EXPECT_TRUE(UioEnumerateAdapters(handle, records, 0xFFFF, KestrinVendorId, &count));
    EXPECT_EQ(count, 0u);
}

TEST_F(UioRequestsTest, EightBindingsWithoutAnEndFailAlthoughRecordsWereFilled) {
    std::vector<std::string> adapters;
    for (int i = 1; i <= 8; ++i) {
        // The index forms the last digit of both the MAC address and the device name, so this
        // pattern holds for single digits only.
        adapters.push_back(R"({"model": "AX20", "mac": "00:0A:1B:00:00:0)" + std::to_string(i) +
                           R"(", "deviceName": "AXCE)" + std::to_string(i) + "\"}");
    }
    Open(adapters);
    BindingRecord records[BindingRecordCount] = {};
    ULONG count = 0;
    // The loop asks for bindings 0 to 7 and never for 8, so it does not see the end of the list.
    // FALSE here does not mean that the records are empty: all eight are filled and counted.
    EXPECT_FALSE(UioEnumerateAdapters(handle, records, 0xFFFF, KestrinVendorId, &count));
    EXPECT_EQ(count, 8u);
    EXPECT_EQ(std::u16string(records[7].deviceName), u"AXCE8");
}

TEST_F(UioRequestsTest, EnumerationFailsWithAnyOtherErrorThanTheListsEnd) {
    Open(MakersAndForeign());
    UioClose(handle);
    // Serves two purposes: the enumeration gets a handle that is certain to be refused, and
    // TearDown has nothing left to close.
    handle = INVALID_HANDLE_VALUE;
    BindingRecord records[BindingRecordCount] = {};
    ULONG count = 0;
    EXPECT_FALSE(UioEnumerateAdapters(handle, records, 0xFFFF, KestrinVendorId, &count));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

// The driver's side of a malformed request: a clear error, and it goes on serving.
TEST_F(UioRequestsTest, TheDriverRefusesADeviceNameItCannotReadOrDoesNotKnow) {
    Open(MakersAndForeign());
    iowindow::IoWindow* window = iowindow::IoWindow::ForProcess();
    // One character more than the longest name allowed, with every byte set to 'A', so no NUL is
    // found within the limit. The memory itself is readable, which separates this case from the
    // bad pointers.
    iowindow::IoBuffer unterminated = window->Allocate(2 * (kNdisUioMaxNameChars + 1));
    std::memset(unterminated.Data(), 'A', unterminated.Size());
    iowindow::IoBuffer unknown = window->Allocate(16);
    // Seven characters and the NUL make 8 * 2 = 16 bytes.
    std::memcpy(unknown.Data(), u"NOSUCH1", 16);
    // The cases keep only the addresses of the two window buffers, so both buffers must stay in
    // scope until the loop has run.
    struct Case {
        const char* what;
        ULONG address;
        DWORD error;
    } cases[] = {
        {"no pointer", 0, ERROR_NOACCESS},
        {"below the window", 0x1000, ERROR_NOACCESS},
        {"beyond 4 GiB", 0xFFFFFFFF, ERROR_NOACCESS},
        {"not terminated", unterminated.UserAddress(), ERROR_INVALID_PARAMETER},
        {"no such adapter", unknown.UserAddress(), ERROR_FILE_NOT_FOUND},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RawQuery(c.address), c.error) << c.what;
    }
    EXPECT_TRUE(TraceOf("AXCE1").empty()) << "nothing reached an adapter";
    ULONG id = 0;
    EXPECT_EQ(UioQueryUlong(handle, kAx10, OID_KS_ADAPTER_ID, &id), 0u);
}

// A list longer than the 2016-byte data area (31 networks) arrives whole when the output has room
// for it; an output too short for it fails and is left alone.
TEST_F(UioRequestsTest, AnAnswerLongerThanTheDataAreaNeedsAnOutputThatLong) {
    std::string networks;
    // Thirty networks plus Lobby make 31. Their BSSIDs end in 01 to 1E and start differently from
    // Lobby's, so no two are the same.
    for (int i = 0; i < 30; ++i) {
        char network[160];
        std::snprintf(
            network, sizeof network,
            R"(, {"ssid": "Network number %02d", "bssid": "02:20:00:00:00:%02X", "channel": 6})", i,
            i + 1);
        networks += network;
    }
    // Booted directly because CeScenario closes its network list after Lobby and cannot take more
    // networks.
    Boot(R"({"os": {"name": "ce"}, "adapters": [{"model": "AX10", "mac": "00:0A:1B:2C:3D:4E",)"
         R"( "deviceName": "AXCE1"}], "networks": [{"ssid": "Lobby", "bssid": "02:10:00:00:00:01",)"
         R"( "channel": 6})" +
         networks + "]}");
    handle = UioOpen();
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    ULONG returned = 0;
    ASSERT_TRUE(UioSetOid(handle, kAx10, OID_802_11_BSSID_LIST_SCAN, nullptr, 0, &returned));
    // Moves the test's clock on after the scan request, so that the list is asked for once the
    // scan has had its time.
    clock->Advance(std::chrono::seconds(5));
    // 3000 bytes are more than the usual 2016 but still too few for this list, so the enlarged
    // buffer is refused as well. The 0xEE fill shows that nothing was copied.
    std::vector<BYTE> shortList(3000, 0xEE);
    EXPECT_FALSE(UioQueryOid(handle, kAx10, OID_802_11_BSSID_LIST, shortList.data(),
                             static_cast<ULONG>(shortList.size()), &returned));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(shortList.front(), 0xEE);
    EXPECT_EQ(shortList.back(), 0xEE);

    std::vector<BYTE> list(19996, 0xEE);
    ASSERT_TRUE(UioQueryOid(handle, kAx10, OID_802_11_BSSID_LIST, list.data(),
                            static_cast<ULONG>(list.size()), &returned));
    BssidListReader reader(list);
    // The stated count comes from the head of the list, while the loop below walks the items; only
    // a list that arrived whole gives 31 for both.
    EXPECT_EQ(reader.StatedCount(), 31u);
    NDIS_WLAN_BSSID_EX item{};
    ULONG walked = 0;
    while (reader.Next(item)) {
        ++walked;
    }
    EXPECT_EQ(walked, 31u);
    EXPECT_GT(returned, 8 + UioDataSize) << "the driver wrote past the usual data area";
    EXPECT_EQ(list.back(), 0) << "past the answer: the zero-filled buffer";

    // 2017 bytes, one more than the data area holds; the length is checked before a request is
    // built.
    const BYTE data[UioDataSize + 1] = {};
    EXPECT_FALSE(UioSetOid(handle, kAx10, OID_KS_RATE_INDEX, data, sizeof data, &returned))
        << "a set that does not fit the data area is not sent";
}

// The program's side of a malformed binding answer: refused, never followed.
TEST(BindingAnswerTest, OffsetsAndLengthsMustStayInsideTheAnswerAndTheirFields) {
    // The head takes 20 bytes, so 19 are refused and 20 with two empty strings pass, as 20 + 0
    // reaches exactly the end. A name at 60 of length 8 ends at 68, past 64. In 32 bits 0xFFFFFFF0
    // + 0x20 would wrap to 0x10 and seem to fit; in 64 bits it is 0x100000010 and is refused.
    struct Case {
        const char* what;
        ULONG answered, nameOffset, nameLength, descrOffset, descrLength;
        bool accepted;
    } cases[] = {
        {"well formed", 64, 20, 10, 32, 8, true},
        {"empty strings", 20, 20, 0, 20, 0, true},
        {"shorter than its head", 19, 20, 0, 20, 0, false},
        {"longer than the buffer", 1025, 20, 2, 24, 2, false},
        {"name past the answer", 64, 60, 8, 20, 2, false},
        {"description past the answer", 64, 20, 2, 64, 2, false},
        {"offset wraps around", 64, 0xFFFFFFF0, 0x20, 20, 2, false},
        {"name longer than its field", 1024, 0, 1025, 20, 2, false},
    };
    for (const Case& c : cases) {
        BYTE answer[UioBindingBufferSize] = {};
        const NDISUIO_QUERY_BINDING head{0, c.nameOffset, c.nameLength, c.descrOffset,
                                         c.descrLength};
        std::memcpy(answer, &head, sizeof head);
        BindingRecord record;
        // Filled with junk first, so the check after a refusal proves that the function cleared
        // the record.
        std::memset(&record, 0x77, sizeof record);
        EXPECT_EQ(ReadBindingAnswer(answer, c.answered, &record) != FALSE, c.accepted) << c.what;
        if (!c.accepted) {
            EXPECT_EQ(record.deviceName[0], 0) << c.what;
        }
    }
}

}  // namespace
