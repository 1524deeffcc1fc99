// Started by the launch tests through WinExec: writes its arguments, one per line, to the file
// the test names in WINEXEC_PROBE_OUT.
#include <cstdlib>
#include <fstream>

int main(int argc, char** argv) {
    const char* out = std::getenv("WINEXEC_PROBE_OUT");
    if (out == nullptr) {
        return 1;
    }
    std::ofstream file(std::string(out) + ".tmp");
    for (int i = 1; i < argc; ++i) {
        file << argv[i] << "\n";
    }
    file.close();
    return std::rename((std::string(out) + ".tmp").c_str(), out) == 0 ? 0 : 1;
}
