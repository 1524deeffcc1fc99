// A small adapter for the NDIS tests: answers OIDs from a table, records sent frames and
// indicates frames, each answer at once, pended (completed soon from its own thread), or held
// (completed when the test releases it, or never).
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "ddk/miniport.h"
#include "ddk/ndis.h"

enum class Answer { Immediate, Pend, Hold };

// Every fake adapter's own address: directed frames are those sent to it.
inline constexpr std::array<UCHAR, 6> kFakeStationAddress = {0x02, 0x00, 0x5E, 0x10, 0x00, 0x01};

class FakeMiniport : public Miniport {
  public:
    explicit FakeMiniport(std::u16string name, NDIS_MEDIUM medium = NdisMedium802_3);
    ~FakeMiniport() override;

    void Initialize(std::shared_ptr<MiniportPort> given) override;

    std::u16string DeviceName() const override { return name; }
    NDIS_MEDIUM Medium() const override { return medium; }
    std::array<UCHAR, 6> StationAddress() const override { return kFakeStationAddress; }
    NDIS_STATUS Open(MiniportOpen open) override;
    NDIS_STATUS Close(MiniportOpen open) override;
    NDIS_STATUS Request(MiniportOpen open, PNDIS_REQUEST request) override;
    NDIS_STATUS Send(MiniportOpen open, PNDIS_PACKET packet) override;
    NDIS_STATUS TransferData(MiniportOpen open, NDIS_HANDLE receiveContext, UINT byteOffset,
                             UINT bytesToTransfer, PNDIS_PACKET packet,
                             PUINT bytesTransferred) override;
    void Halt() override;
    void SetPower(NET_DEVICE_POWER_STATE state) override { power = state; }

    // How each kind of call is answered.
    Answer openAnswer = Answer::Immediate;
    Answer closeAnswer = Answer::Immediate;
    Answer requestAnswer = Answer::Immediate;
    Answer sendAnswer = Answer::Immediate;
    Answer transferAnswer = Answer::Immediate;
    UINT lookaheadSize = 1500;
    std::map<NDIS_OID, std::vector<BYTE>> oidValues;

    // Indicates a frame (14-byte header first) from the adapter's thread and waits until the
    // indication has returned.
    void Receive(const std::vector<BYTE>& frame);
    void Status(NDIS_STATUS status);
    // Completes every held answer from the adapter's thread, and waits for that.
    void ReleaseHeld();
    std::size_t HeldCount();
    // Waits until the adapter's thread has done everything queued so far.
    void Drain();

    std::vector<std::vector<BYTE>> SentFrames();
    std::vector<NDIS_OID> SetOids();
    std::thread::id AdapterThread() const { return worker.get_id(); }
    std::shared_ptr<MiniportPort> Port();
    std::atomic<bool> halted{false};
    std::atomic<NET_DEVICE_POWER_STATE> power{NetDeviceStateD0};

  private:
    NDIS_STATUS Answered(Answer answer, NDIS_STATUS status, std::function<void()> complete);
    void Post(std::function<void()> work);
    NDIS_STATUS Handle(PNDIS_REQUEST request);
    void Run();

    const std::u16string name;
    const NDIS_MEDIUM medium;
    std::shared_ptr<MiniportPort> port;
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable idle;
    std::deque<std::function<void()>> queue;
    bool working = false;
    bool stopping = false;
    std::vector<std::function<void()>> held;
    std::vector<std::vector<BYTE>> sent;
    std::vector<NDIS_OID> setOids;
    // Frames stay alive for the test, since a pended transfer copies from them later.
    std::deque<std::vector<BYTE>> frames;
    std::thread worker;
};
