// The zero-configuration client library through LoadLibrary("wzcsapi.dll") and GetProcAddress,
// as the suite calls it, against a whole computer in the test process: the desktop entry's two
// layouts (control flags at byte 32 before XP SP2, at 36 from it), taking an adapter away from
// the service and giving it back, a stopped service, and CE's INTF_ENTRY.
#include <gtest/gtest.h>

#include <cstring>

#include "in_process_computer.h"
#include "iowindow/io_window.h"
#include "win32/errors.h"
#include "win32/module.h"
#include "wzc/wzcsapi.h"

namespace {

// The desktop adapter's device name in Scenario and the key IsManaging is asked with; the wide
// literal in the layout test has to match it.
constexpr const char* kGuid = "{00000000-0000-0000-0000-00000000C001}";

// The os argument is pasted in as raw JSON, so it must be a complete object. Finding "ce" with its
// quotes selects the device name AX10CE1; other systems get kGuid. The wired adapter is there to
// show that enumeration leaves it out.
std::string Scenario(const std::string& os) {
    return R"({"os": )" + os + R"(,
      "adapters": [
        {"model": "AX10", "mac": "00:0A:1B:00:00:01", "zeroConfig": true,
         "deviceName": ")" +
           (os.find("\"ce\"") != std::string::npos ? std::string("AX10CE1") : std::string(kGuid)) +
           R"("},
        {"model": "ethernet", "mac": "00:50:00:00:00:01"}],
      "networks": [{"ssid": "Lobby", "bssid": "02:10:00:00:00:01", "channel": 6}]})";
}

// Holds the library for one test. The function pointers are meant for use only between a
// successful Load and the destructor, which gives the module back.
struct Wzc {
    HMODULE module = nullptr;
    PFN_WZCEnumInterfaces enumInterfaces = nullptr;
    PFN_WZCQueryInterface queryInterface = nullptr;
    PFN_WZCSetInterface setInterface = nullptr;
    PFN_WZCDeleteIntfObj deleteIntfObj = nullptr;

    bool Load() {
        module = LoadLibraryW(u"wzcsapi.dll");
        if (module == nullptr) {
            return false;
        }
        enumInterfaces =
            reinterpret_cast<PFN_WZCEnumInterfaces>(GetProcAddress(module, "WZCEnumInterfaces"));
        queryInterface =
            reinterpret_cast<PFN_WZCQueryInterface>(GetProcAddress(module, "WZCQueryInterface"));
        setInterface =
            reinterpret_cast<PFN_WZCSetInterface>(GetProcAddress(module, "WZCSetInterface"));
        deleteIntfObj =
            reinterpret_cast<PFN_WZCDeleteIntfObj>(GetProcAddress(module, "WZCDeleteIntfObj"));
        return enumInterfaces && queryInterface && setInterface && deleteIntfObj;
    }
    ~Wzc() {
        if (module != nullptr) {
            FreeLibrary(module);
        }
    }
};

// Null becomes an empty string, so a member left unset fails a comparison instead of being
// dereferenced.
std::u16string Wide(const WCHAR* text) {
    return text == nullptr ? std::u16string() : std::u16string(text);
}

class WzcTest : public InProcessComputer {
  protected:
    // Has to come first in each test: the computer must be running before the library's calls have
    // a service to ask.
    void Start(const std::string& os) {
        Boot(Scenario(os));
        ASSERT_TRUE(wzc.Load()) << GetLastError();
    }

    // The desktop entry as the suite fills it: zeroed, the GUID string's address first.
    std::array<BYTE, 100> Entry(const WCHAR* guid) {
        std::array<BYTE, 100> entry{};
        // The entry has room for a 32-bit address only, so guid must point into the process's I/O
        // window, as the key table's strings do.
        const ULONG address = iowindow::IoWindow::ForProcess()->UserAddress(guid);
        std::memcpy(entry.data(), &address, 4);
        return entry;
    }
    static DWORD At(const std::array<BYTE, 100>& entry, size_t offset) {
        DWORD value;
        std::memcpy(&value, entry.data() + offset, 4);
        return value;
    }

    // As a member of the derived class it is destroyed before the InProcessComputer base, so the
    // module is released first.
    Wzc wzc;
};

// One system to boot, as JSON, and the byte offset at which its entry should carry the control
// flags.
struct LayoutCase {
    const char* os;
    size_t flagsOffset;
};

class WzcLayoutTest : public WzcTest, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(WzcLayoutTest, TheEntryCarriesTheFlagsWhereTheServicePackHasThem) {
    Start(GetParam().os);
    INTFS_KEY_TABLE table{};
    ASSERT_EQ(wzc.enumInterfaces(nullptr, &table), ERROR_SUCCESS);
    ASSERT_EQ(table.dwNumIntfs, 1u) << "wired adapters are not the service's";
    EXPECT_EQ(Wide(table.pIntfs[0].wszGuid), u"{00000000-0000-0000-0000-00000000C001}");

    std::array<BYTE, 100> entry = Entry(table.pIntfs[0].wszGuid);
    DWORD outFlags = 0;
    ASSERT_EQ(wzc.queryInterface(nullptr, INTF_ALL, reinterpret_cast<PINTF_ENTRY>(entry.data()),
                                 &outFlags),
              ERROR_SUCCESS);
    const size_t flags = GetParam().flagsOffset;
    // Flags and capabilities swap places between the layouts: with flags at 36, the capabilities
    // are at 32. The capabilities value 7 lacks the 0x8000 bit, so an entry filled in the wrong
    // layout fails the enabled check.
    const size_t other = flags == 32 ? 36 : 32;
    EXPECT_EQ(At(entry, flags) & INTFCTL_ENABLED, INTFCTL_ENABLED);
    EXPECT_EQ(At(entry, other), kIntfCapabilities);
    EXPECT_NE(At(entry, 4), 0u) << "the description";
    EXPECT_TRUE(services->ZeroConfig().IsManaging(kGuid));

    // The utility takes the adapter away from the service.
    const DWORD cleared = At(entry, flags) & ~INTFCTL_ENABLED;
    // Only the flags word is replaced. The GUID address at byte 0 must survive, because the set
    // call reads the interface's name from it again.
    std::memcpy(entry.data() + flags, &cleared, 4);
    ASSERT_EQ(wzc.setInterface(nullptr, INTF_ENABLED, reinterpret_cast<PINTF_ENTRY>(entry.data()),
                               &outFlags),
              ERROR_SUCCESS);
    EXPECT_FALSE(services->ZeroConfig().IsManaging(kGuid));
    // This zeroes the description's address in the entry and frees no string, so the table's GUID
    // can still be used below.
    wzc.deleteIntfObj(reinterpret_cast<PINTF_ENTRY>(entry.data()));
    EXPECT_EQ(At(entry, 4), 0u);

    // A fresh zeroed entry makes sure the flags checked next come from the service and not from
    // the word written above.
    std::array<BYTE, 100> again = Entry(table.pIntfs[0].wszGuid);
    ASSERT_EQ(wzc.queryInterface(nullptr, INTF_ALL, reinterpret_cast<PINTF_ENTRY>(again.data()),
                                 &outFlags),
              ERROR_SUCCESS);
    EXPECT_EQ(At(again, flags) & INTFCTL_ENABLED, 0u);
}

// The cases take both sides of each system's switch from 32 to 36: XP at service pack 2, Server
// 2003 at service pack 1.
INSTANTIATE_TEST_SUITE_P(ServicePacks, WzcLayoutTest,
                         ::testing::Values(LayoutCase{R"({"name": "xp", "servicePack": 1})", 32},
                                           LayoutCase{R"({"name": "xp", "servicePack": 2})", 36},
                                           LayoutCase{R"({"name": "server2003"})", 32},
                                           LayoutCase{R"({"name": "server2003", "servicePack": 1})",
                                                      36}));

TEST_F(WzcTest, AnUnknownGuidIsNotFoundAndAStoppedServiceDoesNotAnswer) {
    Start(R"({"name": "xp", "servicePack": 2})");
    const std::u16string unknown = u"{11111111-0000-0000-0000-000000000000}";
    // The text must be in the window to have a user address, and the buffer must outlive the
    // query. With the terminator, 38 characters need 2 * 39 = 78 bytes.
    iowindow::IoBuffer text = iowindow::IoWindow::ForProcess()->Allocate(2 * (unknown.size() + 1));
    std::memcpy(text.Data(), unknown.data(), 2 * unknown.size());
    std::array<BYTE, 100> entry = Entry(reinterpret_cast<const WCHAR*>(text.Data()));
    DWORD outFlags = 0;
    // The name is readable, so it passes the library's own check, which would give
    // ERROR_INVALID_PARAMETER; the error expected here is the service's answer.
    EXPECT_EQ(wzc.queryInterface(nullptr, INTF_ALL, reinterpret_cast<PINTF_ENTRY>(entry.data()),
                                 &outFlags),
              static_cast<DWORD>(ERROR_FILE_NOT_FOUND));

    // Enumeration asks the service on every call, so the stop shows at once even though the
    // entry's form is already remembered for this connection.
    ASSERT_EQ(services->Services().Stop("WZCSVC"), ERROR_SUCCESS);
    INTFS_KEY_TABLE table{};
    EXPECT_EQ(wzc.enumInterfaces(nullptr, &table), static_cast<DWORD>(RPC_S_SERVER_UNAVAILABLE));
}

TEST_F(WzcTest, CeEntriesAreReadByMemberNames) {
    Start(R"({"name": "ce"})");
    INTFS_KEY_TABLE table{};
    ASSERT_EQ(wzc.enumInterfaces(nullptr, &table), ERROR_SUCCESS);
    ASSERT_EQ(table.dwNumIntfs, 1u);
    INTF_ENTRY entry{};
    // The CE form holds a real pointer, so the table's string is assigned directly, with no window
    // address to work out.
    entry.wszGuid = table.pIntfs[0].wszGuid;
    DWORD outFlags = 0;
    ASSERT_EQ(wzc.queryInterface(nullptr, INTF_ALL, &entry, &outFlags), ERROR_SUCCESS);
    EXPECT_EQ(Wide(entry.wszDescr), u"AX10CE1");
    EXPECT_EQ(entry.dwCtlFlags & INTFCTL_ENABLED, INTFCTL_ENABLED);

    // The query filled in the flags, so clearing one bit keeps the others as the service reported
    // them.
    entry.dwCtlFlags &= ~INTFCTL_ENABLED;
    ASSERT_EQ(wzc.setInterface(nullptr, INTF_ENABLED, &entry, &outFlags), ERROR_SUCCESS);
    // On CE the service knows the adapter by its device name, not by a GUID.
    EXPECT_FALSE(services->ZeroConfig().IsManaging("AX10CE1"));
}

}  // namespace
