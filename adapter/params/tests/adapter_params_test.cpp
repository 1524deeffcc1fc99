// The adapter's stored parameters and the restart against a whole computer in the test process:
// the key found through the device manager and the title's instance number, values written only
// where the installation put them, and the restart that takes the adapter away for a second.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>
#include <vector>

#include "adapter_params.h"
#include "ferrox.h"
#include "in_process_computer.h"
#include "registry_value_path.h"
#include "win32/handles.h"
#include "win32/sync.h"
#include "win32/thread.h"

namespace {

constexpr const char* kFirst = "{00000000-0000-0000-0000-00000000A001}";
constexpr const char* kSecond = "{00000000-0000-0000-0000-00000000A002}";
constexpr const char* kClassKey =
    "System\\CurrentControlSet\\Control\\Class\\{4D36E972-E325-11CE-BFC1-08002BE10318}";
constexpr const char* kDescription = "Halvo AX10 Wireless LAN Adapter";

// Two AX10s of one description at instances 7 and 12; only the second has stored parameters.
std::string TwoAdapters(bool administrator) {
    return std::string(R"({"os": {"name": "xp", "servicePack": 2},
      "user": {"name": "Owner", "administrator": )") +
           (administrator ? "true" : "false") + R"(},
      "adapters": [
        {"model": "AX10", "mac": "00:0A:1B:00:00:01", "instance": 7, "zeroConfig": false,
         "deviceName": "{00000000-0000-0000-0000-00000000A001}"},
        {"model": "AX10", "mac": "00:0A:1B:00:00:02", "instance": 12, "zeroConfig": false,
         "deviceName": "{00000000-0000-0000-0000-00000000A002}",
         "parameters": {"DesiredSSID": "Lobby", "Channel": "6"}}],
      "networks": [{"ssid": "Lobby", "bssid": "02:10:00:00:00:01", "channel": 6}]})";
}

AdapterInfoRecord WithTitle(const char* title) {
    AdapterInfoRecord info{};
    std::snprintf(info.description, sizeof info.description, "%s", kDescription);
    std::snprintf(info.title, sizeof info.title, "%s", title);
    return info;
}

class AdapterParamsTest : public InProcessComputer {
  protected:
    void SetUp() override { Boot(TwoAdapters(true)); }

    // The packet library's records, in its order.
    std::vector<AdapterInfoRecord> Records() {
        std::vector<AdapterInfoRecord> records;
        AdapterInfoRecord record{};
        for (ULONG rc = W32N_GetFirstAdapterRegistryInfo(&record); rc == 0;
             rc = W32N_GetNextAdapterRegistryInfo(&record)) {
            records.push_back(record);
        }
        return records;
    }

    static bool ValueExists(const std::string& instance, const char* name) {
        return RegistryValuePath(HKEY_LOCAL_MACHINE,
                                 std::string(kClassKey) + "\\" + instance + "\\" + name)
            .Exists();
    }
};

TEST_F(AdapterParamsTest, TheKeyIsTheDriverKeyWhoseInstanceMatchesTheTitle) {
    EXPECT_EQ(NetworkClassKey(), kClassKey);
    const std::vector<AdapterInfoRecord> records = Records();
    ASSERT_EQ(records.size(), 2u);
    std::string path;
    ASSERT_EQ(FindAdapterKey(records[1], &path), 1) << records[1].title;
    EXPECT_EQ(path, std::string(kClassKey) + "\\0012");
    ASSERT_EQ(FindAdapterKey(records[0], &path), 1);
    EXPECT_EQ(path, std::string(kClassKey) + "\\0007");

    // The title decides; its text around the brackets does not.
    struct Case {
        const char* title;
        int found;
    };
    const Case cases[] = {
        {"[12]", 1},
        {"x [0012] y", 1},      // leading zeros are the same number
        {"Halvo AX10 12]", 0},  // no "["
        {"[12 Halvo", 0},       // the number not followed by "]"
        {"[12 ] Halvo", 0},
        {"[] Halvo", 0},  // no number
        {"[ 12] Halvo", 0},
        {"[8] Halvo", 0},     // no present device with that instance
        {"[4294967308]", 0},  // 12 modulo 2^32 is not 12
        {"", 0},
    };
    for (const Case& c : cases) {
        std::string found = "untouched";
        EXPECT_EQ(FindAdapterKey(WithTitle(c.title), &found), c.found) << c.title;
        if (c.found == 0) {
            EXPECT_EQ(found, "untouched") << c.title;
        }
    }
}

TEST_F(AdapterParamsTest, OnlyValuesTheInstallationCreatedAreReadAndWritten) {
    const AdapterInfoRecord plain = WithTitle("[7] first");
    const AdapterInfoRecord stored = WithTitle("[12] second");
    std::string text = "untouched";

    EXPECT_EQ(ReadAdapterParameter(stored, "DesiredSSID", &text), 1);
    EXPECT_EQ(text, "Lobby");
    EXPECT_EQ(ReadAdapterParameter(stored, "Channel", &text), 1);
    EXPECT_EQ(text, "6");
    EXPECT_EQ(WriteAdapterParameter(stored, "Channel", "11"), 1);
    EXPECT_EQ(ReadAdapterParameter(stored, "Channel", &text), 1);
    EXPECT_EQ(text, "11");
    EXPECT_EQ(WriteAdapterParameter(stored, "DesiredSSID", ""), 1);
    EXPECT_EQ(ReadAdapterParameter(stored, "DesiredSSID", &text), 1);
    EXPECT_EQ(text, "");

    // A value the adapter's installation did not create is never added.
    text = "untouched";
    EXPECT_EQ(WriteAdapterParameter(plain, "Channel", "3"), 0);
    EXPECT_EQ(WriteAdapterParameter(stored, "RadioControl", "1"), 0);
    EXPECT_FALSE(ValueExists("0007", "Channel"));
    EXPECT_FALSE(ValueExists("0012", "RadioControl"));
    EXPECT_EQ(ReadAdapterParameter(plain, "Channel", &text), 0);
    EXPECT_EQ(ReadAdapterParameter(WithTitle("no number"), "Channel", &text), 0);
    EXPECT_EQ(text, "untouched");

    // A value of another type under a parameter's name is not text.
    const RegistryValuePath channel(HKEY_LOCAL_MACHINE, std::string(kClassKey) + "\\0012\\Channel");
    ASSERT_TRUE(channel.WriteDword(11));
    EXPECT_EQ(ReadAdapterParameter(stored, "Channel", &text), 0);
    EXPECT_EQ(text, "untouched");
}

TEST_F(AdapterParamsTest, TheRestartTakesTheFirstOfTwoLikeAdaptersAwayForASecond) {
    clock->Advance(std::chrono::seconds(2));
    ASSERT_TRUE(computer->FindAdapter(kFirst)->Plugged());
    struct Restart {
        int result = -1;
    } restart;
    HANDLE thread = CreateThread(
        nullptr, 0,
        [](LPVOID parameter) -> DWORD {
            static_cast<Restart*>(parameter)->result = RestartAdapter(kDescription, nullptr);
            return 0;
        },
        &restart, 0, nullptr);
    ASSERT_NE(thread, nullptr);

    // The restarting thread and the in-process transport's delivery both take part in the
    // clock, so once everyone is idle the restart sits in its one-second wait: the one pending
    // time-out (an idle computer waits without deadlines). Part of the disable runs on threads
    // that do not take part in the clock, so on a busy machine the restart may still be waiting
    // for it when the participants first go idle: look again, for a bounded real time.
    ASSERT_TRUE(clock->RunUntilIdle());
    for (int look = 0; look < 2000 && clock->PendingTimeouts() != 1u; ++look) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_TRUE(clock->RunUntilIdle());
    }
    ASSERT_EQ(clock->PendingTimeouts(), 1u);
    EXPECT_FALSE(computer->FindAdapter(kFirst)->Plugged());
    EXPECT_TRUE(computer->FindAdapter(kSecond)->Plugged()) << "the second of the two was taken";

    ASSERT_TRUE(clock->Advance(std::chrono::milliseconds(999)));
    EXPECT_FALSE(computer->FindAdapter(kFirst)->Plugged());
    EXPECT_EQ(restart.result, -1);

    ASSERT_TRUE(clock->Advance(std::chrono::milliseconds(1)));
    ASSERT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
    CloseHandle(thread);
    EXPECT_EQ(restart.result, 1);
    EXPECT_TRUE(computer->FindAdapter(kFirst)->Plugged());
    EXPECT_TRUE(computer->FindAdapter(kSecond)->Plugged());

    EXPECT_EQ(RestartAdapter("Halvo AX10 Wireless LAN", nullptr), 0) << "exact text only";
    EXPECT_EQ(RestartAdapter("halvo ax10 wireless lan adapter", nullptr), 0);
}

TEST_F(AdapterParamsTest, WithoutTheSetupModuleNothingIsFoundOrRestarted) {
    std::filesystem::remove(DriveFile("C:\\WINDOWS\\system32\\SETUPAPI.DLL"));
    std::string path = "untouched";
    EXPECT_EQ(FindAdapterKey(WithTitle("[12] second"), &path), 0);
    EXPECT_EQ(path, "untouched");
    std::string text;
    EXPECT_EQ(ReadAdapterParameter(WithTitle("[12] second"), "Channel", &text), 0);
    EXPECT_EQ(WriteAdapterParameter(WithTitle("[12] second"), "Channel", "1"), 0);
    EXPECT_EQ(RestartAdapter(kDescription, nullptr), 0);
    EXPECT_TRUE(computer->FindAdapter(kFirst)->Plugged());
}

// Without the right to write under HKLM the key opens for reading only: the write is attempted
// and fails silently.
class AdapterParamsReadOnlyTest : public AdapterParamsTest {
  protected:
    void SetUp() override { Boot(TwoAdapters(false)); }
};

TEST_F(AdapterParamsReadOnlyTest, AWriteWithoutTheRightIsAttemptedAndChangesNothing) {
    const AdapterInfoRecord stored = WithTitle("[12] second");
    EXPECT_EQ(WriteAdapterParameter(stored, "Channel", "11"), 1);
    std::string text;
    EXPECT_EQ(ReadAdapterParameter(stored, "Channel", &text), 1);
    EXPECT_EQ(text, "6");
}

// The 9x family keeps its adapters under another class key; the device manager's driver keys
// and the titles are the same.
class AdapterParams9xTest : public InProcessComputer {};

TEST_F(AdapterParams9xTest, TheParametersLieUnderThe9xClassKey) {
    Boot(R"({"os": {"name": "win98"},
      "adapters": [{"model": "AX10", "mac": "00:0A:1B:00:00:01", "instance": 3,
                    "parameters": {"Channel": "11"}}]})");
    EXPECT_EQ(NetworkClassKey(), "System\\CurrentControlSet\\Services\\Class\\Net");
    std::string path;
    ASSERT_EQ(FindAdapterKey(WithTitle("[3] Halvo"), &path), 1);
    EXPECT_EQ(path, "System\\CurrentControlSet\\Services\\Class\\Net\\0003");
    std::string text;
    EXPECT_EQ(ReadAdapterParameter(WithTitle("[3] Halvo"), "Channel", &text), 1);
    EXPECT_EQ(text, "11");
}

}  // namespace
