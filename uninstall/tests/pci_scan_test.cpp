// The two PCI scans against a computer with two of the maker's controllers, one of them behind a
// PCI-to-PCI bridge, beside functions the scans must pass over: the maker's with another class or
// sub-class, another maker's wireless controller, a USB adapter (not on PCI at all).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "ddk/io.h"
#include "pci_ids.h"
#include "registry/registry.h"
#include "uninstall_fixture.h"

namespace {

std::string Scenario(const std::string& os, const std::string& files, const std::string& extra) {
    return R"({"os": )" + os + R"(,
      "adapters": [{"model": "AX10", "mac": "00:0A:1B:2C:3D:4E"},
                   {"model": "AX20", "mac": "00:0A:1B:00:00:02"},
                   {"model": "foreign", "mac": "00:1B:00:00:00:03"}],
      "files": [)" +
           files + R"(],
      "pci": [{"bus": 0, "device": 30, "vendorId": "0x8086", "deviceId": "0x244E",
               "classCode": "0x06", "subClass": "0x04", "secondaryBus": 2},
              {"bus": 2, "device": 5, "deviceId": "0x3010", "subsystemId": "0x0020",
               "revision": 3},
              {"device": 20, "deviceId": "0x3011", "subClass": "0x00"},
              {"device": 21, "deviceId": "0x3012", "classCode": "0x0D"})" +
           extra + "]}";
}

const std::string kNtsimFile = R"({"name": "ntsim.sys", "location": "program"})";
const char* const kProgramDirectory = "C:\\Program Files\\Halvo\\Ravlan";

// What the scans give for the AX10 at 00:0B.0 and the controller at 02:05.0.
const std::string kNtList =
    "VEN_17E4&DEV_3010&SUBSYS_001017E4&REV_0100&11&00"
    "VEN_17E4&DEV_3010&SUBSYS_002017E4&REV_0302&05&00";
const std::string kLater9xList =
    "VEN_17E4&DEV_3010&SUBSYS_001017E4&REV_01BUS_00&DEV_0B&FUNC_00 "
    "VEN_17E4&DEV_3010&SUBSYS_002017E4&REV_0328F000 ";
const std::string kFirst95List =
    "VEN_17E4&DEV_3010&SUBSYS_001017E4&REV_01BUS_00&DEV_0B&FUNC_00 "
    "VEN_17E4&DEV_3010&SUBSYS_002017E4&REV_03BUS_02&DEV_05&FUNC_00 ";

struct Scan {
    LONG result = -1;
    ULONG count = 0xFFFFFFFF;
    std::string text;
};

void ExpectNothingFound(const Scan& scan) {
    EXPECT_EQ(scan.result, 0);
    EXPECT_EQ(scan.count, 0u);
    EXPECT_EQ(scan.text, "");
}

class PciScanTest : public UninstallTest {
  protected:
    // The caller's buffer is exactly 256 bytes, so the sanitizer sees any write beyond it; it
    // starts with `input` (ended by a NUL when shorter) and filler after it.
    static Scan Run(LONG (*scanner)(HWND, ULONG*, char*), const std::string& input = "") {
        auto buffer = std::make_unique<std::array<char, 256>>();
        buffer->fill('\x7F');
        std::memcpy(buffer->data(), input.data(), std::min<size_t>(input.size(), 256));
        if (input.size() < 256) {
            (*buffer)[input.size()] = '\0';
        }
        Scan scan;
        scan.result = scanner(nullptr, &scan.count, buffer->data());
        scan.text.assign(buffer->data(), strnlen(buffer->data(), 256));
        EXPECT_LT(scan.text.size(), 256u) << "the list must end with a NUL inside the buffer";
        return scan;
    }
    Scan ScanNt(const std::string& directory) { return Run(IsKestrinNICNT, directory); }
    Scan Scan9x() { return Run(IsKestrinNIC9X); }
};

TEST_F(PciScanTest, TheNtScanInstallsNtsimAndNamesBothControllersThenAppends) {
    Boot(Scenario(R"({"name": "xp", "servicePack": 2})", kNtsimFile, ""));
    Load();
    const Scan first = ScanNt(kProgramDirectory);
    EXPECT_EQ(first.result, 1);
    EXPECT_EQ(first.count, 2u);
    EXPECT_EQ(first.text, kNtList);
    EXPECT_TRUE(std::filesystem::exists(DriveFile("C:\\WINDOWS\\system32\\ntsim.sys")));
    EXPECT_EQ(ServiceState("NTSIM"), std::optional<DWORD>(SERVICE_RUNNING));

    // The service is there and running now; the list of this load grows.
    const Scan second = ScanNt(kProgramDirectory);
    EXPECT_EQ(second.result, 1);
    EXPECT_EQ(second.count, 4u);
    EXPECT_EQ(second.text, kNtList + kNtList);
}

TEST_F(PciScanTest, The9xScanReadsThePortsWithTheLocationItsVersionUses) {
    struct Case {
        const char* os;
        const std::string& list;
    } cases[] = {{R"({"name": "win98"})", kLater9xList}, {R"({"name": "win95"})", kFirst95List}};
    for (const Case& each : cases) {
        Boot(Scenario(each.os, "", ""));
        Load();
        const Scan scan = Scan9x();
        EXPECT_EQ(scan.result, 1) << each.os;
        EXPECT_EQ(scan.count, 2u) << each.os;
        EXPECT_EQ(scan.text, each.list) << each.os;
        Shutdown();
    }
}

TEST_F(PciScanTest, TheNtFamilyRefusesPortIo) {
    Boot(Scenario(R"({"name": "xp", "servicePack": 2})", kNtsimFile, ""));
    Load();
    ExpectNothingFound(Scan9x());
}

TEST_F(PciScanTest, ALongListIsCutAfterTheLastWholeEntry) {
    std::string more;
    for (int device = 1; device <= 6; ++device) {
        more +=
            R"(, {"bus": 3, "device": )" + std::to_string(device) + R"(, "deviceId": "0x3010"})";
    }
    Boot(Scenario(R"({"name": "win98"})", "", more));
    Load();
    const Scan scan = Scan9x();
    EXPECT_EQ(scan.result, 1);
    EXPECT_EQ(scan.count, 8u);  // every controller counts, though not all are listed
    // Entries of 62 bytes (bus 0) and 47 (behind a bridge): five fit in 255, the sixth does not.
    EXPECT_EQ(scan.text.size(), 62u + 4 * 47u);
    EXPECT_EQ(scan.text.back(), ' ');

    // A new load starts a new list.
    Load();
    EXPECT_EQ(Scan9x().count, 8u);
}

// The silent failures: nothing found, nothing written beyond the buffer, no crash.
TEST_F(PciScanTest, WithoutTheDriverFileNothingIsFound) {
    Boot(Scenario(R"({"name": "xp", "servicePack": 2})", "", ""));
    Load();
    ExpectNothingFound(ScanNt(kProgramDirectory));
    EXPECT_NE(ServiceState("NTSIM"), std::optional<DWORD>(SERVICE_RUNNING));
}

TEST_F(PciScanTest, ADirectoryOf256BytesWithoutANulIsReadWithinTheBuffer) {
    Boot(Scenario(R"({"name": "xp", "servicePack": 2})", kNtsimFile, ""));
    Load();
    ExpectNothingFound(ScanNt(std::string(256, 'D')));
}

// An NTSIM that gives fewer bytes than asked: every function is skipped.
PDRIVER_DISPATCH fullRead = nullptr;

NTSTATUS ShortRead(PDEVICE_OBJECT device, PIRP irp) {
    ULONG& length = IoGetCurrentIrpStackLocation(irp)->Parameters.Read.Length;
    length = std::min<ULONG>(length, 200);
    return fullRead(device, irp);
}

NTSTATUS ShortNtsimEntry(PDRIVER_OBJECT driver, PUNICODE_STRING registryPath) {
    const NTSTATUS status = NtsimDriverEntry(driver, registryPath);
    fullRead = driver->MajorFunction[IRP_MJ_READ];
    driver->MajorFunction[IRP_MJ_READ] = ShortRead;
    return status;
}

TEST_F(PciScanTest, AShortAnswerFindsNothing) {
    std::vector<DriverImage> drivers = DefaultDrivers();
    drivers.back().driverEntry = &ShortNtsimEntry;
    Boot(Scenario(R"({"name": "xp", "servicePack": 2})", kNtsimFile, ""), drivers);
    Load();
    ExpectNothingFound(ScanNt(kProgramDirectory));
    EXPECT_EQ(ServiceState("NTSIM"), std::optional<DWORD>(SERVICE_RUNNING));
}

TEST_F(PciScanTest, TheVersionClassComesFromVersionNumber) {
    Boot(Scenario(R"({"name": "win98"})", "", ""));
    struct Case {
        const char* number;  // nullptr: no value
        int versionClass;
    } cases[] = {{"4.00.950", 1},  {"4.00.1111", 2}, {"4.03.1214", 2}, {"4.10.1998", 3},
                 {"4.10.2222", 4}, {"4.10.2401", 5}, {"4.90.3000", 5}, {"5.0.2195", 6},
                 {"4", 1},         {"", 6},          {"junk", 6},      {nullptr, 6}};
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion", 0,
                              nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    for (const Case& each : cases) {
        if (each.number == nullptr) {
            RegDeleteValueA(key, "VersionNumber");
        } else {
            // Without its NUL, as a careless writer might store it.
            ASSERT_EQ(RegSetValueExA(key, "VersionNumber", 0, REG_SZ,
                                     reinterpret_cast<const BYTE*>(each.number),
                                     static_cast<DWORD>(std::strlen(each.number))),
                      ERROR_SUCCESS);
        }
        EXPECT_EQ(Windows9xVersionClass(), each.versionClass)
            << (each.number ? each.number : "(none)");
    }
    RegCloseKey(key);
}

}  // namespace
