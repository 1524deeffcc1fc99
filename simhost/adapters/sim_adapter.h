// One simulated adapter: the behaviour of the maker's adapters (and of a foreign wireless and a
// wired adapter) as their miniport drivers show it through OIDs. A deterministic model with no
// thread of its own: every call is given the present time on the simulated clock and the model
// catches up to it (association attempts that fell due, traffic of the elapsed time, a scan
// that completed), so tests drive it as plain logic and the glue that makes it a miniport only
// has to call it when NextEventTime() comes or the radio world changes.
//
// Thread-safe: the glue's adapter thread and the requests of several processes may call at
// once. The model calls into the RadioWorld with its own lock held, never the other way round.
#pragma once

#include <array>
#include <deque>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

#include "adapters/adapter_config.h"
#include "adapters/adapter_model.h"
#include "adapters/bssid_list_answer.h"
#include "adapters/traffic.h"
#include "adapters/zone_channels.h"
#include "win32/types.h"
#include "world/radio_world.h"

// Changes the glue turns into NDIS status indications.
enum class MediaEvent { Connect, Disconnect };

// Timing of the radio, as the drivers of the time had it.
inline constexpr SimTime AssociationDelay = std::chrono::milliseconds(400);
inline constexpr SimTime AssociationRetryInterval = std::chrono::seconds(2);
inline constexpr SimTime ScanDuration = std::chrono::milliseconds(1500);
// Networks heard weaker than this are neither listed nor joined, and an association ends when
// its network falls below it.
inline constexpr LONG SensitivityDbm = -90;
// How strongly the adapters hear the cells and access points of other simulated adapters.
inline constexpr LONG AdapterCellRssiDbm = -45;

// What the control interface shows of an adapter.
struct AdapterStatus {
    bool started = false;
    bool radioOn = false;            // neither switched off nor forced off by the hardware switch
    bool hardwareSwitch = false;     // the radio has a switch software cannot move
    bool hardwareSwitchOff = false;  // and it stands at off
    bool idle = false;               // disassociated on request, waiting for an SSID
    bool associated = false;
    bool accessPoint = false;
    bool beaconing = false;  // its access point or ad hoc cell is in the air
    bool mediaConnected = false;
    bool wrongKey = false;  // associated, but every data frame fails
    std::vector<BYTE> desiredSsid;
    std::vector<BYTE> ssid;  // of the network it is associated with or beacons
    MacAddress bssid{};
    ULONG channelPosition = 0;
    ULONG infrastructureMode = 1;
    LONG rssiDbm = 0;
    ULONG linkSpeed = 0;  // units of 100 bit/s
    ULONG zone = 0;
    ULONG packetFilter = 0;
};

class SimAdapter {
  public:
    SimAdapter(RadioWorld& world, AdapterConfig config);
    ~SimAdapter();
    SimAdapter(const SimAdapter&) = delete;
    SimAdapter& operator=(const SimAdapter&) = delete;

    const AdapterConfig& Config() const { return config_; }

    // Power-on: the driver's defaults, then the stored parameters it read. Also a restart.
    void Start(SimTime now, const StoredParameters& stored);
    // Removal or disable: the adapter leaves the air; requests fail until the next Start.
    void Stop();

    // As a miniport answers: the status, bytes written or read, and BytesNeeded when the buffer
    // is too short. Never touches a byte outside [buffer, buffer + length).
    NDIS_STATUS Query(SimTime now, NDIS_OID oid, void* buffer, ULONG length, ULONG& written,
                      ULONG& needed);
    NDIS_STATUS Set(SimTime now, NDIS_OID oid, const void* buffer, ULONG length, ULONG& read,
                    ULONG& needed);

    // Catches up to `now`; the media changes it produced wait in TakeMediaEvents().
    void Advance(SimTime now);
    std::vector<MediaEvent> TakeMediaEvents();
    // When the adapter will change by itself next (an association attempt, the next slot of
    // generated frames), so the glue's thread knows when to call Advance.
    std::optional<SimTime> NextEventTime() const;

    AdapterStatus Status(SimTime now);
    // OID_GEN_LINK_SPEED's answer (units of 100 bit/s): the rate frames go at now.
    ULONG CurrentLinkSpeed(SimTime now);
    // Moves the switch on the case; false when the adapter has none.
    bool SetHardwareRadioOff(SimTime now, bool off);

    // A frame a protocol sent: counted, and NDIS_STATUS_SUCCESS when it went out.
    NDIS_STATUS SendFrame(SimTime now, std::span<const BYTE> frame);
    // Received frames: generated only while enabled, kept up to a bound (oldest dropped).
    void EnableFrameSource(bool enabled);
    std::vector<std::vector<BYTE>> TakeReceivedFrames(SimTime now);

  private:
    // What the driver holds of the user's wishes.
    struct Settings {
        std::vector<BYTE> desiredSsid;  // empty: any network
        ULONG infrastructureMode = 1;
        bool accessPoint = false;
        ULONG authMode = 0;
        ULONG wepStatus = 1;                    // disabled
        std::array<std::vector<BYTE>, 4> keys;  // empty: no key at that index
        ULONG transmitKey = 0;
        ULONG channel = 0;  // 0: the driver's choice
        ULONG beaconPeriod = 100;
        ULONG atimWindow = 0;
        ULONG rateIndex = 0;
        ULONG networkType = 4;
        ULONG powerMode = 0;
        ULONG fragmentationThreshold = 2312;
        ULONG rtsThreshold = 2312;
        ULONG zone = 0;
        ChannelAvailability channels{};
        bool softwareRadioOff = false;
        bool hardwareSwitchOff = false;
        bool idle = false;
        ULONG packetFilter = 0;
        ULONG currentLookahead = 0;
        std::vector<BYTE> multicastList;
    };

    // The network the adapter is associated with: one of the air, or the ad hoc cell it
    // started itself.
    struct Link {
        NetworkConfig network;
        bool ownCell = false;
        bool wrongKey = false;
    };

    class QueryAnswer;
    class SetInput;

    // With lock_ held.
    void ResetLocked();
    void ApplyStoredParameters(const StoredParameters& stored);
    void AdvanceLocked(SimTime now);
    void TryAssociate(SimTime at, SimTime now);
    bool StartOwnCell(SimTime at);
    void CheckLink(SimTime now);
    void UpdateBeacon();
    void UpdateMedia();
    void Disconnect();
    void ScheduleAttempt(SimTime at);
    void AccountTraffic(SimTime until);
    void CompleteScan(SimTime now);
    bool CanOperate() const;
    bool ChannelUsable(ULONG position) const;
    ULONG CellChannel() const;
    NetworkConfig OwnNetwork(NetworkKind kind, const MacAddress& bssid) const;
    std::vector<HeardNetwork> UsableNetworks(SimTime now) const;
    // The rates of the link or cell that this adapter can use, in units of 500 kbit/s, slowest
    // first: the network offers them and the model and its network type setting allow them.
    std::vector<BYTE> UsableRates(const NetworkConfig& network) const;
    ULONG NetworkTypeInUse(const NetworkConfig& network) const;
    ULONG LinkSpeed(SimTime now) const;
    LONG LinkRssi(SimTime now) const;
    ULONG CurrentChannel() const;
    ULONG RadioOffAnswer() const;
    ULONG WepStatusAnswer() const;

    NDIS_STATUS QueryLocked(SimTime now, NDIS_OID oid, QueryAnswer& answer);
    NDIS_STATUS QueryGeneral(SimTime now, NDIS_OID oid, QueryAnswer& answer);
    NDIS_STATUS QueryCounter(NDIS_OID oid, QueryAnswer& answer);
    NDIS_STATUS QueryWireless(SimTime now, NDIS_OID oid, QueryAnswer& answer);
    NDIS_STATUS QueryPrivate(SimTime now, NDIS_OID oid, QueryAnswer& answer);
    NDIS_STATUS SetLocked(SimTime now, NDIS_OID oid, SetInput& input);
    NDIS_STATUS SetGeneral(NDIS_OID oid, SetInput& input);
    NDIS_STATUS SetWireless(SimTime now, NDIS_OID oid, SetInput& input);
    NDIS_STATUS SetPrivate(SimTime now, NDIS_OID oid, SetInput& input);
    NDIS_STATUS SetSsid(SimTime now, SetInput& input);
    NDIS_STATUS SetConfiguration(SetInput& input);
    NDIS_STATUS AddWep(SetInput& input);
    NDIS_STATUS ClearStatistics(SetInput& input);

    RadioWorld& world_;
    const AdapterConfig config_;
    const ModelTraits traits_;
    const OwnerId owner_;
    const ULONG64 seed_;

    mutable std::mutex lock_;
    bool started_ = false;
    SimTime lastNow_{};
    Settings settings_;
    std::optional<Link> link_;
    std::optional<SimTime> attemptAt_;
    std::optional<SimTime> scanReadyAt_;
    std::vector<ListedNetwork> scanList_;
    std::optional<NetworkConfig> beacon_;  // the access point this adapter runs, in the air
    bool mediaConnected_ = false;
    std::vector<MediaEvent> events_;
    TrafficCounters counters_;
    ULONG64 accountedSlot_ = 0;  // traffic is counted up to the start of this slot
    bool frameSourceOn_ = false;
    std::deque<std::vector<BYTE>> frames_;
};
