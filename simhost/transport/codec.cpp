/*
 * Turns messages into length-prefixed frames and back, with both directions expanded from one
 * message table so that they agree on the order of fields. Encode writes header and fields through
 * a Writer, and WithAnswerSlot can then extend the finished frame. On the receiving side,
 * FrameReader collects stream bytes and cuts whole frames out of them; Decode checks such a frame
 * and reads its fields through a Reader. The length at the front counts the bytes after the length
 * field, so code that changes a frame's size must write it again.
 */
#include "simhost/transport/codec.h"

#include <cstring>

#include "win32/le.h"

namespace transport {

namespace {

class Writer {
  public:
    explicit Writer(MessageKind kind, std::uint32_t sequence) {
        // Reserves the header before any field is added. The kind goes to offset 4, the flags to 6
        // and the sequence to 8; the length at offset 0 stays zero until Finish knows it.
        bytes.resize(kHeaderSize);
        le::Store<std::uint16_t>(bytes.data() + 4, static_cast<std::uint16_t>(kind));
        le::Store<std::uint16_t>(bytes.data() + 6, 0);
        le::Store<std::uint32_t>(bytes.data() + 8, sequence);
    }

    void PutU8(FieldU8 value) { bytes.push_back(value); }
    void PutU32(FieldU32 value) { Put(value); }
    void PutI32(FieldI32 value) { Put(value); }
    void PutU64(FieldU64 value) { Put(value); }
    // The count is in UTF-16 units, not bytes: "AB" is written as the count 2 and two units, eight
    // bytes in all. PutUtf8 counts bytes instead.
    void PutText(const FieldText& text) {
        Put(static_cast<std::uint32_t>(text.size()));
        for (char16_t unit : text) {
            Put(static_cast<std::uint16_t>(unit));
        }
    }
    void PutUtf8(const FieldUtf8& text) {
        Put(static_cast<std::uint32_t>(text.size()));
        bytes.insert(bytes.end(), text.begin(), text.end());
    }

    // Must be the last call on a Writer: it fixes the length and moves the buffer out. A 20-byte
    // frame with its 4-byte length field stores 16.
    Frame Finish() {
        le::Store<std::uint32_t>(bytes.data(),
                                 static_cast<std::uint32_t>(bytes.size() - kLengthFieldSize));
        // A member is not moved implicitly on return, so without std::move the whole frame would
        // be copied.
        return std::move(bytes);
    }

  private:
    template <class T>
    void Put(T value) {
        // The old size is kept as an offset, because resize may move the storage and a pointer
        // taken before it would dangle.
        const std::size_t at = bytes.size();
        bytes.resize(at + sizeof(T));
        le::Store<T>(bytes.data() + at, value);
    }

    Frame bytes;
};

// Takes fields off the front of `rest`, which is only a view, so the frame's bytes must outlive
// the Reader. Getters return false on failure, which lets Decode chain them with &&.
class Reader {
  public:
    explicit Reader(std::span<const BYTE> fields) : rest(fields) {}

    bool GetU8(FieldU8& value) { return Get(value); }
    bool GetU32(FieldU32& value) { return Get(value); }
    bool GetI32(FieldI32& value) { return Get(value); }
    bool GetU64(FieldU64& value) { return Get(value); }
    bool GetText(FieldText& text) {
        std::uint32_t count = 0;
        // The count is held against the limit and the bytes left before text is resized, so a huge
        // count never leads to an allocation.
        if (!Get(count) || count > kMaxTextUnits || rest.size() < std::size_t{count} * 2) {
            return Fail("name too long for its frame");
        }
        text.resize(count);
        for (std::uint32_t i = 0; i < count; ++i) {
            text[i] = static_cast<char16_t>(le::Load<std::uint16_t>(rest.data() + 2 * i));
        }
        rest = rest.subspan(std::size_t{count} * 2);
        if (!WellFormed(text)) {
            return Fail("name is not well-formed UTF-16");
        }
        return true;
    }
    bool GetUtf8(FieldUtf8& text) {
        std::uint32_t count = 0;
        if (!Get(count) || rest.size() < count) {
            return Fail("text too long for its frame");
        }
        text.assign(reinterpret_cast<const char*>(rest.data()), count);
        rest = rest.subspan(count);
        return true;
    }

    bool AtEnd() const { return rest.empty(); }
    const std::string& Error() const { return error; }

  private:
    template <class T>
    bool Get(T& value) {
        // Checked before the load, so a short frame leaves both `value` and `rest` as they were.
        if (rest.size() < sizeof(T)) {
            return Fail("frame shorter than its fields");
        }
        value = le::Load<T>(rest.data());
        rest = rest.subspan(sizeof(T));
        return true;
    }

    bool Fail(const char* why) {
        // Keeps the first reason, which is the most exact one. If even a name's count is cut off,
        // Get's "frame shorter than its fields" stays and GetText's later message is dropped.
        if (error.empty()) {
            error = why;
        }
        return false;
    }

    // Device names go on to the kernel side's case folding and comparison; a lone surrogate
    // half there would be a name no device can have, so it is refused here.
    static bool WellFormed(const std::u16string& text) {
        for (std::size_t i = 0; i < text.size(); ++i) {
            const char16_t unit = text[i];
            if (unit >= 0xD800 && unit <= 0xDBFF) {
                if (i + 1 >= text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF) {
                    return false;
                }
                // Steps over the low half just checked. A low half met at the top of the loop
                // therefore has no high half before it: D83D DE00 passes, DE00 alone fails.
                ++i;
            } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
                return false;
            }
        }
        return true;
    }

    std::span<const BYTE> rest;
    std::string error;
};

bool Accepts(Receiver receiver, Direction direction) {
    return receiver == Receiver::Simhost ? direction == Direction::Request
                                         : direction != Direction::Request;
}

}  // namespace

// Turns a field such as F(U32, pid) into writer.PutU32(message.pid); so the field's type picks the
// Put method.
#define TRANSPORT_PUT(type, name) writer.Put##type(message.name);
// Makes one Encode overload per table row. The cast to void keeps `message` used in rows without
// fields, such as Ping.
#define TRANSPORT_ENCODE(name, number, direction, answer, handler, slot, fields) \
    Frame Encode(std::uint32_t sequence, const name& message) {                  \
        Writer writer(MessageKind::name, sequence);                              \
        (void)message;                                                           \
        fields return writer.Finish();                                           \
    }
SIMHOST_MESSAGES(TRANSPORT_ENCODE, TRANSPORT_PUT)
#undef TRANSPORT_ENCODE
#undef TRANSPORT_PUT

Frame WithAnswerSlot(Frame frame, std::uint32_t slot) {
    // The slot goes behind the last field, where Decode looks for it when this flag is set.
    le::Store<std::uint16_t>(frame.data() + 6, kFlagAnswerSlot);
    frame.resize(frame.size() + 4);
    le::Store<std::uint32_t>(frame.data() + frame.size() - 4, slot);
    // The frame has grown by four bytes since Finish, and Decode refuses a frame whose stored
    // length differs from its size. data() is fetched anew because resize may have moved the
    // bytes.
    le::Store<std::uint32_t>(frame.data(),
                             static_cast<std::uint32_t>(frame.size() - kLengthFieldSize));
    return frame;
}

// The cases come from the table, so two rows with the same number would not compile.
const char* MessageName(std::uint16_t number) {
    switch (number) {
#define TRANSPORT_NAME(name, number, direction, answer, handler, slot, fields) \
    case number:                                                               \
        return #name;
        SIMHOST_MESSAGES(TRANSPORT_NAME, TRANSPORT_NO_FIELD)
#undef TRANSPORT_NAME
        default:
            return "unknown";
    }
}

DecodeResult Decode(std::span<const BYTE> frame, Receiver receiver) {
    DecodeResult result;
    // Comes first because the loads below read at fixed offsets inside the header.
    if (frame.size() < kHeaderSize || frame.size() > kMaxFrameSize) {
        result.error = "frame length out of range";
        return result;
    }
    if (le::Load<std::uint32_t>(frame.data()) != frame.size() - kLengthFieldSize) {
        result.error = "frame length does not match its bytes";
        return result;
    }
    const auto number = le::Load<std::uint16_t>(frame.data() + 4);
    const auto flags = le::Load<std::uint16_t>(frame.data() + 6);
    // Refuses any other flag bit. The slot flag is accepted only on the way to simhost, and only
    // if four bytes for the slot follow the header.
    if ((flags & ~kFlagAnswerSlot) != 0 ||
        ((flags & kFlagAnswerSlot) != 0 &&
         (receiver != Receiver::Simhost || frame.size() < kHeaderSize + 4))) {
        result.error = "unknown frame flags";
        return result;
    }
    const auto sequence = le::Load<std::uint32_t>(frame.data() + 8);
    std::uint32_t answerSlot = 0;
    if ((flags & kFlagAnswerSlot) != 0) {
        answerSlot = le::Load<std::uint32_t>(frame.data() + frame.size() - 4);
        // Cuts the slot off before the Reader sees the fields; otherwise AtEnd would find four
        // bytes too many.
        frame = frame.first(frame.size() - 4);
    }
    Reader reader(frame.subspan(kHeaderSize));

// Each field adds one && term behind the `true` in TRANSPORT_DECODE, so fields are read in table
// order and reading stops at the first failure. A row without fields leaves just `true`.
#define TRANSPORT_GET(type, name) &&reader.Get##type(message.name)
// The direction is checked before any field is read, and `decoded` is set only once the fields use
// up the frame exactly. On every refusal it stays empty and `error` says why.
#define TRANSPORT_DECODE(name_, number_, direction, answer, handler, slot, fields)      \
    case number_: {                                                                     \
        if (!Accepts(receiver, name_::kDirection)) {                                    \
            result.error = std::string(#name_) + " sent the wrong way";                 \
            return result;                                                              \
        }                                                                               \
        name_ message;                                                                  \
        if (!(true fields)) {                                                           \
            result.error = std::string(#name_) + ": " + reader.Error();                 \
            return result;                                                              \
        }                                                                               \
        if (!reader.AtEnd()) {                                                          \
            result.error = std::string(#name_) + ": frame longer than its fields";      \
            return result;                                                              \
        }                                                                               \
        result.decoded =                                                                \
            Decoded{sequence, Message(std::in_place_type<name_>, message), answerSlot}; \
        return result;                                                                  \
    }
    switch (number) {
        SIMHOST_MESSAGES(TRANSPORT_DECODE, TRANSPORT_GET)
        default:
            result.error = "unknown message number " + std::to_string(number);
            return result;
    }
#undef TRANSPORT_DECODE
#undef TRANSPORT_GET
}

void FrameReader::Append(std::span<const BYTE> bytes) {
    if (start > 0 && start == buffer.size()) {
        buffer.clear();
        start = 0;
    }
    // Only stores the bytes. One call may bring part of a frame or several, so call Next until it
    // returns something other than Frame.
    buffer.insert(buffer.end(), bytes.begin(), bytes.end());
}

FrameReader::Result FrameReader::Next(Frame& frame, std::string* error) {
    if (broken) {
        return Result::Broken;
    }
    const std::size_t available = buffer.size() - start;
    if (available < kLengthFieldSize) {
        return Result::NeedMore;
    }
    const std::size_t length =
        std::size_t{le::Load<std::uint32_t>(buffer.data() + start)} + kLengthFieldSize;
    // Tested before waiting for the rest, so a bad length is reported as soon as its own bytes are
    // in. Without a usable length the start of the next frame cannot be found, hence the lasting
    // `broken`.
    if (length < kHeaderSize || length > kMaxFrameSize) {
        broken = true;
        if (error != nullptr) {
            *error = "frame length " + std::to_string(length) + " out of range";
        }
        return Result::Broken;
    }
    // `start` has not moved yet, so the next call reads the same length again once more bytes are
    // there.
    if (available < length) {
        return Result::NeedMore;
    }
    frame.assign(buffer.begin() + static_cast<std::ptrdiff_t>(start),
                 buffer.begin() + static_cast<std::ptrdiff_t>(start + length));
    start += length;
    if (start == buffer.size()) {
        buffer.clear();
        start = 0;
    } else if (start > 64 * 1024) {
        // Removes consumed bytes only when more than 65536 have gathered, so that the remainder is
        // not shifted down after every small frame.
        buffer.erase(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(start));
        start = 0;
    }
    return Result::Frame;
}

}  // namespace transport
