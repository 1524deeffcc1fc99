// Bytes from a process's socket or request channel, as simhost's frame reader and decoder take
// them. Whatever arrives, the reader must cut the same frames however the bytes are split, and a
// frame the decoder accepts must encode back to exactly its bytes: a field the decoder read
// differently from how the encoder writes it would reach the session as another request.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <type_traits>
#include <variant>
#include <vector>

#include "simhost/transport/codec.h"
#include "win32/le.h"

namespace {

using transport::Frame;

Frame Reencode(const transport::Decoded& decoded, bool slotFlag) {
    return std::visit(
        [&](const auto& message) -> Frame {
            if constexpr (std::is_same_v<std::decay_t<decltype(message)>, std::monostate>) {
                return {};
            } else {
                Frame frame = transport::Encode(decoded.sequence, message);
                return slotFlag ? transport::WithAnswerSlot(std::move(frame), decoded.answerSlot)
                                : frame;
            }
        },
        decoded.message);
}

void DecodeBothWays(std::span<const BYTE> frame) {
    for (auto receiver : {transport::Receiver::Simhost, transport::Receiver::Process}) {
        transport::DecodeResult result = transport::Decode(frame, receiver);
        if (!result) {
            continue;
        }
        const bool slotFlag =
            (le::Load<std::uint16_t>(frame.data() + 6) & transport::kFlagAnswerSlot) != 0;
        const Frame again = Reencode(*result.decoded, slotFlag);
        if (!std::equal(again.begin(), again.end(), frame.begin(), frame.end())) {
            std::abort();  // decoded and encoded differently
        }
    }
}

// Every frame the reader cuts from `bytes` handed over in pieces of the given sizes (cycled),
// and whether it broke.
std::vector<Frame> Cut(std::span<const BYTE> bytes, std::span<const BYTE> pieces, bool& broken) {
    transport::FrameReader reader;
    std::vector<Frame> frames;
    std::size_t at = 0;
    std::size_t piece = 0;
    broken = false;
    while (!broken) {
        Frame frame;
        switch (reader.Next(frame)) {
            case transport::FrameReader::Result::Frame:
                frames.push_back(std::move(frame));
                continue;
            case transport::FrameReader::Result::Broken:
                broken = true;
                continue;
            case transport::FrameReader::Result::NeedMore:
                break;
        }
        if (at == bytes.size()) {
            break;
        }
        const std::size_t want =
            pieces.empty() ? bytes.size() : 1 + pieces[piece++ % pieces.size()];
        const std::size_t n = std::min(want, bytes.size() - at);
        reader.Append(bytes.subspan(at, n));
        at += n;
    }
    return frames;
}

}  // namespace

// The input: a byte n, then n piece sizes for the split reading, then the stream. The stream
// is also decoded as one frame on its own.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::span<const BYTE> input(data, size);
    if (input.empty()) {
        return 0;
    }
    const std::size_t count = std::min<std::size_t>(input[0] % 16, input.size() - 1);
    std::span<const BYTE> pieces = input.subspan(1, count);
    std::span<const BYTE> stream = input.subspan(1 + count);

    DecodeBothWays(stream);
    bool brokenWhole = false;
    bool brokenSplit = false;
    const std::vector<Frame> whole = Cut(stream, {}, brokenWhole);
    const std::vector<Frame> split = Cut(stream, pieces, brokenSplit);
    if (whole != split || brokenWhole != brokenSplit) {
        std::abort();  // the frames depend on how the bytes arrived
    }
    for (const Frame& frame : whole) {
        DecodeBothWays(frame);
    }
    return 0;
}
