// How the file and device calls reach the kernel side: a DeviceChannel. In a program it is the
// process's connection to simhost (platform/simclient installs the factory that makes it on
// first use, starting simhost if none answers); in tests it is whatever the test installs, the
// in-process transport included. This layer only knows the interface, so platform/win32 does
// not depend on the transport.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "win32/types.h"

namespace win32 {

// How a request ended: its NTSTATUS and the byte count (IoStatus.Information).
using DeviceCompletion = std::function<void(NTSTATUS status, ULONG information)>;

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
    virtual NTSTATUS Read(std::uint32_t file, void* buffer, ULONG length,
                          DeviceCompletion completion) = 0;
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
