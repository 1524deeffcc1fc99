// One simulated computer with Ferrox5 loaded and fake adapters, and a user-mode process that
// talks to the driver through the I/O manager's per-process calls, with its buffers and request
// records in its own I/O window, as the packet library does.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ddk/io_manager.h"
#include "ddk/io_window_memory.h"
#include "ddk/kernel.h"
#include "ddk/ndis_system.h"
#include "driver/ferrox5_interface.h"
#include "iowindow/io_window.h"
#include "iowindow/io_window_view.h"
#include "ndis_fake_miniport.h"
#include "testing/io_outcome.h"
#include "win32/clock.h"
#include "win32/ndis_oids.h"
#include "win32/packet_records.h"

namespace ferrox5_test {

inline const std::u16string kAdapterName = u"\\Device\\{AB10C0DE-0000-4000-8000-00000000A010}";
inline const std::string kAdapterAnsi = "\\Device\\{AB10C0DE-0000-4000-8000-00000000A010}";
inline const std::u16string kSecondName = u"\\Device\\{AB10C0DE-0000-4000-8000-00000000B020}";
inline const std::string kSecondAnsi = "\\Device\\{AB10C0DE-0000-4000-8000-00000000B020}";

using Completion = suite_testing::IoOutcome;

// A request record with its information buffer, in the process's window, and its completion.
struct Request {
    iowindow::IoBuffer record;
    iowindow::IoBuffer info;
    Completion done;
    NTSTATUS returned = 0;

    RequestRecord Record() const {
        RequestRecord copy;
        std::memcpy(&copy, record.Data(), sizeof(copy));
        return copy;
    }
    ULONG InfoUlong(std::size_t offset = 0) const {
        ULONG value;
        std::memcpy(&value, info.Data() + offset, sizeof(value));
        return value;
    }
};

// A queued read: its buffer (capture header, then room for the frame) and completion.
struct Read {
    iowindow::IoBuffer buffer;
    Completion done;
    NTSTATUS returned = 0;

    CaptureHeader Header() const {
        CaptureHeader header;
        std::memcpy(&header, buffer.Data(), sizeof(header));
        return header;
    }
    std::vector<BYTE> Frame() const {
        const CaptureHeader header = Header();
        const BYTE* start = buffer.Data() + CAPTURE_HEADER_SIZE;
        return {start, start + header.capturedLength};
    }
};

class UserProcess {
  public:
    UserProcess(IoManager& io) : io(io) {
        window = iowindow::IoWindow::Create(1 << 20);
        process =
            io.AttachProcess(std::make_shared<IoWindowMemory>(iowindow::IoWindowView(window)));
    }

    iowindow::IoBuffer Allocate(std::size_t bytes) { return window->Allocate(bytes); }

    PFILE_OBJECT Open() {
        PFILE_OBJECT file = nullptr;
        EXPECT_EQ(io.Open(*process, FERROX5_DOS_NAME, &file), STATUS_SUCCESS);
        return file;
    }
    NTSTATUS Close(PFILE_OBJECT file) { return io.Close(*process, file); }
    NTSTATUS Cancel(PFILE_OBJECT file) { return io.Cancel(*process, file); }

    // A control request whose input is an adapter name (with its NUL unless told otherwise);
    // waits for the completion and returns its status.
    NTSTATUS NameControl(PFILE_OBJECT file, ULONG code, const std::string& name,
                         bool withNul = true) {
        const ULONG length = static_cast<ULONG>(name.size() + (withNul ? 1 : 0));
        iowindow::IoBuffer input = Allocate(length);
        std::memcpy(input.Data(), name.data(), name.size());
        Completion done;
        io.DeviceControl(*process, file, code, input.UserAddress(), length, 0, 0, done.Callback());
        EXPECT_TRUE(done.Wait());
        return done.status;
    }
    NTSTATUS Bind(PFILE_OBJECT file, const std::string& name) {
        return NameControl(file, IOCTL_BIND_ADAPTER, name);
    }
    NTSTATUS OpenInstance(PFILE_OBJECT file, const std::string& name) {
        return NameControl(file, IOCTL_OPEN_INSTANCE, name);
    }
    // A handle bound to the adapter with an instance of its own, as the library opens one.
    PFILE_OBJECT OpenAdapter(const std::string& name = kAdapterAnsi) {
        PFILE_OBJECT file = Open();
        EXPECT_EQ(Bind(file, name), STATUS_SUCCESS);
        EXPECT_EQ(OpenInstance(file, name), STATUS_SUCCESS);
        return file;
    }

    // Sends a request record (IOCTL_NDIS_REQUEST or IOCTL_DRIVER_REQUEST) with an information
    // buffer of `infoLength` bytes (0: none) holding `data`; does not wait.
    std::unique_ptr<Request> Send(PFILE_OBJECT file, ULONG code, ULONG type, NDIS_OID oid,
                                  ULONG infoLength, const std::vector<BYTE>& data = {},
                                  ULONG recordLength = sizeof(RequestRecord)) {
        auto request = std::make_unique<Request>();
        request->record = Allocate(sizeof(RequestRecord));
        RequestRecord record{};
        record.status = 0x12345678;
        record.requestType = type;
        record.oid = oid;
        if (infoLength > 0) {
            request->info = Allocate(infoLength);
            if (!data.empty()) {
                std::memcpy(request->info.Data(), data.data(),
                            std::min<std::size_t>(data.size(), infoLength));
            }
            record.informationBuffer = request->info.UserAddress();
            record.informationBufferLength = infoLength;
        }
        std::memcpy(request->record.Data(), &record, sizeof(record));
        request->returned =
            io.DeviceControl(*process, file, code, request->record.UserAddress(), recordLength,
                             request->record.UserAddress(), recordLength, request->done.Callback());
        return request;
    }
    // The same, waited for.
    std::unique_ptr<Request> Call(PFILE_OBJECT file, ULONG code, ULONG type, NDIS_OID oid,
                                  ULONG infoLength, const std::vector<BYTE>& data = {}) {
        auto request = Send(file, code, type, oid, infoLength, data);
        EXPECT_TRUE(request->done.Wait());
        return request;
    }
    std::unique_ptr<Request> DriverQuery(PFILE_OBJECT file, NDIS_OID oid, ULONG infoLength) {
        return Call(file, IOCTL_DRIVER_REQUEST, NdisRequestQueryInformation, oid, infoLength);
    }
    std::unique_ptr<Request> SetFilter(PFILE_OBJECT file, ULONG filter) {
        std::vector<BYTE> bytes(4);
        std::memcpy(bytes.data(), &filter, 4);
        return Call(file, IOCTL_NDIS_REQUEST, NdisRequestSetInformation,
                    OID_GEN_CURRENT_PACKET_FILTER, 4, bytes);
    }

    // Queues a read with `capacity` bytes of room behind the header (the buffer is that long
    // unless told otherwise), through IRP_MJ_READ or IOCTL_READ_FRAME.
    std::unique_ptr<Read> QueueRead(PFILE_OBJECT file, ULONG capacity, bool asControl = false,
                                    ULONG bufferLength = 0) {
        auto read = std::make_unique<Read>();
        const ULONG length = bufferLength != 0 ? bufferLength : CAPTURE_HEADER_SIZE + capacity;
        read->buffer = Allocate(length);
        if (length >= CAPTURE_HEADER_SIZE) {
            std::memcpy(read->buffer.Data() + offsetof(CaptureHeader, capacity), &capacity, 4);
        }
        const ULONG address = read->buffer.UserAddress();
        read->returned = asControl
                             ? io.DeviceControl(*process, file, IOCTL_READ_FRAME, 0, 0, address,
                                                length, read->done.Callback())
                             : io.Read(*process, file, address, length, read->done.Callback());
        return read;
    }

    NTSTATUS SetProgram(PFILE_OBJECT file, const std::vector<BYTE>& program) {
        iowindow::IoBuffer input = Allocate(program.size());
        if (!program.empty()) {
            std::memcpy(input.Data(), program.data(), program.size());
        }
        Completion done;
        io.DeviceControl(*process, file, IOCTL_SET_FILTER_PROGRAM, input.UserAddress(),
                         static_cast<ULONG>(program.size()), 0, 0, done.Callback());
        EXPECT_TRUE(done.Wait());
        return done.status;
    }

    IoManager& io;
    std::shared_ptr<iowindow::IoWindow> window;
    std::shared_ptr<IoProcess> process;
};

class Ferrox5Test : public ::testing::Test {
  protected:
    std::shared_ptr<FakeMiniport> AddAdapter(const std::u16string& name = kAdapterName) {
        auto adapter = std::make_shared<FakeMiniport>(name);
        EXPECT_NE(ndis.AddMiniport(adapter), nullptr);
        return adapter;
    }
    NTSTATUS Load() {
        return kernel.Io().LoadDriver(FERROX5_SERVICE_NAME, Ferrox5DriverEntry, &driver);
    }

    // An Ethernet frame: destination, source, type, then `dataSize` bytes counting up.
    static std::vector<BYTE> Frame(std::size_t dataSize, BYTE first = 0) {
        std::vector<BYTE> frame = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00,
                                   0x11, 0x22, 0x33, 0x44, 0x55, 0x08, 0x00};
        for (std::size_t i = 0; i < dataSize; ++i) {
            frame.push_back(static_cast<BYTE>(first + i));
        }
        return frame;
    }

    win32::ManualClockScope clock;
    Kernel kernel;
    KernelScope scope{kernel};
    NdisSystem& ndis = NdisSystem::Of(kernel);
    PDRIVER_OBJECT driver = nullptr;
    UserProcess user{kernel.Io()};
};

}  // namespace ferrox5_test
