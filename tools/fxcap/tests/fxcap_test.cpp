// fxcap's command line, filter programs and pcap output; and the program itself on arguments it
// must refuse before it ever reaches the simulated computer.
#include <gtest/gtest.h>
#include <pcap/pcap.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "filter.h"
#include "frame_summary.h"
#include "options.h"
#include "pcap_file.h"

namespace fxcap {
namespace {

// The program name goes in front because the parser takes argv[0] as such; without it the first
// real argument would be skipped.
ParsedOptions Parse(std::vector<const char*> args) {
    args.insert(args.begin(), "fxcap");
    return ParseOptions(static_cast<int>(args.size()), args.data());
}

TEST(FxcapOptions, TcpdumpStyleArguments) {
    ParsedOptions parsed = Parse({"-i", "00:0A:1B:2C:3D:4E", "-w", "out.pcap", "-c", "12", "-s",
                                  "96", "-G", "5", "-p", "tcp", "port", "80"});
    ASSERT_TRUE(parsed) << parsed.error;
    EXPECT_EQ(parsed.options.adapter, "00:0A:1B:2C:3D:4E");
    EXPECT_EQ(parsed.options.writeFile, "out.pcap");
    EXPECT_EQ(parsed.options.count, 12u);
    EXPECT_EQ(parsed.options.snapLength, 96u);
    EXPECT_EQ(parsed.options.seconds, 5u);
    EXPECT_FALSE(parsed.options.promiscuous);
    EXPECT_EQ(parsed.options.expression, "tcp port 80");

    // The adapter "x" need not exist: parsing checks only that the name is not empty.
    EXPECT_EQ(Parse({"-i", "x", "-s", "0"}).options.snapLength, 65535u) << "0 means all";
    // After `--` nothing is read as an option, so even a lone "-" becomes part of the expression.
    EXPECT_EQ(Parse({"-i", "x", "--", "-", "not", "arp"}).options.expression, "- not arp");
    EXPECT_TRUE(Parse({"-D"}));
    EXPECT_TRUE(Parse({"-d", "udp"})) << "listing a program needs no adapter";
    EXPECT_TRUE(Parse({"--help"}).options.help);
}

TEST(FxcapOptions, BadArgumentsAreNamed) {
    struct Case {
        std::vector<const char*> args;
        const char* message;
    };
    // Each message is a fragment to be found in the error, so the text around it may change
    // without breaking the test.
    const std::vector<Case> cases = {
        {{}, "no adapter given"},
        {{"-c", "5"}, "no adapter given"},
        {{"-i"}, "-i: 1 required ADAPTER missing"},
        {{"-i", ""}, "-i: must not be empty"},
        {{"-i", "x", "-c", "0"}, "-c: Value 0 not in range 1"},
        {{"-i", "x", "-c", "ten"}, "-c: Value ten not in range"},
        {{"-i", "x", "-s", "65536"}, "-s: Value 65536 not in range 0 to 65535"},
        {{"-i", "x", "-s", "-1"}, "-s: Value -1"},
        {{"-i", "x", "-G", "0"}, "-G: Value 0"},
        {{"-i", "x", "-w"}, "-w: 1 required FILE missing"},
        {{"-i", "x", "-q"}, "not expected: -q"},
        {{"-i", "x", "--program", "p.txt", "tcp"}, "either --program or an expression"},
        // Listing takes nothing else: a word with it was meant for something and is named.
        {{"-D", "extra"}, "-D lists the adapters and takes nothing else, not \"extra\""},
    };
    for (const Case& c : cases) {
        ParsedOptions parsed = Parse(c.args);
        EXPECT_FALSE(parsed) << c.message;
        EXPECT_NE(parsed.error.find(c.message), std::string::npos)
            << "got \"" << parsed.error << "\", want \"" << c.message << "\"";
    }
}

TEST(FxcapFilter, ExpressionsCompileForEthernetWithTheSnapLength) {
    std::vector<Instruction> program;
    std::string error;
    ASSERT_TRUE(CompileExpression("arp", 200, &program, &error)) << error;
    ASSERT_FALSE(program.empty());
    EXPECT_EQ(program.front().code, 0x28) << "ldh [12]: the Ethernet type";
    EXPECT_EQ(program.front().k, 12u);
    // Code 0x06 returns a constant, the number of bytes to keep. An accepted frame must therefore
    // return the 200 passed in. The loop searches the whole program because the order of the
    // accepting and rejecting returns is not what is tested.
    bool returnsSnap = false;
    for (const Instruction& in : program) {
        returnsSnap |= in.code == 0x06 && in.k == 200;
    }
    EXPECT_TRUE(returnsSnap);
    // A classic BPF instruction takes 8 bytes: 16 bits of code, two 8-bit jump offsets and a
    // 32-bit operand.
    EXPECT_EQ(ProgramBytes(program).size(), program.size() * 8);
    EXPECT_EQ(ProgramListing(program).substr(0, 5), "(000)");

    // The port number is missing, so libpcap's parser rejects the expression.
    EXPECT_FALSE(CompileExpression("tcp port", 65535, &program, &error));
    EXPECT_FALSE(error.empty());
}

TEST(FxcapFilter, RawProgramsInTcpdumpsNumericForm) {
    std::vector<Instruction> program;
    std::string error;
    // The first line gives the number of instructions; each further line holds code, jt, jf and k
    // in decimal. Here 40 is the 0x28 of the test above.
    ASSERT_TRUE(ParseRawProgram("2\n40 0 0 12\n6 0 0 65535\n", &program, &error)) << error;
    ASSERT_EQ(program.size(), 2u);
    EXPECT_EQ(program[1].code, 6);
    EXPECT_EQ(program[1].k, 65535u);
    // In order: no text, a count of zero, fewer instructions than counted, a missing field, a code
    // beyond 16 bits, more instructions than counted, and a jump offset beyond 8 bits.
    for (const char* bad : {"", "0", "2\n40 0 0 12\n", "1\n40 0 0\n", "1\n70000 0 0 0\n",
                            "1\n6 0 0 1\n6 0 0 1\n", "1\n6 256 0 1\n"}) {
        EXPECT_FALSE(ParseRawProgram(bad, &program, &error)) << bad;
    }
}

TEST(FxcapPcap, FilesReadBackWithLibpcap) {
    // The process id in the name keeps test runs at the same time from writing to one file.
    const std::string path =
        (std::filesystem::temp_directory_path() / ("fxcap-" + std::to_string(getpid()) + ".pcap"));
    std::string error;
    PcapWriter writer;
    ASSERT_TRUE(writer.Open(path, 96, &error)) << error;
    const std::vector<std::uint8_t> frame(60, 0xAB);
    // The base time falls on a whole second, and 70 units of 100 nanoseconds add 7 microseconds,
    // the tv_usec expected below. The lengths differ on purpose, 60 bytes captured of 1514 on the
    // wire, so that swapping them would be noticed.
    ASSERT_TRUE(writer.Write(UnixMicroseconds(133000000000000000ULL + 70), frame, 1514));
    // Closing before the file is read back matters, since records may still sit in the stream's
    // buffer.
    ASSERT_TRUE(writer.Close());

    char message[PCAP_ERRBUF_SIZE];
    pcap_t* file = pcap_open_offline(path.c_str(), message);
    ASSERT_NE(file, nullptr) << message;
    EXPECT_EQ(pcap_datalink(file), DLT_EN10MB);
    EXPECT_EQ(pcap_snapshot(file), 96);
    pcap_pkthdr* header = nullptr;
    const u_char* data = nullptr;
    ASSERT_EQ(pcap_next_ex(file, &header, &data), 1);
    EXPECT_EQ(header->caplen, 60u);
    EXPECT_EQ(header->len, 1514u);
    EXPECT_EQ(header->ts.tv_sec, (133000000000000000LL - 116444736000000000LL) / 10000000);
    EXPECT_EQ(header->ts.tv_usec, 7);
    EXPECT_EQ(data[59], 0xAB);
    // libpcap returns this value at the end of a file, which shows that exactly one record was
    // written.
    EXPECT_EQ(pcap_next_ex(file, &header, &data), PCAP_ERROR_BREAK);
    pcap_close(file);
    std::filesystem::remove(path);

    // Open fails at the file, after the dead handle has been made; the writer's destructor
    // releases that handle.
    PcapWriter nowhere;
    EXPECT_FALSE(nowhere.Open("/nonexistent-dir/x.pcap", 96, &error));
    EXPECT_NE(error.find("/nonexistent-dir/x.pcap"), std::string::npos);
}

TEST(FxcapSummary, OneLinePerFrame) {
    // An ARP request from 00:11:22:33:44:55 for 10.0.0.1, told by 10.0.0.2.
    std::vector<std::uint8_t> arp = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x11,
                                     0x22, 0x33, 0x44, 0x55, 0x08, 0x06, 0,    1,
                                     8,    0,    6,    4,    0,    1};
    // Sender first, then target, each as MAC and IPv4 address. The target's MAC is zero because it
    // is what the request asks for.
    arp.insert(arp.end(), {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 10, 0, 0, 2});
    arp.insert(arp.end(), {0, 0, 0, 0, 0, 0, 10, 0, 0, 1});
    // The frame holds 42 bytes but is said to be 60 on the wire, and the line must show the 60.
    // One million microseconds print as 00:00:01.000000.
    const std::string line = FrameSummary(1000000, arp, 60);
    EXPECT_EQ(line,
              "00:00:01.000000 00:11:22:33:44:55 > ff:ff:ff:ff:ff:ff, ethertype 0x0806, length 60: "
              "ARP who-has 10.0.0.1 tell 10.0.0.2");
    // Five bytes do not even fill the 14-byte Ethernet header.
    EXPECT_NE(FrameSummary(0, std::vector<std::uint8_t>(5), 5).find("truncated"),
              std::string::npos);
}

// The program itself: bad arguments and a bad expression end it with a message and exit code 2
// before it looks for the simulated computer.
struct ProgramRun {
    // No process exits with -1, so a run that could not start or was ended by a signal matches no
    // expected code.
    int exitCode = -1;
    std::string output;
};

// Runs the built program through the shell, with an environment in which no simulated computer can
// be found or started. Stderr is merged into stdout because popen reads only the latter, and the
// messages go to stderr.
ProgramRun RunFxcap(const std::string& arguments) {
    ProgramRun run;
    const std::string command =
        "SIMHOST_DIR=/nonexistent-fxcap-test SIMHOST_BIN=/bin/false " FXCAP_BIN " " + arguments +
        " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return run;
    }
    char buffer[512];
    // The output is read to its end before pclose, so the program is not cut off while it still
    // writes.
    while (std::fgets(buffer, sizeof(buffer), pipe) != nullptr) {
        run.output += buffer;
    }
    const int status = pclose(pipe);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

TEST(FxcapProgram, RefusesBadArgumentsWithAMessage) {
    struct Case {
        const char* arguments;
        int exitCode;
        const char* output;
    };
    // The shell splits the arguments, so the single quotes keep an expression together as one
    // word. Only -D gets as far as looking for the computer, and so ends with 1; -d prints its
    // program and ends with 0 without one.
    for (const Case& c :
         {Case{"--help", 0, "fxcap -i ADAPTER"}, Case{"--help", 0, "Exit codes: 0 done"},
          Case{"-c 0 -i x", 2, "fxcap: -c: Value 0 not in range 1 to"},
          Case{"-i x 'tcp port'", 2, "fxcap: invalid expression \"tcp port\""},
          Case{"-i x --program /nonexistent", 2, "cannot read the program file"},
          Case{"-d 'tcp port 80'", 0, "(000) ldh"}, Case{"-D", 1, "fxcap: cannot reach simhost"},
          Case{"--bogus", 2, "fxcap: The following argument was not expected: --bogus"}}) {
        const ProgramRun run = RunFxcap(c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.arguments << "\n" << run.output;
        EXPECT_NE(run.output.find(c.output), std::string::npos) << c.arguments << "\n"
                                                                << run.output;
    }
}

}  // namespace
}  // namespace fxcap
