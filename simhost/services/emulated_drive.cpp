/*
 * Translates paths of the emulated Windows system into host paths below root_. Components splits a
 * path and rejects what does not belong to the drive, MatchEntry finds one name in one directory
 * whatever its case, and MatchPath chains these from the root down. FindPath wants the whole path
 * to exist, HostPath lets the last name be missing, and FindModule builds its search on FindPath.
 * The constructor only works out directory names; Prepare creates them on disk and has to run
 * before lookups in a new state directory can succeed.
 */
#include "emulated_drive.h"

#include <fstream>
#include <system_error>

#include "service_seed.h"
#include "text_compare.h"

namespace fs = std::filesystem;

namespace {

// The entry of `directory` whose name matches `name` case-insensitively.
std::optional<fs::path> MatchEntry(const fs::path& directory, const std::string& name) {
    // The exact spelling is tried first, which saves the scan and decides between names that
    // differ only in case on a case-sensitive host. A directory that is missing or unreadable sets
    // `error`, and the result is then no match, not an exception.
    std::error_code error;
    if (fs::exists(directory / name, error)) {
        return directory / name;
    }
    for (fs::directory_iterator it(directory, error), end; !error && it != end;
         it.increment(error)) {
        if (EqualsNoCase(it->path().filename().string(), name)) {
            return it->path();
        }
    }
    return std::nullopt;
}

}  // namespace

EmulatedDrive::EmulatedDrive(fs::path stateDirectory, const ScenarioOs& os)
    : root_(std::move(stateDirectory) / "drive_c") {
    // CE paths carry no drive letter; Components accepts them because a leading backslash is
    // enough.
    if (os.platformId == kPlatformWin32Ce) {
        systemDirectory_ = "\\Windows";
        programDirectory_ = "\\Program Files\\RavlanCE";
        return;
    }
    const std::string windows = WindowsDirectory(os);
    systemDirectory_ =
        windows + (os.platformId == kPlatformWin32Windows ? "\\SYSTEM" : "\\system32");
    programDirectory_ = "C:\\Program Files\\Halvo\\Ravlan";
}

DWORD EmulatedDrive::Prepare(const std::vector<ScenarioFile>& files) {
    for (const std::string& directory : {systemDirectory_, programDirectory_}) {
        std::optional<std::vector<std::string>> parts = Components(directory);
        if (!parts) {
            return ERROR_CANTWRITE;
        }
        // Each component as it already exists, whatever its case, else as written here.
        fs::path path = root_;
        std::error_code error;
        fs::create_directories(path, error);
        for (const std::string& part : *parts) {
            // Without the match, an existing "windows" would gain a second directory "WINDOWS"
            // beside it on a case-sensitive host. Creating a directory that is already there is no
            // error.
            path = MatchEntry(path, part).value_or(path / part);
            fs::create_directory(path, error);
            if (error) {
                return ERROR_CANTWRITE;
            }
        }
    }
    for (const ScenarioFile& file : files) {
        const std::string& directory =
            file.location == ScenarioFileLocation::System ? systemDirectory_ : programDirectory_;
        std::optional<fs::path> path = HostPath(directory + "\\" + file.name);
        if (!path) {
            return ERROR_CANTWRITE;
        }
        // An existing file keeps its contents, in whatever case it is named. A module deleted
        // since the last run is created again here.
        if (FindPath(directory + "\\" + file.name)) {
            continue;
        }
        std::ofstream out(*path);
        out << "module " << file.name << " of the emulated system\n";
        if (!out) {
            return ERROR_CANTWRITE;
        }
    }
    return ERROR_SUCCESS;
}

// With no parts the answer is the root itself, so "C:\" resolves to drive_c without a look at the
// disk.
std::optional<fs::path> EmulatedDrive::MatchPath(const std::vector<std::string>& parts) const {
    fs::path path = root_;
    for (const std::string& part : parts) {
        std::optional<fs::path> next = MatchEntry(path, part);
        if (!next) {
            return std::nullopt;
        }
        path = *next;
    }
    return path;
}

std::optional<fs::path> EmulatedDrive::FindPath(const std::string& windowsPath) const {
    std::optional<std::vector<std::string>> parts = Components(windowsPath);
    if (!parts) {
        return std::nullopt;
    }
    return MatchPath(*parts);
}

// With "windows" on disk, "C:\WINDOWS\new.dll" becomes drive_c/windows/new.dll. An existing file
// keeps its spelling on disk, and a bare "C:\" gives nothing because it names no file.
std::optional<fs::path> EmulatedDrive::HostPath(const std::string& windowsPath) const {
    std::optional<std::vector<std::string>> parts = Components(windowsPath);
    if (!parts || parts->empty()) {
        return std::nullopt;
    }
    const std::string leaf = parts->back();
    parts->pop_back();
    const std::optional<fs::path> path = MatchPath(*parts);
    if (!path) {
        return std::nullopt;
    }
    return MatchEntry(*path, leaf).value_or(*path / leaf);
}

std::optional<fs::path> EmulatedDrive::FindModule(const std::string& name) const {
    if (name.empty()) {
        return std::nullopt;
    }
    // One separator or colon makes the name a path: no directories are searched and no ".dll" is
    // added. A relative path such as "sub\x.dll" finds nothing, since Components takes only full
    // ones.
    if (name.find_first_of("\\/:") != std::string::npos) {
        std::optional<fs::path> path = FindPath(name);
        if (path && fs::is_regular_file(*path)) {
            return path;
        }
        return std::nullopt;
    }
    // A dot anywhere counts as an extension: "wzcsapi" becomes "wzcsapi.dll", while "a.b" stays as
    // it is.
    const std::string file = name.find('.') == std::string::npos ? name + ".dll" : name;
    // The order decides which file wins when both directories hold the name. A directory of that
    // name is passed over.
    for (const std::string& directory : {programDirectory_, systemDirectory_}) {
        std::optional<fs::path> path = FindPath(directory + "\\" + file);
        if (path && fs::is_regular_file(*path)) {
            return path;
        }
    }
    return std::nullopt;
}

// "C:/WINDOWS\\.\system32\" gives "WINDOWS" and "system32": both slashes separate, and empty and
// "." parts are dropped. A bare root gives an empty list, which differs from the null of a
// rejected path.
std::optional<std::vector<std::string>> EmulatedDrive::Components(
    const std::string& windowsPath) const {
    std::string_view rest = windowsPath;
    if (rest.size() >= 2 && rest[1] == ':') {
        if (FoldAscii(rest[0]) != 'C') {
            return std::nullopt;
        }
        rest.remove_prefix(2);
    }
    // Only full paths: relative ones would depend on a current directory this drive has not.
    if (rest.empty() || (rest[0] != '\\' && rest[0] != '/')) {
        return std::nullopt;
    }
    std::vector<std::string> parts;
    size_t start = 0;
    // A start equal to the size is still valid for substr and gives an empty part, so a trailing
    // separator adds nothing; the step past `end` then stops the loop.
    while (start <= rest.size()) {
        size_t end = rest.find_first_of("\\/", start);
        if (end == std::string_view::npos) {
            end = rest.size();
        }
        std::string part(rest.substr(start, end - start));
        // Refused outright, not resolved, even where the path would stay inside the drive, as in
        // "C:\a\..\b".
        if (part == "..") {
            return std::nullopt;
        }
        if (!part.empty() && part != ".") {
            parts.push_back(std::move(part));
        }
        start = end + 1;
    }
    return parts;
}
