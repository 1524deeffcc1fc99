// The emulated drive: the scenario's module files, found by LoadLibrary's search whatever the
// case of the name, and missing once their file is removed.
#include "emulated_drive.h"
#include "services_fixture.h"

namespace {

namespace fs = std::filesystem;

using EmulatedDriveTest = ServicesTest;

TEST_F(EmulatedDriveTest, ModulesArePresentWhileTheirFilesAre) {
    const Scenario scenario = Parse(R"({"os": {"name": "xp", "servicePack": 2}})");
    EmulatedDrive drive(dir_, scenario.os);
    ASSERT_EQ(drive.Prepare(scenario.files), ERROR_SUCCESS);
    EXPECT_EQ(drive.SystemDirectory(), "C:\\WINDOWS\\system32");
    EXPECT_TRUE(fs::is_directory(dir_ / "drive_c" / "WINDOWS" / "system32"));

    EXPECT_TRUE(drive.IsModulePresent("wzcsapi.dll"));
    EXPECT_TRUE(drive.IsModulePresent("WZCSAPI.DLL"));
    EXPECT_TRUE(drive.IsModulePresent("setupapi"));    // ".dll" is implied
    EXPECT_TRUE(drive.IsModulePresent("ravres.dll"));  // in the program's directory
    EXPECT_TRUE(drive.IsModulePresent("c:\\windows\\SYSTEM32\\SetupApi.dll"));
    EXPECT_FALSE(drive.IsModulePresent("ntsim.sys"));
    EXPECT_FALSE(drive.IsModulePresent("C:\\WINDOWS\\system32\\..\\system32\\wzcsapi.dll"));
    EXPECT_FALSE(drive.IsModulePresent("D:\\wzcsapi.dll"));
    EXPECT_FALSE(drive.IsModulePresent("system32\\wzcsapi.dll"));

    fs::remove(*drive.FindModule("wzcsapi.dll"));
    EXPECT_FALSE(drive.IsModulePresent("wzcsapi.dll"));
    // Preparing again, as the next start does, creates only what its list names.
    ASSERT_EQ(drive.Prepare({}), ERROR_SUCCESS);
    EXPECT_FALSE(drive.IsModulePresent("wzcsapi.dll"));
    EXPECT_TRUE(drive.IsModulePresent("SETUPAPI.DLL"));
}

TEST_F(EmulatedDriveTest, EachSystemHasItsOwnDirectories) {
    struct Case {
        const char* os;
        const char* system;
        const char* present;
        const char* absent;
    };
    for (const Case& c : {
             Case{"win98", "C:\\WINDOWS\\SYSTEM", "SETUPAPI.DLL", "wzcsapi.dll"},
             Case{"win2000", "C:\\WINNT\\system32", "SETUPAPI.DLL", "wzcsapi.dll"},
             Case{"ce", "\\Windows", "wzcsapi.dll", "SETUPAPI.DLL"},
         }) {
        TearDown();
        SetUp();
        const Scenario scenario = Parse(std::string(R"({"os": {"name": ")") + c.os + "\"}}");
        EmulatedDrive drive(dir_, scenario.os);
        ASSERT_EQ(drive.Prepare(scenario.files), ERROR_SUCCESS) << c.os;
        EXPECT_EQ(drive.SystemDirectory(), c.system);
        EXPECT_TRUE(drive.IsModulePresent(c.present)) << c.os;
        EXPECT_FALSE(drive.IsModulePresent(c.absent)) << c.os;
    }
}

TEST_F(EmulatedDriveTest, PathsMapIntoTheDriveWhateverTheirCase) {
    const Scenario scenario = Parse(R"({"os": {"name": "xp"}})");
    EmulatedDrive drive(dir_, scenario.os);
    ASSERT_EQ(drive.Prepare(scenario.files), ERROR_SUCCESS);
    // Where the uninstall helper copies its PCI driver: a new file in an existing directory.
    EXPECT_EQ(drive.HostPath("C:\\windows\\System32\\ntsim.sys"),
              dir_ / "drive_c" / "WINDOWS" / "system32" / "ntsim.sys");
    EXPECT_FALSE(drive.HostPath("C:\\NoSuchDirectory\\ntsim.sys"));
    EXPECT_EQ(drive.FindPath("C:/Program Files/halvo/RAVLAN"),
              dir_ / "drive_c" / "Program Files" / "Halvo" / "Ravlan");
}

}  // namespace
