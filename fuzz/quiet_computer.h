// A kernel with Ferrox5 loaded and bound to one adapter that answers every request at once from
// the caller's thread: what the targets that reach the driver (directly or through a session)
// run against. Nothing here waits on another thread, so an input runs the same every time.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ddk/io_manager.h"
#include "ddk/kernel.h"
#include "ddk/miniport.h"
#include "ddk/ndis_system.h"
#include "driver/ferrox5_interface.h"
#include "input_bytes.h"

namespace fuzzing {

inline const std::u16string kAdapter = u"\\Device\\{F0220000-0000-4000-8000-000000000001}";
inline const char kAdapterAnsi[] = "\\Device\\{F0220000-0000-4000-8000-000000000001}";

// Answers everything at once, from the caller's thread.
class QuietMiniport : public Miniport {
  public:
    std::u16string DeviceName() const override { return kAdapter; }
    void Initialize(std::shared_ptr<MiniportPort> given) override { port = std::move(given); }
    NDIS_STATUS Request(MiniportOpen, PNDIS_REQUEST request) override {
        auto& info = request->DATA.QUERY_INFORMATION;
        if (request->RequestType == NdisRequestSetInformation) {
            info.BytesWritten = info.InformationBufferLength;
            return NDIS_STATUS_SUCCESS;
        }
        if (info.InformationBufferLength < 4) {
            info.BytesNeeded = 4;
            return NDIS_STATUS_BUFFER_TOO_SHORT;
        }
        std::memset(info.InformationBuffer, 0x5A, 4);
        info.BytesWritten = 4;
        return NDIS_STATUS_SUCCESS;
    }
    NDIS_STATUS Send(MiniportOpen, PNDIS_PACKET packet) override {
        BYTE frame[64];
        CopyFromPacket(packet, frame, sizeof(frame));
        return NDIS_STATUS_SUCCESS;
    }
    // `context` is the frame (a std::vector<BYTE>) the harness indicated.
    NDIS_STATUS TransferData(MiniportOpen, NDIS_HANDLE context, UINT offset, UINT count,
                             PNDIS_PACKET packet, PUINT transferred) override {
        const auto* frame = static_cast<const std::vector<BYTE>*>(context);
        const UINT data = static_cast<UINT>(frame->size() - 14);
        const UINT n = offset >= data ? 0 : std::min(count, data - offset);
        *transferred = CopyToPacket(packet, 0, frame->data() + 14 + offset, n);
        return NDIS_STATUS_SUCCESS;
    }
    std::shared_ptr<MiniportPort> port;
};

struct QuietComputer {
    QuietComputer() : scope(kernel) {
        adapter = std::make_shared<QuietMiniport>();
        NdisSystem::Of(kernel).AddMiniport(adapter);
        kernel.Io().LoadDriver(FERROX5_SERVICE_NAME, Ferrox5DriverEntry);
    }
    Kernel kernel;
    KernelScope scope;
    std::shared_ptr<QuietMiniport> adapter;
};

}  // namespace fuzzing
