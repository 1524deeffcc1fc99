// The adapter list: records from the network class key, titled with the instance number,
// skipped where Ferrox5 has no binding, on both families of systems.
#include <cstring>
#include <vector>

#include "adapter_list.h"
#include "ferrox_fixture.h"
#include "win32/errors.h"

namespace ferrox_test {
namespace {

std::vector<AdapterInfoRecord> Enumerate() {
    std::vector<AdapterInfoRecord> records;
    AdapterInfoRecord record;
    for (ULONG rc = W32N_GetFirstAdapterRegistryInfo(&record); rc == 0;
         rc = W32N_GetNextAdapterRegistryInfo(&record)) {
        records.push_back(record);
    }
    return records;
}

TEST_F(FerroxTest, RecordsFollowTheClassKeyAndSkipWhatTheDriverHasNotBound) {
    SetSystem(true, "5.1");
    Install(kNetClassNt, "0007", kAx10Id, kAx10Description);
    Install(kNetClassNt, "0012", kAx20Id, "Halvo AX20 Wireless USB Adapter");
    Install(kNetClassNt, "0003", "", "A modem without a network name");
    SetString(std::string(kNetClassNt) + "\\Properties", "DriverDesc", "not an instance");
    Boot();
    // The NDIS device name in another letter case than the class key's: still the same adapter.
    std::string lower = kAx10Id;
    for (char& c : lower) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    auto adapter = AddAdapter(lower);
    LoadDriver();

    const std::vector<AdapterInfoRecord> records = Enumerate();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_STREQ(records[0].description, kAx10Description);
    EXPECT_STREQ(records[0].title, "[7] Halvo AX10 Wireless LAN Adapter");
    EXPECT_STREQ(records[0].name, kAx10Id) << "the NT family's callers add \\Device\\";
    EXPECT_EQ(records[0].skip, 0u);
    EXPECT_STREQ(records[1].title, "[12] Halvo AX20 Wireless USB Adapter");
    EXPECT_NE(records[1].skip, 0u) << "not plugged, so not bound";

    AdapterInfoRecord past;
    EXPECT_EQ(W32N_GetNextAdapterRegistryInfo(&past), static_cast<ULONG>(ERROR_NO_MORE_ITEMS));
    EXPECT_EQ(W32N_GetFirstAdapterRegistryInfo(nullptr),
              static_cast<ULONG>(ERROR_INVALID_PARAMETER));

    // The record's name opens the adapter the way the utility builds the device name.
    const std::string device = std::string("\\Device\\") + records[0].name;
    const W32N_HANDLE handle = W32N_OpenAdapterA(device.c_str());
    EXPECT_GT(handle, 0);
    EXPECT_TRUE(W32N_CloseAdapter(handle));
}

TEST_F(FerroxTest, WithoutTheDriverEveryRecordIsSkippedAndOpensFail) {
    SetSystem(true, "5.1");
    Install(kNetClassNt, "0007", kAx10Id, kAx10Description);
    Boot();
    auto adapter = AddAdapter(kAx10Id);

    const std::vector<AdapterInfoRecord> records = Enumerate();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_NE(records[0].skip, 0u);
    EXPECT_EQ(W32N_OpenAdapterA((std::string("\\Device\\") + kAx10Id).c_str()),
              W32N_INVALID_HANDLE);
    EXPECT_EQ(W32N_GetLastError(), static_cast<ULONG>(ERROR_FILE_NOT_FOUND));
}

TEST_F(FerroxTest, NoClassKeyEndsTheEnumerationAtOnce) {
    SetSystem(true, "5.1");
    Boot();
    AdapterInfoRecord record;
    EXPECT_EQ(W32N_GetFirstAdapterRegistryInfo(&record), static_cast<ULONG>(ERROR_NO_MORE_ITEMS));
}

// Windows 98: the 9x class key, the full device name in the record (opened as it stands), and a
// driver without WDM that takes adapter names as counted UTF-16 text.
TEST_F(FerroxTest, NineXFamilyUsesItsClassKeyAndUtf16Names) {
    SetSystem(false, "4.10.1998");
    Install(kNetClass9x, "0002", kAx10Id, kAx10Description);
    Boot(KernelSettings{1, 0});
    auto adapter = AddAdapter(kAx10Id);
    LoadDriver();

    EXPECT_FALSE(W32N_IsWindowsNT());
    EXPECT_FALSE(W32N_IsWindows95());
    const std::vector<AdapterInfoRecord> records = Enumerate();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_STREQ(records[0].title, "[2] Halvo AX10 Wireless LAN Adapter");
    EXPECT_EQ(std::string(records[0].name), std::string("\\Device\\") + kAx10Id);
    EXPECT_EQ(records[0].skip, 0u);
    const W32N_HANDLE handle = W32N_OpenAdapterA(records[0].name);
    EXPECT_GT(handle, 0);
    EXPECT_TRUE(W32N_CloseAdapter(handle));
}

TEST_F(FerroxTest, SystemFamilyFromTheVersionValues) {
    struct Case {
        bool nt;
        const char* version;
        BOOL isNt;
        BOOL is95;
    };
    for (const Case& c :
         {Case{true, "4.0", TRUE, FALSE}, Case{true, "6.1", TRUE, FALSE},
          Case{false, "4.0.950", FALSE, TRUE}, Case{false, "4.90.3000", FALSE, FALSE}}) {
        RegistrySetDatabasePath((dir.path + "/" + c.version + ".db").c_str());
        SetSystem(c.nt, c.version);
        EXPECT_EQ(W32N_IsWindowsNT() & 0xFF, c.isNt) << c.version;
        EXPECT_EQ(W32N_IsWindows95() & 0xFF, c.is95) << c.version;
    }
}

TEST(BindingListTest, NamesOutsideTheBufferAreLeftOut) {
    // Two entries and the terminating 0; the names packed from the end, the second one claiming
    // more than the buffer holds.
    std::vector<BYTE> list(64, 0);
    const char name[] = "\\Device\\A";
    const ULONG nameOffset = static_cast<ULONG>(list.size() - 1 - sizeof(name));
    std::memcpy(list.data() + nameOffset, name, sizeof(name));
    const BindingListEntry entries[] = {{1, sizeof(name), nameOffset}, {2, 40, 50}};
    std::memcpy(list.data(), entries, sizeof(entries));
    EXPECT_EQ(ferrox::ParseBindingList(list), std::vector<std::string>{"\\Device\\A"});
    EXPECT_TRUE(ferrox::ParseBindingList(std::vector<BYTE>(4, 0)).empty());
    EXPECT_TRUE(ferrox::ParseBindingList({}).empty());
}

}  // namespace
}  // namespace ferrox_test
