// simhost's end of a process's request channel, with the process's end played by the input:
// honest writes through the process's own writer, and words of the shared head scribbled on at
// will (the process maps the same memory). simhost must never read outside the ring or beyond
// what it was asked for, must refuse a `produced` more than a ring ahead, and must give back
// exactly what honest writes put in, in order. What it reads goes on to the frame reader and
// the decoder, as in the daemon.
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <span>
#include <vector>

#include "input_bytes.h"
#include "simhost/transport/codec.h"
#include "simhost/transport/request_channel.h"

namespace {

using transport::kChannelRingSize;
using transport::kChannelSize;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The channel as the window holds it: 4-byte aligned, zero-filled at the start.
    alignas(4) static BYTE channel[kChannelSize];
    std::memset(channel, 0, sizeof(channel));
    transport::ChannelWriter writer(channel);
    transport::ChannelReader reader(channel);
    transport::FrameReader frames;
    const std::atomic<bool> closed{true};  // a full ring makes the writer give up, not wait
    std::deque<BYTE> expected;             // what honest writes put in and simhost has not read
    bool honest = true;
    static std::vector<BYTE> scratch(transport::kMaxFrameSize + 64);

    fuzzing::InputBytes input{data, size};
    for (int step = 0; step < 64 && input.size > 0; ++step) {
        const uint8_t what = input.Byte();
        switch (what % 4) {
            case 0: {  // the process writes: a length, up to 255 bytes given, `what` after them
                const std::size_t count = input.Ushort() % 4096;
                std::vector<uint8_t> bytes = input.Take(std::min<std::size_t>(input.Byte(), count));
                bytes.resize(count, what);
                bool wake = false;
                if (writer.Write(bytes, closed, wake)) {
                    expected.insert(expected.end(), bytes.begin(), bytes.end());
                }
                break;
            }
            case 1: {  // the process writes a whole frame it made up, length field included
                std::vector<uint8_t> body = input.Take(input.Byte());
                std::vector<BYTE> frame(4);
                const auto length = static_cast<std::uint32_t>(body.size());
                std::memcpy(frame.data(), &length, 4);
                frame.insert(frame.end(), body.begin(), body.end());
                bool wake = false;
                if (writer.Write(frame, closed, wake)) {
                    expected.insert(expected.end(), frame.begin(), frame.end());
                }
                break;
            }
            case 2: {  // the process scribbles on a word of the head
                const std::uint32_t value = input.Ulong();
                const std::size_t word = 4 * ((what >> 2) % 4);
                transport::SharedWord(channel + word).store(value);
                // `produced` changes what there is to read, and `consumed` where the writer
                // thinks the reader is (it may then write over what was not read yet).
                honest = honest && (word == 4 || word == 12);
                break;
            }
            default: {  // simhost reads
                const std::size_t want = std::min<std::size_t>(input.Ushort(), scratch.size());
                const long n = reader.Read(std::span<BYTE>(scratch.data(), want));
                if (n < 0) {
                    if (honest) {
                        std::abort();  // honest writes never claim more than a ring
                    }
                    return 0;  // the daemon ends the connection here
                }
                if (static_cast<std::size_t>(n) > want) {
                    std::abort();
                }
                if (honest) {
                    if (static_cast<std::size_t>(n) > expected.size() ||
                        !std::equal(scratch.begin(), scratch.begin() + n, expected.begin())) {
                        std::abort();  // not what was written
                    }
                    expected.erase(expected.begin(), expected.begin() + n);
                }
                frames.Append(std::span<const BYTE>(scratch.data(), static_cast<std::size_t>(n)));
                transport::Frame frame;
                while (frames.Next(frame) == transport::FrameReader::Result::Frame) {
                    transport::Decode(frame, transport::Receiver::Simhost);
                }
                break;
            }
        }
    }
    return 0;
}
