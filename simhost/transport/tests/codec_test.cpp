// The wire format: every message survives a trip through the encoder and decoder, and the
// decoder refuses each kind of broken frame with a reason instead of guessing.
#include <gtest/gtest.h>

#include "simhost/transport/codec.h"
#include "win32/le.h"

namespace transport {
namespace {

// Encodes and decodes one message and checks that the sequence number came through. A refused
// frame is reported and yields a default T, so the missing result is never read; EXPECT is used
// because ASSERT cannot return from a function with a value.
template <class T>
T RoundTrip(const T& message, Receiver receiver, std::uint32_t sequence = 7) {
    Frame frame = Encode(sequence, message);
    DecodeResult result = Decode(frame, receiver);
    EXPECT_TRUE(result) << result.error;
    if (!result) {
        return {};
    }
    EXPECT_EQ(result.decoded->sequence, sequence);
    return std::get<T>(result.decoded->message);
}

TEST(CodecTest, EveryFieldKindSurvivesTheTrip) {
    // The value 1 << 33 needs more than 32 bits, so a u64 cut to its lower half would show.
    Hello hello{kProtocolVersion, 4242, std::uint64_t{1} << 33, 0x40000000, 0x40001000, 4096};
    EXPECT_EQ(RoundTrip(hello, Receiver::Simhost), hello);
    // A negative number tests the sign, and the ü takes two bytes in UTF-8, so counting letters
    // instead of bytes would fail.
    HelloAnswer answer{kProtocolVersion, -5, "refused: ü"};
    EXPECT_EQ(RoundTrip(answer, Receiver::Process), answer);
    // The last character is a surrogate pair, two UTF-16 units; a whole pair must pass, while half
    // of one is refused further down.
    Open open{u"\\\\.\\Ferrox5\U0001F600"};
    EXPECT_EQ(RoundTrip(open, Receiver::Simhost), open);
    DeviceControl control{3, 9, 0x12345678, 0x40000000, 556, 0x40001000, 0xFFFFFFFF};
    EXPECT_EQ(RoundTrip(control, Receiver::Simhost), control);
    // The slot address follows the fields, so it must come out on its own and leave the message
    // equal to the one without it.
    DecodeResult slotted =
        Decode(WithAnswerSlot(Encode(7, control), 0x40002040), Receiver::Simhost);
    ASSERT_TRUE(slotted) << slotted.error;
    EXPECT_EQ(std::get<DeviceControl>(slotted.decoded->message), control);
    EXPECT_EQ(slotted.decoded->answerSlot, 0x40002040u);
    // 0xC0000120 has its top bit set and is negative as an i32; the bits must survive unchanged.
    IoAnswer io{0x103, 1, static_cast<std::int32_t>(0xC0000120), 77};
    EXPECT_EQ(RoundTrip(io, Receiver::Process), io);
    EXPECT_EQ(RoundTrip(Ping{}, Receiver::Simhost), Ping{});
}

TEST(CodecTest, AnsweredAndFireAndForgetAreTheTablesWord) {
    static_assert(kIsAnswered<Open>);
    static_assert(kIsAnswered<DeviceControl>);
    static_assert(!kIsAnswered<Close>);
    static_assert(std::is_same_v<AnswerOf<Read>::Type, IoAnswer>);
    EXPECT_STREQ(MessageName(static_cast<std::uint16_t>(MessageKind::IoCompleted)), "IoCompleted");
    EXPECT_STREQ(MessageName(999), "unknown");
}

// Makes the length field agree with the frame's real size, less the field's own 4 bytes. Without
// it, a cut or extended frame would already be wrong by its length, and the fault under test might
// never be reached.
Frame WithLength(Frame frame) {
    le::Store<std::uint32_t>(frame.data(), static_cast<std::uint32_t>(frame.size() - 4));
    return frame;
}

TEST(CodecTest, BrokenFramesAreRefusedWithAReason) {
    const Frame control = Encode(1, DeviceControl{1, 2, 3, 4, 5, 6, 7});
    struct Case {
        const char* what;
        Frame frame;
        Receiver receiver;
    };
    Frame shortened(control.begin(), control.end() - 1);
    Frame lengthened = control;
    lengthened.push_back(0);
    Frame unknown = control;
    // Offset 4 holds the message number and offset 6 the flags, where 2 is a bit other than
    // kFlagAnswerSlot.
    le::Store<std::uint16_t>(unknown.data() + 4, 999);
    Frame flagged = control;
    le::Store<std::uint16_t>(flagged.data() + 6, 2);
    Frame lying = control;
    le::Store<std::uint32_t>(lying.data(), 9999);
    Frame longName = Encode(1, Open{std::u16string(kMaxTextUnits + 1, u'a')});
    Frame pastEnd = Encode(1, Open{u"ab"});
    // The count of the name sits right after the header. It claims 100 units where 2 follow, and
    // stays below kMaxTextUnits so that the limit on names is not what refuses it.
    le::Store<std::uint32_t>(pastEnd.data() + kHeaderSize, 100);
    Frame loneHalf = Encode(1, Open{std::u16string(1, char16_t{0xD800})});
    // The two frames sent the wrong way are well formed; only the receiver makes them wrong. The
    // last case is 11 bytes with a length of 7, one byte short of a header.
    const Case cases[] = {
        {"one byte short", WithLength(shortened), Receiver::Simhost},
        {"one byte long", WithLength(lengthened), Receiver::Simhost},
        {"unknown number", unknown, Receiver::Simhost},
        {"an unknown flag", flagged, Receiver::Simhost},
        {"an answer slot on an answer", WithAnswerSlot(Encode(1, IoAnswer{}), 0x40000000),
         Receiver::Process},
        {"length field disagrees", lying, Receiver::Simhost},
        {"request sent to a process", control, Receiver::Process},
        {"answer sent to simhost", Encode(1, StatusAnswer{0}), Receiver::Simhost},
        {"name too long", longName, Receiver::Simhost},
        {"name count past the frame", pastEnd, Receiver::Simhost},
        {"lone surrogate half", loneHalf, Receiver::Simhost},
        {"header only", WithLength(Frame(kHeaderSize - 1)), Receiver::Simhost},
    };
    for (const Case& c : cases) {
        DecodeResult result = Decode(c.frame, c.receiver);
        EXPECT_FALSE(result) << c.what;
        EXPECT_FALSE(result.error.empty()) << c.what;
    }
}

TEST(CodecTest, FrameReaderCutsAStreamWhateverItsPieces) {
    Frame stream;
    for (std::uint32_t i = 0; i < 5; ++i) {
        Frame one = Encode(i, Read{i, i, 0x40000000, 10});
        stream.insert(stream.end(), one.begin(), one.end());
    }
    // Single bytes split even the length field, 5 and 13 end just past the length and the header,
    // and the whole stream delivers five frames in one Append.
    for (std::size_t piece : {std::size_t{1}, std::size_t{5}, std::size_t{13}, stream.size()}) {
        FrameReader reader;
        std::vector<std::uint32_t> sequences;
        for (std::size_t at = 0; at < stream.size(); at += piece) {
            const std::size_t n = std::min(piece, stream.size() - at);
            reader.Append(std::span(stream).subspan(at, n));
            Frame frame;
            // One piece can complete several frames, so the reader is drained before more is
            // appended.
            while (reader.Next(frame) == FrameReader::Result::Frame) {
                auto result = Decode(frame, Receiver::Simhost);
                ASSERT_TRUE(result) << result.error;
                sequences.push_back(result.decoded->sequence);
            }
        }
        EXPECT_EQ(sequences, (std::vector<std::uint32_t>{0, 1, 2, 3, 4})) << "piece " << piece;
        EXPECT_EQ(reader.Buffered(), 0u);
    }
}

TEST(CodecTest, FrameReaderBreaksOnImpossibleLengths) {
    // After the length field a header still has 8 bytes, so 0 and 7 are too short. kMaxFrameSize
    // is too long once its own 4 bytes are added, and 0xFFFFFFFF plus 4 would wrap to 3 in 32
    // bits.
    for (std::uint32_t length : {0u, 7u, static_cast<std::uint32_t>(kMaxFrameSize), 0xFFFFFFFFu}) {
        FrameReader reader;
        BYTE bytes[4];
        le::Store<std::uint32_t>(bytes, length);
        reader.Append(bytes);
        Frame frame;
        std::string error;
        // Four bytes are enough for the verdict; the reader must not wait for the rest of an
        // impossible frame.
        EXPECT_EQ(reader.Next(frame, &error), FrameReader::Result::Broken) << length;
        EXPECT_FALSE(error.empty());
        // A good frame cannot repair the stream, as after a bad length nobody knows where the next
        // frame starts.
        reader.Append(Encode(1, Ping{}));
        EXPECT_EQ(reader.Next(frame), FrameReader::Result::Broken) << "stays broken";
    }
}

}  // namespace
}  // namespace transport
