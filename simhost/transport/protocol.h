// The process transport's messages as C++ types, generated from the table in messages.h, and the
// frame they travel in.
//
// A frame is little-endian: u32 length (of what follows it), u16 message number, u16 flags
// (0, or kFlagAnswerSlot), u32 sequence, then the fields in table order. u8/u32/i32/u64 are plain;
// Text is a u32 count of UTF-16 units and the units; Utf8 is a u32 count of bytes and the bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>
#include <variant>

#include "simhost/transport/messages.h"

namespace transport {

// Raised when a message changes meaning; both sides must agree exactly.
inline constexpr std::uint32_t kProtocolVersion = 4;

// The one frame flag: the frame of a request ends with a u32 after its fields, the user address
// of an answer slot in the process's window that takes the answer (request_channel.h).
inline constexpr std::uint16_t kFlagAnswerSlot = 1;

inline constexpr std::size_t kLengthFieldSize = 4;
inline constexpr std::size_t kHeaderSize = 12;  // length, number, flags, sequence
// Messages carry numbers and names, never data (data stays in the I/O window), so a frame is
// small; anything longer is a broken or hostile sender.
inline constexpr std::size_t kMaxFrameSize = 16 * 1024;
// A name longer than this is refused by the decoder as well as by the sender.
inline constexpr std::uint32_t kMaxTextUnits = 2048;

enum class Direction { Request, Answer, Event };

// The part of simhost that handles a request (Process: an answer or event, which only a process
// handles). simhost's dispatch is generated from it (simhost/daemon/session_routes.h).
enum class Handler { Process, Session, Kernel, Desktop, Automation, Service, Control };

// Whether a request may ask for its answer in an answer slot.
enum class SlotUse { Slot, NoSlot };

using FieldU8 = std::uint8_t;
using FieldU32 = std::uint32_t;
using FieldI32 = std::int32_t;
using FieldU64 = std::uint64_t;
using FieldText = std::u16string;
using FieldUtf8 = std::string;

// Stands in for the field list where a generated piece needs no fields.
#define TRANSPORT_NO_FIELD(type, name)

enum class MessageKind : std::uint16_t {
#define TRANSPORT_KIND(name, number, direction, answer, handler, slot, fields) name = number,
    SIMHOST_MESSAGES(TRANSPORT_KIND, TRANSPORT_NO_FIELD)
#undef TRANSPORT_KIND
};

// Marks a request that has no answer.
struct None {};

#define TRANSPORT_FIELD(type, name) Field##type name{};
#define TRANSPORT_STRUCT(name_, number, direction_, answer, handler_, slot_, fields) \
    struct name_ {                                                                   \
        static constexpr MessageKind kKind = MessageKind::name_;                     \
        static constexpr Direction kDirection = Direction::direction_;               \
        static constexpr Handler kHandler = Handler::handler_;                       \
        static constexpr bool kAnswersInSlot = SlotUse::slot_ == SlotUse::Slot;      \
        static constexpr const char* kName = #name_;                                 \
        fields bool operator==(const name_&) const = default;                        \
    };
SIMHOST_MESSAGES(TRANSPORT_STRUCT, TRANSPORT_FIELD)
#undef TRANSPORT_STRUCT
#undef TRANSPORT_FIELD

// The answer type of each request (None for fire-and-forget ones).
template <class Request>
struct AnswerOf;
#define TRANSPORT_ANSWER(name, number, direction, answer, handler, slot, fields) \
    template <>                                                                  \
    struct AnswerOf<name> {                                                      \
        using Type = answer;                                                     \
    };
SIMHOST_MESSAGES(TRANSPORT_ANSWER, TRANSPORT_NO_FIELD)
#undef TRANSPORT_ANSWER

template <class Request>
inline constexpr bool kIsAnswered = !std::is_same_v<typename AnswerOf<Request>::Type, None>;

// What the table cannot mean: a part of simhost handling what a process receives, or an answer
// slot on a request whose answer never comes.
#define TRANSPORT_ROUTE_CHECK(name, number, direction, answer, handler, slot, fields)           \
    static_assert(                                                                              \
        (name::kDirection == Direction::Request) == (name::kHandler != Handler::Process), #name \
        ": a request is handled by a part of simhost, an answer or event by the "               \
        "process");                                                                             \
    static_assert(!name::kAnswersInSlot || kIsAnswered<name>,                                   \
                  #name ": only a request that is answered can ask for its answer in a slot");
SIMHOST_MESSAGES(TRANSPORT_ROUTE_CHECK, TRANSPORT_NO_FIELD)
#undef TRANSPORT_ROUTE_CHECK

#define TRANSPORT_ALTERNATIVE(name, number, direction, answer, handler, slot, fields) , name
using Message =
    std::variant<std::monostate SIMHOST_MESSAGES(TRANSPORT_ALTERNATIVE, TRANSPORT_NO_FIELD)>;
#undef TRANSPORT_ALTERNATIVE

// The name of a message number, for logs; "unknown" for numbers not in the table.
const char* MessageName(std::uint16_t number);

}  // namespace transport
