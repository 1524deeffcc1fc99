// A program of the end-to-end tests: opens an adapter through the packet library and Ferrox5 in
// the simhost of SIMHOST_DIR, as the suite's programs do, and sets or reads the adapter's RTS
// threshold with an NDIS request (IOCTL_NDIS_REQUEST), or holds the adapter open until killed.
//   ferrox_client set ADAPTER VALUE | get ADAPTER | hold ADAPTER
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ferrox.h"
#include "iowindow/io_window.h"
#include "win32/le.h"
#include "win32/ndis_oids.h"
#include "win32/ndis_request.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr,
                     "usage: ferrox_client set ADAPTER VALUE | get ADAPTER | hold ADAPTER\n");
        return 2;
    }
    const std::string command = argv[1];
    const std::string name = std::string("\\Device\\") + argv[2];
    const W32N_HANDLE adapter = W32N_OpenAdapterA(name.c_str());
    if (adapter == W32N_INVALID_HANDLE) {
        std::fprintf(stderr, "cannot open %s: error %u\n", name.c_str(), W32N_GetLastError());
        return 1;
    }
    if (command == "hold") {
        std::printf("open\n");
        std::fflush(stdout);
        for (;;) {
            ::pause();
        }
    }
    iowindow::IoBuffer value = iowindow::IoWindow::ForProcess()->Allocate(4);
    RequestRecord request{};
    request.requestType =
        command == "set" ? NdisRequestSetInformation : NdisRequestQueryInformation;
    request.oid = OID_802_11_RTS_THRESHOLD;
    request.informationBuffer = value.UserAddress();
    request.informationBufferLength = 4;
    if (command == "set" && argc > 3) {
        le::Store<ULONG>(value.Data(), static_cast<ULONG>(std::strtoul(argv[3], nullptr, 10)));
    }
    const ULONG status = W32N_MakeNdisRequest(adapter, &request, nullptr, 1);
    if (status != 0) {
        std::fprintf(stderr, "request failed: 0x%08X\n", status);
        return 1;
    }
    std::printf("%u\n", le::Load<ULONG>(value.Data()));
    W32N_CloseAdapter(adapter);
    return 0;
}
