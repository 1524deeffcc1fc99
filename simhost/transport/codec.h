// Encoding and decoding of the transport's messages: the one place that knows the wire layout
// (protocol.h describes it). The decoder trusts nothing: a frame whose length does not match its
// fields, an unknown message number, a message sent in the wrong direction, flags other than a
// request's answer slot, or a name that is too long or has a lone UTF-16 half is refused with a
// reason.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "simhost/transport/protocol.h"
#include "win32/types.h"

namespace transport {

using Frame = std::vector<BYTE>;

#define TRANSPORT_ENCODE_DECL(name, number, direction, answer, handler, slot, fields) \
    Frame Encode(std::uint32_t sequence, const name& message);
SIMHOST_MESSAGES(TRANSPORT_ENCODE_DECL, TRANSPORT_NO_FIELD)
#undef TRANSPORT_ENCODE_DECL

// Who may send what: simhost accepts requests only, a process answers and events only.
enum class Receiver { Simhost, Process };

struct Decoded {
    std::uint32_t sequence = 0;
    Message message;
    std::uint32_t answerSlot = 0;  // where the request's answer goes (kFlagAnswerSlot), or 0
};

struct DecodeResult {
    std::optional<Decoded> decoded;
    std::string error;  // why the frame was refused
    explicit operator bool() const { return decoded.has_value(); }
};

// The request `frame` with the user address of an answer slot (request_channel.h) that is to
// take its answer instead of the connection.
Frame WithAnswerSlot(Frame frame, std::uint32_t slot);

// `frame` is one whole frame, its length field included.
DecodeResult Decode(std::span<const BYTE> frame, Receiver receiver);

// Cuts a byte stream into frames. A length below the header or above kMaxFrameSize makes the
// stream unusable: the reader reports it once and stays broken.
class FrameReader {
  public:
    enum class Result { Frame, NeedMore, Broken };

    void Append(std::span<const BYTE> bytes);
    // The next whole frame into `frame` (Result::Frame), or why none is there.
    Result Next(Frame& frame, std::string* error = nullptr);
    std::size_t Buffered() const { return buffer.size() - start; }

  private:
    std::vector<BYTE> buffer;
    std::size_t start = 0;
    bool broken = false;
};

}  // namespace transport
