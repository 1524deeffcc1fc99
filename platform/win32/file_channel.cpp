#include "win32/file_channel.h"

#include <atomic>
#include <mutex>
#include <utility>

namespace win32 {

namespace {

std::atomic<DeviceChannelFactory> factory{nullptr};

std::mutex& ScopeMutex() {
    static std::mutex mutex;
    return mutex;
}

// The innermost scope's channel. Process-wide, not per thread: a test's threads (and the
// threads its objects start) all talk to the computer the test set up.
std::shared_ptr<DeviceChannel>& ScopedChannel() {
    static auto* const channel = new std::shared_ptr<DeviceChannel>;
    return *channel;
}

}  // namespace

void SetDeviceChannelFactory(DeviceChannelFactory made) {
    factory.store(made);
}

std::shared_ptr<DeviceChannel> CurrentDeviceChannel(std::string* why) {
    {
        std::lock_guard lock(ScopeMutex());
        if (ScopedChannel()) {
            return ScopedChannel();
        }
    }
    DeviceChannelFactory make = factory.load();
    if (make == nullptr) {
        if (why != nullptr) {
            *why = "this program has no way to reach the simulated computer";
        }
        return nullptr;
    }
    return make(why);
}

DeviceChannelScope::DeviceChannelScope(std::shared_ptr<DeviceChannel> channel) {
    std::lock_guard lock(ScopeMutex());
    previous = std::exchange(ScopedChannel(), std::move(channel));
}

DeviceChannelScope::~DeviceChannelScope() {
    std::lock_guard lock(ScopeMutex());
    ScopedChannel() = std::move(previous);
}

}  // namespace win32
