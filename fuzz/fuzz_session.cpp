// A process's requests as simhost's session handles them, in process: frames of any content
// (opens of any name, device controls with any code, addresses and answer slots anywhere, io
// numbers reused, desktop and automation requests) reach Ferrox5 and the desktop through the
// session's checks. A violation ends the session, as the daemon ends the connection. Every
// frame simhost sends back must decode as a process decodes it.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ddk/io_window_memory.h"
#include "input_bytes.h"
#include "iowindow/io_window.h"
#include "iowindow/io_window_view.h"
#include "quiet_computer.h"
#include "simhost/daemon/io_manager_endpoint.h"
#include "simhost/daemon/session.h"
#include "simhost/desktop/desktop_service.h"
#include "simhost/transport/codec.h"

namespace {

class CheckingSink final : public simhost::FrameSink {
  public:
    void Send(transport::Frame frame) override {
        if (!transport::Decode(frame, transport::Receiver::Process)) {
            std::abort();  // simhost sent what no process can read
        }
    }
};

}  // namespace

// The input: a u16 length and that many bytes for the start of the window, then frames, each a
// u16 length and that many bytes that follow the frame's length field (message number, flags,
// sequence, fields); the length field is made to match, so the frames get past it to the
// decoder and the session.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static auto* computer = new fuzzing::QuietComputer();
    static auto* endpoint = new simhost::IoManagerEndpoint(computer->kernel);
    KernelScope scope(computer->kernel);
    auto window = iowindow::IoWindow::Create(1 << 16);
    auto sink = std::make_shared<CheckingSink>();
    auto desktop = std::make_shared<simhost::DesktopService>();
    {
        simhost::Session session(
            *endpoint, std::make_shared<IoWindowMemory>(iowindow::IoWindowView(window)), sink, 1);
        session.SetDesktop(desktop);
        fuzzing::InputBytes input{data, size};
        // The first chunk is what the process keeps in its window (names, request records):
        // requests point into it.
        const std::vector<uint8_t> kept = input.Take(input.Ushort() % 4096);
        std::copy(kept.begin(), kept.end(), window->MappingBase());
        std::string violation;
        for (int step = 0; step < 32 && input.size > 0; ++step) {
            const std::vector<uint8_t> body = input.Take(input.Ushort() % 1024);
            transport::Frame frame(4);
            const auto length = static_cast<std::uint32_t>(body.size());
            std::memcpy(frame.data(), &length, 4);
            frame.insert(frame.end(), body.begin(), body.end());
            if (!session.Handle(frame, violation)) {
                break;
            }
        }
        session.End();
    }
    computer->kernel.Io().RunDeferredCloses();
    return 0;
}
