// One registry read and one write the way the suite does them: open the key, query or set one
// value, close the key; each call its own transaction on the shared file.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "registry/registry.h"

namespace {

constexpr const char* kStore = "Software\\Halvo\\Ravlan";

// A private registry file for the run, seeded with the value the read reads.
class BenchRegistry {
  public:
    BenchRegistry() {
        char pattern[] = "/tmp/registry_bench.XXXXXX";
        dir_ = mkdtemp(pattern) ? pattern : "/tmp";
        RegistrySetDatabasePath((dir_ + "/registry.db").c_str());
        RegistrySetAdministrator(TRUE);
        HKEY key = nullptr;
        RegCreateKeyExA(HKEY_LOCAL_MACHINE, kStore, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE,
                        nullptr, &key, nullptr);
        const DWORD on = 1;
        RegSetValueExA(key, "AutoConnect", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&on),
                       sizeof on);
        RegCloseKey(key);
    }
    ~BenchRegistry() {
        if (dir_ != "/tmp")
            std::filesystem::remove_all(dir_);
    }

  private:
    std::string dir_;
};

BenchRegistry& Registry() {
    static BenchRegistry registry;
    return registry;
}

void BM_ReadValue(benchmark::State& state) {
    Registry();
    for (auto _ : state) {
        HKEY key = nullptr;
        DWORD value = 0, size = sizeof value;
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kStore, 0, KEY_READ, &key) != ERROR_SUCCESS ||
            RegQueryValueExA(key, "AutoConnect", nullptr, nullptr, reinterpret_cast<BYTE*>(&value),
                             &size) != ERROR_SUCCESS) {
            state.SkipWithError("read failed");
        }
        RegCloseKey(key);
        benchmark::DoNotOptimize(value);
    }
}
BENCHMARK(BM_ReadValue);

// A profile record's size, the largest value the suite writes often.
void BM_WriteValue(benchmark::State& state) {
    Registry();
    std::vector<BYTE> record(664, 0x5A);
    for (auto _ : state) {
        HKEY key = nullptr;
        ++record[0];
        if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, kStore, 0, nullptr, REG_OPTION_NON_VOLATILE,
                            KEY_WRITE, nullptr, &key, nullptr) != ERROR_SUCCESS ||
            RegSetValueExA(key, "profile0", 0, REG_BINARY, record.data(),
                           static_cast<DWORD>(record.size())) != ERROR_SUCCESS) {
            state.SkipWithError("write failed");
        }
        RegCloseKey(key);
    }
}
BENCHMARK(BM_WriteValue);

}  // namespace
