// How the file and device calls reach the kernel side: a DeviceChannel. In a program it is the
// process's connection to simhost (platform/simclient installs the factory that makes it on
// first use, starting simhost if none answers); in tests it is whatever the test installs, the
// in-process transport included. This layer only knows the interface, so platform/win32 does
// not depend on the transport.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "win32/types.h"

namespace win32 {

// How a request ended: its NTSTATUS and the byte count (IoStatus.Information).
using DeviceCompletion = std::function<void(NTSTATUS status, ULONG information)>;

// One device control of a batch (DeviceChannel::DeviceControls): the buffers as DeviceControl
// takes them, and, once the batch returns, what the dispatch routine returned.
struct DeviceControlCall {
    ULONG code = 0;
    const void* in = nullptr;
    ULONG inLength = 0;
    void* out = nullptr;
    ULONG outLength = 0;
    DeviceCompletion completion;
    NTSTATUS returned = 0;
};

class DeviceChannel {
  public:
    virtual ~DeviceChannel() = default;

    // Opens "\\.\Name" or a stream device ("UIO1:"); the channel's file number in `file`.
    virtual NTSTATUS Open(std::u16string_view name, std::uint32_t* file) = 0;
    // The buffers are the caller's memory: the channel makes them reachable by the kernel side
    // (in the process's I/O window) and copies output back before it calls `completion`. Each
    // request calls `completion` exactly once, possibly before the call returns; the return
    // value is what the dispatch routine returned (STATUS_PENDING: the request is running).
    virtual NTSTATUS DeviceControl(std::uint32_t file, ULONG code, const void* in, ULONG inLength,
                                   void* out, ULONG outLength, DeviceCompletion completion) = 0;
    // Device controls on one file that the caller would otherwise send one after the other,
    // each waiting for its answer: a channel may hand them to the kernel side together, in this
    // order, so both sides wake once for the lot instead of once per request. Each call ends as
    // DeviceControl's would; this one sends them one by one.
    virtual void DeviceControls(std::uint32_t file, std::span<DeviceControlCall> calls) {
        for (DeviceControlCall& call : calls) {
            call.returned = DeviceControl(file, call.code, call.in, call.inLength, call.out,
                                          call.outLength, std::move(call.completion));
        }
    }
    virtual NTSTATUS Read(std::uint32_t file, void* buffer, ULONG length,
                          DeviceCompletion completion) = 0;
    // A read whose caller waits for its end through `completion` only (an overlapped read): a
    // channel may queue it without waiting for the dispatch routine's answer and return
    // STATUS_PENDING, the end, even one at once (a refusal included), coming to `completion`.
    // This one waits for the answer, as Read.
    virtual NTSTATUS ReadQueued(std::uint32_t file, void* buffer, ULONG length,
                                DeviceCompletion completion) {
        return Read(file, buffer, length, std::move(completion));
    }
    virtual NTSTATUS Write(std::uint32_t file, const void* buffer, ULONG length,
                           DeviceCompletion completion) = 0;
    virtual NTSTATUS Cancel(std::uint32_t file) = 0;
    // Fire-and-forget: the kernel side closes the file after everything sent before it.
    virtual void Close(std::uint32_t file) = 0;
};

// Makes the process's channel, or returns null with a message saying why there is none.
using DeviceChannelFactory = std::shared_ptr<DeviceChannel> (*)(std::string* why);

// Installed once by the layer that can reach simhost (platform/simclient).
void SetDeviceChannelFactory(DeviceChannelFactory factory);

// The channel new files open on: the innermost DeviceChannelScope's, else the factory's (made
// on each call; the factory keeps its own connection). Null with `why` set when there is none.
std::shared_ptr<DeviceChannel> CurrentDeviceChannel(std::string* why);

// Makes `channel` the one new files open on, for the scope's life (tests). Scopes nest.
class DeviceChannelScope {
  public:
    explicit DeviceChannelScope(std::shared_ptr<DeviceChannel> channel);
    ~DeviceChannelScope();
    DeviceChannelScope(const DeviceChannelScope&) = delete;
    DeviceChannelScope& operator=(const DeviceChannelScope&) = delete;

  private:
    std::shared_ptr<DeviceChannel> previous;
};

}  // namespace win32
