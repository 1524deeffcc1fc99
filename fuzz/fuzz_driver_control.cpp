// Control requests reach Ferrox5 from any process: whatever code, lengths and contents a caller
// sends (request records pointing anywhere, names without NULs, short records, odd filter
// programs, read buffers of any length and capacity), the driver must stay inside the caller's
// buffers and its own memory. Frames taken from the input are indicated in between, so reads,
// filters and exclusion patterns meet real traffic.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "ddk/io_manager.h"
#include "ddk/io_window_memory.h"
#include "ddk/kernel.h"
#include "ddk/miniport.h"
#include "ddk/ndis_system.h"
#include "driver/ferrox5_interface.h"
#include "iowindow/io_window.h"
#include "iowindow/io_window_view.h"

namespace {

const std::u16string kAdapter = u"\\Device\\{F0220000-0000-4000-8000-000000000001}";
const char kAdapterAnsi[] = "\\Device\\{F0220000-0000-4000-8000-000000000001}";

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

struct Computer {
    Computer() : scope(kernel) {
        adapter = std::make_shared<QuietMiniport>();
        NdisSystem::Of(kernel).AddMiniport(adapter);
        kernel.Io().LoadDriver(FERROX5_SERVICE_NAME, Ferrox5DriverEntry);
        window = iowindow::IoWindow::Create(1 << 20);
        process = kernel.Io().AttachProcess(
            std::make_shared<IoWindowMemory>(iowindow::IoWindowView(window)));
    }
    Kernel kernel;
    KernelScope scope;
    std::shared_ptr<QuietMiniport> adapter;
    std::shared_ptr<iowindow::IoWindow> window;
    std::shared_ptr<IoProcess> process;
};

const ULONG kCodes[] = {IOCTL_BIND_ADAPTER,      IOCTL_LOOKUP_ADAPTER, IOCTL_OPEN_INSTANCE,
                        IOCTL_NO_OPERATION,      IOCTL_NDIS_REQUEST,   IOCTL_SEND_FRAME,
                        IOCTL_READ_FRAME,        IOCTL_CANCEL_READ,    IOCTL_DRIVER_REQUEST,
                        IOCTL_SET_FILTER_PROGRAM};

// Reads the input front to back; past its end everything is 0.
struct Input {
    const uint8_t* data;
    size_t size;
    uint8_t Byte() {
        if (size == 0) {
            return 0;
        }
        --size;
        return *data++;
    }
    ULONG Ulong() {
        ULONG v = 0;
        for (int i = 0; i < 4; ++i) {
            v |= ULONG{Byte()} << (8 * i);
        }
        return v;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Computer* computer = new Computer();
    KernelScope scope(computer->kernel);
    IoManager& io = computer->kernel.Io();
    IoProcess& process = *computer->process;
    Input input{data, size};

    PFILE_OBJECT file = nullptr;
    if (io.Open(process, FERROX5_DOS_NAME, &file) != STATUS_SUCCESS) {
        return 0;
    }
    // Usually start from an opened instance, so the deeper paths are reached.
    if (input.Byte() & 1) {
        iowindow::IoBuffer name = computer->window->Allocate(sizeof(kAdapterAnsi));
        std::memcpy(name.Data(), kAdapterAnsi, sizeof(kAdapterAnsi));
        io.DeviceControl(process, file, IOCTL_OPEN_INSTANCE, name.UserAddress(),
                         sizeof(kAdapterAnsi), 0, 0, {});
    }

    std::vector<iowindow::IoBuffer> kept;  // buffers of requests that may still be pending
    std::vector<std::unique_ptr<std::vector<BYTE>>> frames;
    for (int step = 0; step < 16 && input.size > 0; ++step) {
        const uint8_t what = input.Byte();
        const ULONG inLength = input.Byte() | (ULONG{input.Byte()} << 8);
        const ULONG outLength = input.Byte() | (ULONG{input.Byte()} << 8);
        iowindow::IoBuffer in = computer->window->Allocate(inLength);
        for (ULONG i = 0; i < inLength && input.size > 0; ++i) {
            in.Data()[i] = input.Byte();
        }
        iowindow::IoBuffer out = computer->window->Allocate(outLength);
        if ((what & 0x10) != 0 && inLength >= 36) {
            // A request record whose information buffer is the output buffer.
            const ULONG address = out.UserAddress();
            std::memcpy(in.Data() + 28, &address, 4);
            std::memcpy(in.Data() + 32, &outLength, 4);
        }
        switch (what >> 5) {
            case 0: {  // a frame from the adapter
                auto frame = std::make_unique<std::vector<BYTE>>(in.Data(), in.Data() + inLength);
                if (frame->size() < 14) {
                    frame->resize(14);
                }
                const UINT dataSize = static_cast<UINT>(frame->size() - 14);
                computer->adapter->port->IndicateReceive(
                    frame.get(), frame->data(), 14, frame->data() + 14,
                    std::min<UINT>(dataSize, what & 0x0F ? 8 : dataSize), dataSize);
                frames.push_back(std::move(frame));
                break;
            }
            case 1:
                io.Read(process, file, out.UserAddress(), outLength, {});
                break;
            case 2:
                io.Write(process, file, in.UserAddress(), inLength, {});
                break;
            case 3:
                io.Cancel(process, file);
                break;
            case 4:  // any code at all
                io.DeviceControl(process, file, input.Ulong(), in.UserAddress(), inLength,
                                 out.UserAddress(), outLength, {});
                break;
            default:
                io.DeviceControl(process, file, kCodes[what % std::size(kCodes)], in.UserAddress(),
                                 inLength, out.UserAddress(), outLength, {});
                break;
        }
        kept.push_back(std::move(in));
        kept.push_back(std::move(out));
    }
    io.Close(process, file);
    io.RunDeferredCloses();
    return 0;
}
