/*
 * Keeps a process-wide table of emulated modules and answers the Win32 loader calls from it.
 * RegisterModule supplies what stands behind a file name and SetModuleSource the object that
 * locates files; LoadLibraryA joins the two into a counted entry, which FreeLibrary counts down.
 * GetProcAddress and the file name calls look entries up by handle. One mutex guards the whole
 * table, but the module source is called only after it is released.
 */
#include "win32/module.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>

#include "win32/errors.h"
#include "win32/utf.h"

namespace win32 {

namespace {

// Modules without resources get handles of their own, apart from the resource bundles' and
// well above 32, which callers of LoadLibrary take for failure.
constexpr ULONG_PTR kFirstCodeModule = 0x10000000;
constexpr ULONG_PTR kCodeModuleStep = 0x00010000;

// Folds ASCII letters alone, so "wzcsapi.dll" becomes "WZCSAPI.DLL" while the bytes of multi-byte
// UTF-8 characters stay as they are. Both maps must be keyed through this, or a lookup misses.
std::string Folded(std::string_view text) {
    std::string folded(text);
    for (char& c : folded) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return folded;
}

// The file's name: what follows the last backslash or slash of the path.
std::string FileNameOf(const std::string& path) {
    const std::size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// An entry stays in the table after its last release, with references at 0, and the next load
// fills it again.
struct LoadedModule {
    HMODULE handle = nullptr;
    std::string path;
    int references = 0;
    // True when the handle came from RegisterResourceBundle and must be given back at the last
    // release.
    bool ownsBundle = false;
    std::vector<ModuleExport> exports;
};

struct ModuleTable {
    std::mutex mutex;
    std::shared_ptr<ModuleSource> source;
    std::map<std::string, ModuleDefinition> definitions;  // by folded file name
    std::map<std::string, LoadedModule> loaded;           // by folded file name
    ULONG_PTR nextCodeHandle = kFirstCodeModule;
};

ModuleTable& Table() {
    static ModuleTable* const table = new ModuleTable;  // modules outlive static destruction
    return *table;
}

// Scans by handle, since the map is keyed by name. The caller must hold the mutex for as long as
// it uses the returned pointer.
LoadedModule* FindLoaded(ModuleTable& table, HMODULE handle) {
    for (auto& [name, module] : table.loaded) {
        if (module.handle == handle) {
            return &module;
        }
    }
    return nullptr;
}

// The program's own file name as the emulated system shows it: its resource bundle's module
// name ("Ravlan.exe"), else this executable's name with ".exe".
std::string ProgramFileName() {
    if (std::shared_ptr<const ResourceBundle> own = FindResourceBundle(nullptr)) {
        if (!own->moduleName.empty()) {
            return own->moduleName;
        }
    }
    char path[4096];
    // readlink writes no terminating NUL, so the string below is built from the returned length.
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof(path) - 1);
    if (length <= 0) {
        return "program.exe";
    }
    return FileNameOf(std::string(path, static_cast<std::size_t>(length))) + ".exe";
}

// Copies `text` as GetModuleFileName does: cut to the buffer with its NUL, and the cut reported.
template <class Char>
DWORD CopyOut(const std::basic_string<Char>& text, Char* buffer, DWORD size) {
    if (buffer == nullptr || size == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    // The comparison is strict to leave room for the NUL. "C:\A.DLL" has 8 characters: a size of 9
    // takes it whole and returns 8, while a size of 8 takes 7 characters and the NUL and also
    // returns 8, so only the last error tells the two apart.
    if (text.size() < size) {
        std::copy(text.begin(), text.end(), buffer);
        buffer[text.size()] = 0;
        SetLastError(ERROR_SUCCESS);
        return static_cast<DWORD>(text.size());
    }
    std::copy(text.begin(), text.begin() + (size - 1), buffer);
    buffer[size - 1] = 0;
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return size;
}

std::optional<std::string> ModulePath(HMODULE module) {
    ModuleTable& table = Table();
    std::shared_ptr<ModuleSource> source;
    {
        std::lock_guard lock(table.mutex);
        if (module != nullptr) {
            LoadedModule* loaded = FindLoaded(table, module);
            if (loaded == nullptr) {
                return std::nullopt;
            }
            return loaded->path;
        }
        // The copied pointer keeps the source alive after unlocking, even if SetModuleSource
        // replaces it meanwhile.
        source = table.source;
    }
    const std::string directory = source ? source->ProgramDirectory() : std::string();
    // Without a directory the result is, for example, "C:\Ravlan.exe".
    return (directory.empty() ? std::string("C:") : directory) + "\\" + ProgramFileName();
}

}  // namespace

void RegisterModule(ModuleDefinition definition) {
    ModuleTable& table = Table();
    std::lock_guard lock(table.mutex);
    // The key is taken before the move below, which may empty the name.
    const std::string key = Folded(definition.name);
    table.definitions[key] = std::move(definition);
}

void SetModuleSource(std::shared_ptr<ModuleSource> source) {
    ModuleTable& table = Table();
    std::lock_guard lock(table.mutex);
    table.source = std::move(source);
}

}  // namespace win32

using namespace win32;

HMODULE LoadLibraryA(LPCSTR fileName) {
    if (fileName == nullptr || *fileName == '\0') {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    ModuleTable& table = Table();
    std::shared_ptr<ModuleSource> source;
    {
        std::lock_guard lock(table.mutex);
        source = table.source;
    }
    // Asked every time, outside the lock: the file may have gone since the last load.
    const ModuleLocation location =
        source ? source->Find(fileName) : ModuleLocation{ERROR_MOD_NOT_FOUND, {}};
    if (location.error != ERROR_SUCCESS) {
        SetLastError(location.error);
        return nullptr;
    }
    const std::string key = Folded(FileNameOf(location.path));
    std::lock_guard lock(table.mutex);
    // Creates an empty entry on the first load of a name. Later loads while references remain skip
    // the block below and keep the first path, handle and exports.
    LoadedModule& module = table.loaded[key];
    if (module.references == 0) {
        module.path = location.path;
        module.exports.clear();
        module.ownsBundle = false;
        auto defined = table.definitions.find(key);
        if (defined != table.definitions.end() && defined->second.resources) {
            module.handle = RegisterResourceBundle(defined->second.resources);
            // A code module keeps its handle across unloading, so a number is drawn only once per
            // entry: 0x10000000 first, then 0x10010000.
            module.ownsBundle = true;
        } else if (module.handle == nullptr) {
            module.handle = reinterpret_cast<HMODULE>(table.nextCodeHandle);
            table.nextCodeHandle += kCodeModuleStep;
        }
        if (defined != table.definitions.end()) {
            // Copied, so registering the name again changes nothing for a loaded module until it
            // is released fully and loaded anew.
            module.exports = defined->second.exports;
        }
    }
    ++module.references;
    SetLastError(ERROR_SUCCESS);
    return module.handle;
}

HMODULE LoadLibraryW(LPCWSTR fileName) {
    if (fileName == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const std::string narrow = WideToUtf8(fileName);
    return LoadLibraryA(narrow.c_str());
}

BOOL FreeLibrary(HMODULE module) {
    ModuleTable& table = Table();
    std::lock_guard lock(table.mutex);
    for (auto& [name, loaded] : table.loaded) {
        // Released entries are skipped, so the count cannot fall below zero.
        if (loaded.handle != module || loaded.references == 0) {
            continue;
        }
        if (--loaded.references == 0 && loaded.ownsBundle) {
            UnregisterResourceBundle(loaded.handle);
            loaded.handle = nullptr;  // the bundle's slot may go to another module
        }
        return TRUE;
    }
    SetLastError(ERROR_MOD_NOT_FOUND);
    return FALSE;
}

FARPROC GetProcAddress(HMODULE module, LPCSTR procName) {
    // Null falls in this range too. The test must come first, because the comparison below reads
    // procName as a string.
    if (reinterpret_cast<ULONG_PTR>(procName) < 0x10000) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    ModuleTable& table = Table();
    std::lock_guard lock(table.mutex);
    LoadedModule* loaded = FindLoaded(table, module);
    if (loaded == nullptr || loaded->references == 0) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    // Exported names are matched exactly, as the loader matches them.
    for (const ModuleExport& exported : loaded->exports) {
        if (exported.name == procName) {
            return exported.address;
        }
    }
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
}

DWORD GetModuleFileNameA(HMODULE module, LPSTR fileName, DWORD size) {
    std::optional<std::string> path = ModulePath(module);
    if (!path) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return 0;
    }
    return CopyOut(*path, fileName, size);
}

DWORD GetModuleFileNameW(HMODULE module, LPWSTR fileName, DWORD size) {
    std::optional<std::string> path = ModulePath(module);
    if (!path) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return 0;
    }
    // Widened before the cut, so size and the returned length count wide characters, not UTF-8
    // bytes.
    return CopyOut(Utf8ToWide(*path), fileName, size);
}
