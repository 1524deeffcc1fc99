// Writes the seed inputs of every fuzz target into fuzz/corpus/<target>/ and its dictionary into
// fuzz/dict/<target>.dict: small inputs made with our own encoders, in each target's input
// format, so every target starts from requests, records and files that get deep instead of from
// nothing, and the words the target's input is made of. Run by `make fuzz-seeds`; the output is
// checked in.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bpf/testing/pcap_reference.h"
#include "bpf/testing/sample_frames.h"
#include "driver/ferrox5_interface.h"
#include "iowindow/user_range.h"
#include "profiles/store/profile_record.h"
#include "simhost/computer/pcap_reader.h"
#include "simhost/scenario/scenario.h"
#include "simhost/transport/codec.h"
#include "simhost/transport/request_channel.h"
#include "win32/ndis_oids.h"
#include "win32/ndis_request.h"
#include "win32/packet_records.h"

namespace {

using Bytes = std::vector<uint8_t>;
namespace fs = std::filesystem;

// Set once by main before any generator runs; Save and SaveDictionary build their paths from it.
fs::path root;  // fuzz/

// Writes one seed file, creating the target's folder when needed. A file of the same name is
// replaced, but nothing here deletes other files, so a seed that is renamed leaves its old file in
// the corpus.
void Save(const std::string& target, const std::string& name, const Bytes& bytes) {
    const fs::path dir = root / "corpus" / target;
    fs::create_directories(dir);
    // Binary mode keeps a 0x0A byte from being expanded on Windows. The stream is a temporary, so
    // the file is flushed and closed at the end of this statement.
    std::ofstream(dir / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}
// The characters alone are written, with no terminating NUL.
void Save(const std::string& target, const std::string& name, const std::string& text) {
    Save(target, name, Bytes(text.begin(), text.end()));
}

// A dictionary: one quoted word a line, bytes outside printable ASCII as \xNN.
void SaveDictionary(const std::string& target, const std::vector<Bytes>& words) {
    fs::create_directories(root / "dict");
    std::ofstream out(root / "dict" / (target + ".dict"));
    out << "# Written by make_fuzz_seeds (fuzz/seeds/make_seeds.cpp).\n";
    for (const Bytes& word : words) {
        out << '"';
        for (const uint8_t byte : word) {
            // The quote and the backslash are escaped too, although printable: a bare quote would
            // end the word and a bare backslash would start an escape. A quote comes out as \x22.
            if (byte >= 0x20 && byte < 0x7F && byte != '"' && byte != '\\') {
                out << static_cast<char>(byte);
            } else {
                // An escape takes four characters and the NUL, so eight bytes are enough for any
                // uint8_t.
                char hex[8];
                std::snprintf(hex, sizeof hex, "\\x%02X", byte);
                out << hex;
            }
        }
        out << "\"\n";
    }
}
Bytes Text(const std::string& text) {
    return Bytes(text.begin(), text.end());
}
// Each word ends at its literal's first NUL, so words that contain zero bytes have to be built as
// Bytes instead.
std::vector<Bytes> Texts(std::initializer_list<const char*> texts) {
    std::vector<Bytes> words;
    for (const char* text : texts) {
        words.push_back(Text(text));
    }
    return words;
}

// Low byte first, the order in which InputBytes::Ushort reads: 0x1234 is appended as 34 12.
void Put16(Bytes& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
// Low half first, so 0x12345678 is appended as 78 56 34 12.
void Put32(Bytes& out, uint32_t v) {
    Put16(out, static_cast<uint16_t>(v));
    Put16(out, static_cast<uint16_t>(v >> 16));
}
// `more` must be a different vector from `out`, since insert may not take a range from the vector
// it grows.
void Append(Bytes& out, const Bytes& more) {
    out.insert(out.end(), more.begin(), more.end());
}
// Copies the object as it lies in memory, padding and native byte order included, so T has to be
// trivially copyable.
template <class T>
Bytes BytesOf(const T& value) {
    Bytes out(sizeof(T));
    std::memcpy(out.data(), &value, sizeof(T));
    return out;
}

// Has to stay equal to the name in quiet_computer.h, under which QuietMiniport reports itself;
// with another name the bind and open steps would not find the adapter.
const std::string kAdapterAnsi = "\\Device\\{F0220000-0000-4000-8000-000000000001}";

// All other fields of the record are zero.
RequestRecord Record(ULONG type, NDIS_OID oid) {
    RequestRecord record{};
    record.requestType = type;
    record.oid = oid;
    return record;
}

// fuzz_driver_control: a byte (bit 0: open an instance first), then steps of a byte `what`
// (bits 5-7 the kind, bit 4: point the record's buffer at the output), input and output
// lengths, the input bytes.
void DriverControl() {
    // Builds one step: `what`, two 16-bit lengths, then the input. The output is given by its
    // length alone and no bytes follow for it. The input's length is cut to 16 bits, so `in` must
    // stay below 65536 bytes.
    const auto step = [](uint8_t what, const Bytes& in, uint16_t outLength) {
        Bytes out{what};
        Put16(out, static_cast<uint16_t>(in.size()));
        Put16(out, outLength);
        Append(out, in);
        return out;
    };
    const uint8_t kCode = 5 << 5;  // one of the known codes, by what % 10
    // Finds a `what` that meets three conditions at once: the kind in its top bits, bit 4 as
    // asked, and the wanted remainder by 10. For code(4, true) the search starts at 160; 164 and
    // 174 have the remainder but not bit 4, and 184 (0xB8) has both.
    const auto code = [&](ULONG index, bool pointAtOut) {
        // The smallest `what` of kind 5 or above whose % 10 is `index`.
        for (unsigned what = kCode; what < 256; ++what) {
            if (what % 10 == index && ((what & 0x10) != 0) == pointAtOut && (what >> 5) >= 5) {
                return static_cast<uint8_t>(what);
            }
        }
        // Reached only for an index above 9: 160 to 175 have bit 4 clear and 176 to 191 have it
        // set, and sixteen values in a row cover every remainder by 10.
        return uint8_t{0};
    };
    const Bytes name(kAdapterAnsi.begin(), kAdapterAnsi.end() + 1);
    const uint8_t ndisRequest = code(4, true);
    const uint8_t driverRequest = code(8, true);
    // The braces make a vector of one byte with the value 1, not one of length 1. Bit 0 is set, so
    // an instance is open before the first step.
    Bytes queries{1};
    // Four output bytes are the least with which QuietMiniport::Request answers a query; below
    // that it returns NDIS_STATUS_BUFFER_TOO_SHORT.
    Append(queries,
           step(ndisRequest, BytesOf(Record(NdisRequestQueryInformation, OID_GEN_LINK_SPEED)), 4));
    Append(queries, step(driverRequest,
                         BytesOf(Record(NdisRequestQueryInformation, OID_DRV_BINDING_LIST)), 512));
    Append(queries, step(driverRequest,
                         BytesOf(Record(NdisRequestQueryInformation, OID_DRV_TIME_BASE)), 64));
    Save("fuzz_driver_control", "queries", queries);

    Bytes sets{1};
    Append(sets,
           step(ndisRequest,
                BytesOf(Record(NdisRequestSetInformation, OID_GEN_CURRENT_PACKET_FILTER)), 4));
    Append(sets, step(driverRequest,
                      BytesOf(Record(NdisRequestSetInformation, OID_DRV_TIMESTAMP_MODE)), 4));
    Append(sets, step(driverRequest,
                      BytesOf(Record(NdisRequestSetInformation, OID_DRV_EXCLUDE_PATTERN)), 16));
    Save("fuzz_driver_control", "sets", sets);

    // Reads queued, a frame indicated, a filter program set, a send, a cancel.
    std::vector<FilterInstruction> program;
    bpf_testing::CompileWithLibpcap("udp port 53", &program);
    Bytes frames{1};
    Append(frames, step(code(9, false), bpf_testing::ProgramBytes(program), 0));
    // Kind 1 is 1 << 5 = 32. Of the output length, 1514 is a full Ethernet frame, 14 header bytes
    // and 1500 of payload; the next read leaves room for only 64. Both come before the indicated
    // frames, so that reads are waiting when those arrive.
    Append(frames, step(1 << 5, {}, 56 + 1514));  // a read
    Append(frames, step(1 << 5, {}, 56 + 64));
    const Bytes& sample = bpf_testing::SampleEthernetFrames().front().bytes;
    Append(frames, step(0, sample, 0));               // an indicated frame
    // 0x08 leaves bits 5 to 7 clear, so this is still kind 0, an indicated frame.
    Append(frames, step(0x08, sample, 0));            // the same with an 8-byte look-ahead
    Append(frames, step(code(5, false), sample, 0));  // IOCTL_SEND_FRAME
    Append(frames, step(code(7, false), {}, 0));      // IOCTL_CANCEL_READ
    Save("fuzz_driver_control", "frames", frames);

    // Bit 0 is clear here, so no instance is opened beforehand and the steps below do the binding
    // and opening themselves.
    Bytes names{0};
    Append(names, step(code(0, false), name, 0));  // bind
    Append(names, step(code(2, false), name, 0));  // open instance
    // The name without a terminating NUL: the input ends right at the closing brace, so the length
    // is all that bounds it.
    Append(names, step(code(1, false), Bytes(kAdapterAnsi.begin(), kAdapterAnsi.end()), 0));
    Save("fuzz_driver_control", "names", names);
}

// fuzz_bpf: control byte, instruction count, header length, look-ahead length, program, frame.
void Bpf() {
    const char* expressions[] = {"tcp port 80", "udp port 53 or arp",
                                 "ip and (tcp[tcpflags] & tcp-syn != 0)",
                                 "ether host 00:11:22:33:44:55 or vlan", "ip[6:2] & 0x1fff = 0"};
    const auto& frames = bpf_testing::SampleEthernetFrames();
    int n = 0;
    for (const char* expression : expressions) {
        std::vector<FilterInstruction> program;
        // The instruction count is a single byte in the input, so a program of more than 255
        // instructions is left out; cut down, its count would no longer match the bytes that
        // follow.
        if (!bpf_testing::CompileWithLibpcap(expression, &program) || program.size() > 255) {
            continue;
        }
        // `n` counts the programs saved, not the expressions tried, so a skipped expression leaves
        // no gap in the file names. The remainder lets a short list of frames go round again.
        const Bytes& frame = frames[static_cast<std::size_t>(n) % frames.size()].bytes;
        // 14 is the Ethernet header and the look-ahead is the rest of the frame, capped to fit a
        // byte: a 60-byte frame gives 46, a 1514-byte one gives 255 instead of 1500. The frame
        // must have at least 14 bytes, or the subtraction wraps.
        Bytes out{0x80, static_cast<uint8_t>(program.size()), 14,
                  static_cast<uint8_t>(std::min<std::size_t>(frame.size() - 14, 255))};
        Append(out, bpf_testing::ProgramBytes(program));
        Append(out, frame);
        Save("fuzz_bpf", "program-" + std::to_string(n++), out);
    }
}

void Pcap() {
    const auto& samples = bpf_testing::SampleEthernetFrames();
    std::vector<std::vector<BYTE>> frames;
    // Takes at most four frames, and fewer when there are fewer samples.
    for (std::size_t i = 0; i < samples.size() && i < 4; ++i) {
        frames.push_back(samples[i].bytes);
    }
    Save("fuzz_pcap", "four-frames", WritePcap(frames));
    Save("fuzz_pcap", "empty", WritePcap({}));
}

void ScenarioFiles() {
    // Generated from the scenario in use, so running this program again brings the seed up to date
    // after DefaultScenario changes.
    Save("fuzz_scenario", "default", ScenarioToJson(DefaultScenario()));
    Save("fuzz_scenario", "minimal", std::string(R"({"adapters": [], "networks": []})"));
}

void ProfileRecords() {
    // Starts all zero, which is what ends the texts copied in below without their NUL.
    ProfileRecord record{};
    std::memcpy(record.data() + profile_offset::name, "Home", 4);
    NDIS_802_11_SSID ssid{};
    // An SSID is counted, not terminated: the length says how many bytes of the array are meant.
    ssid.SsidLength = 4;
    std::memcpy(ssid.Ssid, "home", 4);
    std::memcpy(record.data() + profile_offset::ssid, &ssid, sizeof(ssid));
    record[profile_offset::channel] = 6;
    const uint32_t one = 1;
    std::memcpy(record.data() + profile_offset::wepStatus, &one, 4);
    std::memcpy(record.data() + profile_offset::keySet, &one, 4);
    BYTE* texts = record.data() + profile_offset::keyTexts;
    std::memcpy(texts, "0123456789", 10);
    // The cipher takes the SSID, so that must be filled in first. It works over the 4 * 128 = 512
    // bytes from the start of the key texts, so the zeros after the ten digits go through it as
    // well.
    ProfileKeyCipher(ssid, texts, 4 * 128);
    Save("fuzz_profile_record", "home-wep", Bytes(record.begin(), record.end()));
}

// The frames a process sends, made by the encoder.
std::vector<std::pair<std::string, transport::Frame>> Requests() {
    using namespace transport;
    // Addresses in the frames are offsets from the start of the user window. Session places its
    // name at `base` and its request record at base + 64, the same places these frames point to.
    const std::uint32_t base = iowindow::kUserBase;
    return {
        {"hello", Encode(1, Hello{kProtocolVersion, 42, 1 << 16, base, 0, 0})},
        {"open", Encode(2, Open{FERROX5_DOS_NAME})},
        {"device-control", Encode(3, DeviceControl{1, 1, IOCTL_OPEN_INSTANCE, base, 48, 0, 0})},
        {"ndis-request",
         Encode(4, DeviceControl{1, 2, IOCTL_NDIS_REQUEST, base + 64, 556, base + 64, 556})},
        {"read", Encode(5, Read{1, 3, base + 1024, 1024})},
        {"write", Encode(6, Write{1, 4, base + 2048, 60})},
        {"cancel", Encode(7, Cancel{1})},
        {"close", Encode(8, Close{1})},
        {"ping", Encode(9, Ping{})},
        {"slot", WithAnswerSlot(Encode(10, Ping{}), base + 4096)},
        {"desktop-attach", Encode(11, DesktopAttach{})},
        {"add-window", Encode(12, AddWindow{7, 1, "Ravlan", "Ravlan"})},
        {"find-window", Encode(13, FindWindow{0, "", 1, "Ravlan"})},
        {"send-message", Encode(14, SendWindowMessage{7, 0x10, 0, 0})},
        {"notify-icon", Encode(15, NotifyIcon{0, 7, 1, 7, 0x401, 0, "tip", 120})},
        {"automate", Encode(16, Automate{7, R"({"op":"dump"})"})},
        {"register-message", Encode(17, RegisterMessage{"TaskbarCreated"})},
    };
}

// The other direction from Requests. The target decodes each frame for both receivers, so these
// seeds reach the messages that a process accepts.
std::vector<std::pair<std::string, transport::Frame>> AnswersAndEvents() {
    using namespace transport;
    return {
        {"hello-answer", Encode(1, HelloAnswer{kProtocolVersion, 0, "welcome"})},
        {"open-answer", Encode(2, OpenAnswer{0, 1})},
        {"io-answer", Encode(3, IoAnswer{0x103, 0, 0, 0})},
        {"io-completed", Encode(0, IoCompleted{3, 0, 556})},
        {"deliver-sent", Encode(0, DeliverSent{1, 7, 0x10, 0, 0})},
        {"control-answer", Encode(4, ControlAnswer{1, 2, "ok"})},
    };
}

// fuzz_transport_frames: a count of piece sizes, the sizes, the stream.
void TransportFrames() {
    Bytes stream;
    for (const auto& [name, frame] : Requests()) {
        // A count of 0 means no piece sizes, so the frame's bytes are handed to the reader in one
        // go. The target also decodes the whole stream as one frame, which works for these files
        // because they hold just one.
        Bytes out{0};
        Append(out, frame);
        Save("fuzz_transport_frames", name, out);
        Append(stream, frame);
    }
    // These are saved singly and are not added to `stream`, which stays a run of requests alone.
    for (const auto& [name, frame] : AnswersAndEvents()) {
        Bytes out{0};
        Append(out, frame);
        Save("fuzz_transport_frames", name, out);
    }
    // Three piece sizes, 0, 6 and 100. The target adds one to each and cycles through them, so the
    // reader gets 1, 7 and 101 bytes in turn, and the very first piece ends inside a frame's
    // length field.
    Bytes split{3, 0, 6, 100};
    Append(split, stream);
    Save("fuzz_transport_frames", "stream-in-pieces", split);
}

// fuzz_session: frames as a u16 length and the bytes after the frame's length field.
Bytes SessionInput(const std::vector<transport::Frame>& frames) {
    Bytes out;
    for (const transport::Frame& frame : frames) {
        // The 4-byte length at the front of a frame is replaced by a 16-bit one: a 20-byte frame
        // becomes 10 00 and its last 16 bytes. Frames must therefore have at least 4 bytes, and at
        // most 65535 after them.
        Put16(out, static_cast<uint16_t>(frame.size() - 4));
        out.insert(out.end(), frame.begin() + 4, frame.end());
    }
    return out;
}

void Session() {
    using namespace transport;
    const std::uint32_t base = iowindow::kUserBase;
    // The window is zero-filled; the adapter's name and a request record are put there by the
    // first chunk, which the target writes into the window.
    Bytes window(kAdapterAnsi.begin(), kAdapterAnsi.end());
    // The name has 46 characters, so this adds 18 zero bytes, the first of which terminates it,
    // and puts the record at offset 64, where the NDIS request below points.
    window.resize(64, 0);
    Append(window, BytesOf(Record(NdisRequestQueryInformation, OID_GEN_LINK_SPEED)));
    Bytes prefix;
    // The first chunk has the same form as a frame, a 16-bit length and the bytes. Each seed here
    // has to begin with it, or its first frame would be taken for the window's contents.
    Put16(prefix, static_cast<uint16_t>(window.size()));
    Append(prefix, window);
    // 46 characters and the NUL, 47 bytes.
    const ULONG nameLength = static_cast<ULONG>(kAdapterAnsi.size() + 1);

    Bytes device = prefix;
    // Bind and open-instance both take the name at `base`. The NDIS request uses the record at
    // base + 64 for input and output alike. Cancel follows the read, and close comes last.
    Append(
        device,
        SessionInput(
            {Encode(1, Open{FERROX5_DOS_NAME}),
             Encode(2, DeviceControl{1, 1, IOCTL_BIND_ADAPTER, base, nameLength, 0, 0}),
             Encode(3, DeviceControl{1, 2, IOCTL_OPEN_INSTANCE, base, nameLength, 0, 0}),
             Encode(4, DeviceControl{1, 3, IOCTL_NDIS_REQUEST, base + 64, 556, base + 64, 556}),
             Encode(5, Read{1, 4, base + 1024, 1024}), Encode(6, Cancel{1}), Encode(7, Close{1})}));
    Save("fuzz_session", "ferrox5", device);

    Bytes slots = prefix;
    // The two frames name different slots, 4096 bytes apart, and Stop comes after both.
    Append(slots, SessionInput({WithAnswerSlot(Encode(1, Ping{}), base + 4096),
                                WithAnswerSlot(Encode(2, Open{FERROX5_DOS_NAME}), base + 8192),
                                Encode(3, Stop{})}));
    Save("fuzz_session", "answer-slots", slots);

    Bytes desktop = prefix;
    // AddWindow introduces window 7, which the icon, title and removal frames name again, so it
    // has to stay ahead of them.
    Append(
        desktop,
        SessionInput({Encode(1, DesktopAttach{}), Encode(2, RegisterMessage{"TaskbarCreated"}),
                      Encode(3, AddWindow{7, 1, "Ravlan", "Ravlan"}),
                      Encode(4, FindWindow{0, "", 1, "Ravlan"}), Encode(5, ListWindows{0}),
                      Encode(6, NotifyIcon{0, 7, 1, 7, 0x401, 0, "tip", 120}),
                      Encode(7, AutomationServe{}), Encode(8, SetWindowTitle{7, "Ravlan - Status"}),
                      Encode(9, RemoveWindow{7})}));
    Save("fuzz_session", "desktop", desktop);
}

// fuzz_request_channel: steps of a byte (low two bits the kind) and its operands.
void RequestChannel() {
    Bytes honest;
    for (const auto& [name, frame] : Requests()) {
        // The number of bytes given is a single byte in a write step, so a longer frame cannot be
        // given whole and is left out.
        if (frame.size() > 255) {
            continue;
        }
        honest.push_back(0);  // an honest write of the frame, all of it given
        // The size goes in twice, as the 16-bit length of the write and as the count of bytes
        // given. When they are equal nothing is left to fill: a 40-byte frame starts with 00, 28
        // 00, 28.
        Put16(honest, static_cast<uint16_t>(frame.size()));
        honest.push_back(static_cast<uint8_t>(frame.size()));
        Append(honest, frame);
        honest.push_back(3);  // simhost reads
        Put16(honest, 4096);
    }
    Save("fuzz_request_channel", "honest", honest);

    // Past the end of the ring and around: writes of 4000 bytes that the input does not hold
    // (the target fills them with the step's byte), read 3000 at a time.
    Bytes wrap;
    for (int i = 0; i < 40; ++i) {
        // A multiple of 4 has its low two bits clear, which keeps the kind at 0, and the largest,
        // 4 * 39 = 156, still fits a byte.
        wrap.push_back(static_cast<uint8_t>(4 * i));  // kind 0, a different filler each time
        Put16(wrap, 4000);
        wrap.push_back(0);  // none of it given
        wrap.push_back(3);
        // Each round asks to write 1000 bytes more than it reads, so the distance between the two
        // ends changes while they move around the ring.
        Put16(wrap, 3000);
    }
    Save("fuzz_request_channel", "wrap", wrap);

    // First an ordinary write of eight given bytes, 04 00 00 00 and four zeros.
    Bytes hostile{0};
    Put16(hostile, 8);
    hostile.push_back(8);
    Put32(hostile, 4);
    Put32(hostile, 0);
    hostile.push_back(2);  // `produced` a ring and more ahead
    // The 9 is one more than the eight bytes written, so even counted from behind them the value
    // is kChannelRingSize + 1 ahead, more than the ring can hold.
    Put32(hostile, transport::kChannelRingSize + 9);
    // The read comes last because it is the step in which simhost meets the changed count.
    hostile.push_back(3);
    Put16(hostile, 64);
    Save("fuzz_request_channel", "produced-too-far", hostile);
}

void Automation() {
    const char* requests[] = {
        R"({"op":"dump"})",
        R"({"op":"click","id":12})",
        R"({"op":"click","id":19,"item":1})",
        R"({"op":"set-text","id":11,"text":"hello"})",
        R"({"op":"select","id":15,"index":0})",
        R"({"op":"check","id":12,"checked":true})",
        R"({"op":"focus","id":16})",
        R"({"op":"key","keys":[9,13]})",
        R"({"op":"type","text":"ab"})",
        R"({"op":"menu"})",
        R"({"op":"msgbox","answer":1})",
    };
    int n = 0;
    for (const char* request : requests) {
        // Files are numbered by position, so a request added at the end keeps the names of the
        // earlier ones.
        Save("fuzz_automation", "request-" + std::to_string(n++), std::string(request));
    }
}

Bytes Le32(uint32_t v) {
    Bytes out;
    Put32(out, v);
    return out;
}

// Builds the message words once and the driver words once, since the session's dictionary is made
// of both.
void Dictionaries() {
    // Message numbers with their flags (0, or the answer slot's), as a frame's header has them.
    std::vector<Bytes> messages;
    // Asks the codec for each number's name, so a new message below 256 gets into the dictionaries
    // without a change here.
    for (unsigned number = 1; number < 256; ++number) {
        if (std::string(transport::MessageName(static_cast<uint16_t>(number))) != "unknown") {
            // The 0 is written as uint16_t{0} because a braced list in a range-for needs elements
            // of one type.
            for (uint16_t flags : {uint16_t{0}, transport::kFlagAnswerSlot}) {
                Bytes word;
                // Number and flags are bytes 4 to 7 of a frame, right after its length: message 3
                // without flags is 03 00 00 00.
                Put16(word, static_cast<uint16_t>(number));
                Put16(word, flags);
                messages.push_back(word);
            }
        }
    }
    std::vector<Bytes> driver = {Le32(IOCTL_BIND_ADAPTER),   Le32(IOCTL_LOOKUP_ADAPTER),
                                 Le32(IOCTL_OPEN_INSTANCE),  Le32(IOCTL_NO_OPERATION),
                                 Le32(IOCTL_NDIS_REQUEST),   Le32(IOCTL_SEND_FRAME),
                                 Le32(IOCTL_READ_FRAME),     Le32(IOCTL_CANCEL_READ),
                                 Le32(IOCTL_DRIVER_REQUEST), Le32(IOCTL_SET_FILTER_PROGRAM)};
    for (NDIS_OID oid : {OID_DRV_RCV_NO_DESCRIPTOR, OID_DRV_RCV_NO_READ, OID_DRV_INTERFACE_VERSION,
                         OID_DRV_BINDING_LIST, OID_DRV_XMIT_NO_DESCRIPTOR, OID_DRV_BINDING_FLAGS,
                         OID_DRV_EXCLUDE_PATTERN, OID_DRV_TIMESTAMP_MODE, OID_DRV_TIME_BASE,
                         OID_DRV_RESERVED, OID_GEN_CURRENT_PACKET_FILTER, OID_GEN_LINK_SPEED}) {
        driver.push_back(Le32(oid));
    }
    // Without its NUL; in the dictionary file its backslashes appear as \x5C.
    driver.push_back(Text(kAdapterAnsi));
    SaveDictionary("fuzz_driver_control", driver);

    std::vector<Bytes> session = messages;
    session.insert(session.end(), driver.begin(), driver.end());
    // The first four offsets are those the session seeds use: the name, the record, the read
    // buffer and an answer slot.
    for (uint32_t offset : {0u, 64u, 1024u, 4096u, 0x10000u}) {
        session.push_back(Le32(iowindow::kUserBase + offset));
    }
    SaveDictionary("fuzz_session", session);
    SaveDictionary("fuzz_transport_frames", messages);
    SaveDictionary("fuzz_request_channel", messages);

    std::vector<Bytes> bpf;
    for (uint16_t code : {0x06, 0x16, 0x20, 0x28, 0x30, 0x15, 0x45, 0x25, 0x35, 0x05, 0xB1, 0x02,
                          0x61, 0x54, 0x74, 0x64, 0x87, 0x07}) {
        Bytes word;
        Put16(word, code);
        bpf.push_back(word);
    }
    SaveDictionary("fuzz_bpf", bpf);

    // The second value is the first with its bytes reversed, and the fourth is the third reversed,
    // so both byte orders are on offer.
    SaveDictionary("fuzz_pcap", {Le32(0xA1B2C3D4), Le32(0xD4C3B2A1), Le32(0xA1B23C4D),
                                 Le32(0x4D3CB2A1), Le32(1), Le32(65535)});
    // The words keep their JSON quotes, so one inserted into an input is a whole string and not
    // loose letters.
    SaveDictionary("fuzz_scenario", Texts({"\"adapters\"",
                                           "\"networks\"",
                                           "\"os\"",
                                           "\"services\"",
                                           "\"faults\"",
                                           "\"files\"",
                                           "\"user\"",
                                           "\"zeroConfig\"",
                                           "\"deviceName\"",
                                           "\"mac\"",
                                           "\"model\"",
                                           "\"plugged\"",
                                           "\"hardwareSwitch\"",
                                           "\"parameters\"",
                                           "\"ssid\"",
                                           "\"bssid\"",
                                           "\"channel\"",
                                           "\"rssi\"",
                                           "\"privacy\"",
                                           "\"wepKey\"",
                                           "\"mode\"",
                                           "\"rates\"",
                                           "\"zone\"",
                                           "\"pend\"",
                                           "\"xp\"",
                                           "\"name\"",
                                           "\"type\"",
                                           "\"start\"",
                                           "\"running\"",
                                           "true",
                                           "false",
                                           "null",
                                           "{",
                                           "}",
                                           "[",
                                           "]",
                                           ":",
                                           ","}));
    // Besides the words of the requests in Automation, this offers numbers at the edges: a
    // negative one, the largest 32-bit value and one with an exponent.
    SaveDictionary(
        "fuzz_automation",
        Texts({"\"op\"",     "\"dump\"",   "\"click\"", "\"id\"",    "\"item\"",    "\"set-text\"",
               "\"text\"",   "\"select\"", "\"index\"", "\"check\"", "\"checked\"", "\"focus\"",
               "\"key\"",    "\"keys\"",   "\"type\"",  "\"menu\"",  "\"command\"", "\"msgbox\"",
               "\"answer\"", "true",       "false",     "null",      "11",          "12",
               "15",         "19",         "20",        "-1",        "4294967295",  "1e9",
               "{",          "}",          "[",         "]",         ":",           ","}));
    SaveDictionary("fuzz_profile_record", {Le32(1), Le32(2), Le32(5), Le32(13), Le32(0xFFFFFFFF)});
}

}  // namespace

// Takes the fuzz folder as its only argument; with any other count it writes nothing and returns
// 2. The generators do not depend on each other, only on `root`.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <the fuzz folder>\n", argv[0]);
        return 2;
    }
    root = argv[1];
    DriverControl();
    Bpf();
    Pcap();
    ScenarioFiles();
    ProfileRecords();
    TransportFrames();
    Session();
    RequestChannel();
    Automation();
    Dictionaries();
    return 0;
}
