// Modules: LoadLibrary, GetProcAddress, FreeLibrary and GetModuleFileName over the emulated
// system's modules ("SETUPAPI.DLL", "wzcsapi.dll", "Coriax32.DLL", "Ravres.dll").
//
// A module is present only while its file exists on the emulated drive, which simhost keeps, so
// LoadLibrary asks the computer through a ModuleSource (platform/simclient installs the one that
// asks over the process's connection): a test takes a module away by removing its file. The code
// behind a module name is ours: the stand-in that implements a module registers its exported
// functions by name (RegisterModule), and a module of resources its bundle, whose handle then is
// the module's, so LoadString and FindResource work on what LoadLibrary returned. A module file
// without registered code loads, with no exports: GetProcAddress finds nothing in it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "win32/resource.h"
#include "win32/types.h"

// Win32's FARPROC returns INT_PTR; ours returns nothing, because a function pointer of type
// void (*)() is the one that converts to and from every other without a cast-function-type
// warning, and every caller casts it to the function's real type before calling it.
using FARPROC = void (*)();

namespace win32 {

struct ModuleExport {
    std::string name;
    FARPROC address = nullptr;
};

// Any function as GetProcAddress hands it out; the caller casts it back to its own type.
template <class Function>
FARPROC ExportOf(Function* function) {
    return reinterpret_cast<FARPROC>(function);
}

struct ModuleDefinition {
    std::string name;  // the file's name, "SETUPAPI.DLL"; matched in any letter case
    std::vector<ModuleExport> exports;
    std::shared_ptr<const ResourceBundle> resources;  // a module of resources (Ravres.dll)
};

// Registers (or replaces) the code behind a module name.
void RegisterModule(ModuleDefinition definition);

// Where the emulated system has a module's file.
struct ModuleLocation {
    DWORD error = 0;   // ERROR_MOD_NOT_FOUND when the file is not there, or why none could be asked
    std::string path;  // as the emulated system names it: "C:\WINDOWS\system32\SETUPAPI.DLL"
};

class ModuleSource {
  public:
    virtual ~ModuleSource() = default;
    // LoadLibrary's search for `name` (a file name, or a full path).
    virtual ModuleLocation Find(const std::string& name) = 0;
    // The program's own directory on the emulated drive, for GetModuleFileName(NULL).
    virtual std::string ProgramDirectory() = 0;
};

// Installed once by the layer that can reach simhost; tests may install their own.
void SetModuleSource(std::shared_ptr<ModuleSource> source);

}  // namespace win32

HMODULE LoadLibraryA(LPCSTR fileName);
HMODULE LoadLibraryW(LPCWSTR fileName);
// One reference fewer; the module goes with its last reference.
BOOL FreeLibrary(HMODULE module);
// By name only; an ordinal (a value below 0x10000) finds nothing.
FARPROC GetProcAddress(HMODULE module, LPCSTR procName);
// The module's path (null: the program's own file in its directory), cut to `size` characters
// with ERROR_INSUFFICIENT_BUFFER as Windows XP does; returns the characters copied.
DWORD GetModuleFileNameA(HMODULE module, LPSTR fileName, DWORD size);
DWORD GetModuleFileNameW(HMODULE module, LPWSTR fileName, DWORD size);

#if defined(UNICODE)
inline HMODULE LoadLibrary(LPCWSTR fileName) {
    return LoadLibraryW(fileName);
}
inline DWORD GetModuleFileName(HMODULE module, LPWSTR fileName, DWORD size) {
    return GetModuleFileNameW(module, fileName, size);
}
#else
inline HMODULE LoadLibrary(LPCSTR fileName) {
    return LoadLibraryA(fileName);
}
inline DWORD GetModuleFileName(HMODULE module, LPSTR fileName, DWORD size) {
    return GetModuleFileNameA(module, fileName, size);
}
#endif
