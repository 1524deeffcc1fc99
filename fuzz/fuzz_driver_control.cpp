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

#include "ddk/io_window_memory.h"
#include "iowindow/io_window.h"
#include "iowindow/io_window_view.h"
#include "quiet_computer.h"

namespace {

using fuzzing::kAdapterAnsi;

const ULONG kCodes[] = {IOCTL_BIND_ADAPTER,      IOCTL_LOOKUP_ADAPTER, IOCTL_OPEN_INSTANCE,
                        IOCTL_NO_OPERATION,      IOCTL_NDIS_REQUEST,   IOCTL_SEND_FRAME,
                        IOCTL_READ_FRAME,        IOCTL_CANCEL_READ,    IOCTL_DRIVER_REQUEST,
                        IOCTL_SET_FILTER_PROGRAM};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static auto* computer = new fuzzing::QuietComputer();
    KernelScope scope(computer->kernel);
    IoManager& io = computer->kernel.Io();
    // A fresh window per input: the window's allocator keeps freed blocks in their size class,
    // so one window shared by every input ends up carved into classes and full.
    auto window = iowindow::IoWindow::Create(1 << 20);
    std::shared_ptr<IoProcess> attached =
        io.AttachProcess(std::make_shared<IoWindowMemory>(iowindow::IoWindowView(window)));
    IoProcess& process = *attached;
    fuzzing::InputBytes input{data, size};

    PFILE_OBJECT file = nullptr;
    if (io.Open(process, FERROX5_DOS_NAME, &file) != STATUS_SUCCESS) {
        return 0;
    }
    // Usually start from an opened instance, so the deeper paths are reached.
    if (input.Byte() & 1) {
        iowindow::IoBuffer name = window->Allocate(sizeof(kAdapterAnsi));
        std::memcpy(name.Data(), kAdapterAnsi, sizeof(kAdapterAnsi));
        io.DeviceControl(process, file, IOCTL_OPEN_INSTANCE, name.UserAddress(),
                         sizeof(kAdapterAnsi), 0, 0, {});
    }

    std::vector<iowindow::IoBuffer> kept;  // buffers of requests that may still be pending
    std::vector<std::unique_ptr<std::vector<BYTE>>> frames;
    for (int step = 0; step < 16 && input.size > 0; ++step) {
        const uint8_t what = input.Byte();
        const ULONG inLength = input.Ushort();
        const ULONG outLength = input.Ushort();
        iowindow::IoBuffer in = window->Allocate(inLength);
        iowindow::IoBuffer out = window->Allocate(outLength);
        if (!in || !out) {
            break;  // the window is full: 16 steps of up to 128 KiB each can fill its 1 MiB
        }
        for (ULONG i = 0; i < inLength && input.size > 0; ++i) {
            in.Data()[i] = input.Byte();
        }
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
    io.ExitProcess(process);
    return 0;
}
