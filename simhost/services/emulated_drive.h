// The emulated drive C: as a directory "drive_c/" in the computer's state directory, with the
// Windows directory, its system directory and the suite's program directory. The scenario's
// module files are created there; a module is present only while its file is, so removing the
// file from drive_c/ makes LoadLibrary miss it.
//
// Paths of the emulated system ("C:\WINDOWS\system32\wzcsapi.dll", CE's "\Windows\...") map
// into drive_c/ with their components matched case-insensitively, as Windows matches them; a
// path that climbs out ("..") or names another drive maps to nothing.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "scenario.h"
#include "win32/types.h"

class EmulatedDrive {
  public:
    EmulatedDrive(std::filesystem::path stateDirectory, const ScenarioOs& os);

    // Makes the directories and every listed module file that is absent. ERROR_SUCCESS or
    // ERROR_CANTWRITE.
    DWORD Prepare(const std::vector<ScenarioFile>& files);

    std::filesystem::path Root() const { return root_; }
    // As GetSystemDirectory and the program's own directory give them.
    std::string SystemDirectory() const { return systemDirectory_; }
    std::string ProgramDirectory() const { return programDirectory_; }

    // The host path of an existing file or directory of the emulated system.
    std::optional<std::filesystem::path> FindPath(const std::string& windowsPath) const;
    // Where a file of that path would be: its directory exists, the file need not.
    std::optional<std::filesystem::path> HostPath(const std::string& windowsPath) const;
    // LoadLibrary's search: a name without a path is looked for in the program's directory,
    // then in the system directory (".dll" is added to a name without an extension); a full
    // path is taken as it is. Returns the module's host path when its file is there.
    std::optional<std::filesystem::path> FindModule(const std::string& name) const;
    bool IsModulePresent(const std::string& name) const { return FindModule(name).has_value(); }

  private:
    std::optional<std::vector<std::string>> Components(const std::string& windowsPath) const;
    // The host path of the existing entries named by `parts` from the root, matched as the
    // system matches names (letter case ignored).
    std::optional<std::filesystem::path> MatchPath(const std::vector<std::string>& parts) const;

    std::filesystem::path root_;
    std::string systemDirectory_;
    std::string programDirectory_;
};
