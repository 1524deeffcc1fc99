// uninst: the installer's side of Ravlanu. Loads the library by path with dlopen, calls the
// export named on the command line with the arguments the installer gives it, and prints the
// result, the count and the text (or one JSON object with --json).
#include <dlfcn.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <map>
#include <nlohmann/json.hpp>
#include <string>

#include "cmdline/cmdline.h"

#ifndef RAVLANU_DEFAULT_PATH
// Used unless the build defines another path. A bare name without a slash makes dlopen search the
// loader's library directories, not the current one.
#define RAVLANU_DEFAULT_PATH "libravlanu.so"
#endif

namespace {

// The exports as the installer declares them: 32-bit results, pointers and 32-bit values.
using InitializeFunction = std::int32_t (*)(void*, void*, std::int32_t);
using StopFunction = std::int32_t (*)(void*, std::int32_t*, char*);
using ScanFunction = std::int32_t (*)(void*, std::uint32_t*, char*);

// Size of the one text buffer handed to the exports; with its closing zero it holds a directory of
// up to 255 bytes.
constexpr std::size_t kBufferBytes = 256;

// The count and text mean something only when hasCount is set; Run prints neither of them
// otherwise.
struct Call {
    std::int32_t result = 0;
    bool hasCount = false;
    std::uint32_t count = 0;
    std::string text;
};

// The number picks the signature through which Invoke calls the export, and the keys are the names
// accepted on the command line. A new export needs the kind that matches its real signature, as a
// wrong one is called through the wrong function type without any check.
const std::map<std::string, int> kExports = {{"UninstInitialize", 0},
                                             {"UninstUnInitialize", 0},
                                             {"STOPRUNNINGRavlan", 1},
                                             {"IsKestrinNIC9X", 2},
                                             {"IsKestrinNICNT", 2}};

Call Invoke(void* symbol, int kind, const std::string& directory) {
    Call call;
    char buffer[kBufferBytes] = {};
    switch (kind) {
        case 0:
            call.result = reinterpret_cast<InitializeFunction>(symbol)(nullptr, nullptr, 0);
            return call;
        case 1: {
            // The export gets room for its value and text, but neither is passed on: hasCount
            // stays false and just the result is printed.
            std::int32_t value = 0;
            call.result = reinterpret_cast<StopFunction>(symbol)(nullptr, &value, buffer);
            return call;
        }
        // Copies at most 255 bytes into the zeroed buffer, so the text stays terminated; a longer
        // directory is cut there.
        default:
            // IsKestrinNICNT takes the directory of "ntsim.sys" in the same buffer.
            std::strncpy(buffer, directory.c_str(), kBufferBytes - 1);
            // The buffer serves both ways. If the export writes nothing to it, the text reported
            // is the directory that went in.
            call.result = reinterpret_cast<ScanFunction>(symbol)(nullptr, &call.count, buffer);
            call.hasCount = true;
            // The length is bounded, so an export that fills all 256 bytes without a terminator
            // cannot make the read run past the buffer.
            call.text.assign(buffer, strnlen(buffer, kBufferBytes));
            return call;
    }
}

int Run(int argc, char** argv) {
    CLI::App app{
        "Loads the uninstall helper library and calls one of its exports, as the suite's "
        "installer does.",
        "uninst"};
    cmdline::Configure(app, cmdline::ExitCodes({{0, "the export was called"},
                                                {1, "the library or the export cannot be had"},
                                                {2, "bad arguments"}}));
    std::string exportName, library = RAVLANU_DEFAULT_PATH, directory;
    bool json = false;
    std::vector<std::string> names;
    // The allowed names come from the map itself, so an export that passes the parser's check is
    // sure to be found by kExports.at below.
    for (const auto& [name, kind] : kExports) {
        names.push_back(name);
    }
    app.add_option("export", exportName, "the export to call")
        ->required()
        ->check(CLI::IsMember(names));
    app.add_option("--library", library, "the library's path")
        ->check(cmdline::kNotEmpty)
        ->capture_default_str();
    app.add_option("--directory", directory,
                   "IsKestrinNICNT: the directory (as the simulated system names it) that holds "
                   "ntsim.sys");
    app.add_flag("--json", json, "print one JSON object");
    // A value here means that parsing already settled the run, and it is the exit code to return.
    if (std::optional<int> stop = cmdline::Parse(app, argc, argv)) {
        return *stop;
    }
    // RTLD_NOW resolves the library's symbols at once, so a missing one is reported here as a load
    // failure and not in the middle of the call. RTLD_LOCAL keeps its symbols from being used to
    // resolve libraries loaded later.
    void* handle = ::dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        std::fprintf(stderr, "uninst: cannot load %s: %s\n", library.c_str(), ::dlerror());
        return cmdline::kExitFailed;
    }
    void* symbol = ::dlsym(handle, exportName.c_str());
    if (symbol == nullptr) {
        std::fprintf(stderr, "uninst: %s has no export %s\n", library.c_str(), exportName.c_str());
        return cmdline::kExitFailed;
    }
    const Call call = Invoke(symbol, kExports.at(exportName), directory);
    if (json) {
        // The ordered variant prints the keys in the order they are added: export, result, then
        // count and text.
        nlohmann::ordered_json out = {{"export", exportName}, {"result", call.result}};
        if (call.hasCount) {
            out["count"] = call.count;
            out["text"] = call.text;
        }
        // The text is whatever bytes the library left, perhaps not valid UTF-8. The default
        // handler would throw on those; replace substitutes the bad bytes. The indent of -1 keeps
        // the object on one line.
        std::printf(
            "%s\n",
            out.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace).c_str());
    } else {
        std::printf("result %d\n", call.result);
        if (call.hasCount) {
            std::printf("count %u\ntext %s\n", call.count, call.text.c_str());
        }
    }
    // Pushes the output out before the process winds down with the library still loaded, so
    // trouble at that stage cannot lose it.
    std::fflush(stdout);
    // The library stays loaded: its threads and its connection to the computer end with the
    // process, as a DLL's do.
    return cmdline::kExitOk;
}

}  // namespace

int main(int argc, char** argv) {
    // Turns an escaped exception into one line on stderr and the same exit code as a library that
    // cannot be loaded.
    try {
        return Run(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "uninst: internal error: %s\n", e.what());
        return cmdline::kExitFailed;
    }
}
