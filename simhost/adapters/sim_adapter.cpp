/*
 * Models one network adapter in simulated time, from power-on through association, beaconing,
 * scanning and traffic to the answers reported. Public calls take lock_ and work on settings_,
 * link_ and beacon_; most first run AdvanceLocked, which replays what fell due since lastNow_. In
 * there, attempts may set link_, elapsed slots are counted, CheckLink and UpdateBeacon bring the
 * link and the published network in line with the settings, and UpdateMedia turns the outcome into
 * events. Start must come first, because AdvanceLocked does nothing until started_ is set.
 */
#include "adapters/sim_adapter.h"

#include <algorithm>
#include <utility>

#include "adapters/association.h"
#include "channel_table.h"
#include "win32/ntstatus.h"
#include "world/signal_drift.h"

namespace {

constexpr ULONG ModeAdHoc = 0;
constexpr ULONG NetworkTypeDs = 1;
constexpr ULONG NetworkTypeOfdm5 = 2;
constexpr ULONG NetworkTypeOfdm24 = 3;
constexpr ULONG NetworkTypeAutomode = 4;
constexpr ULONG WepEnabled = 0;
constexpr ULONG PreferredChannel = 6;
// Bound on frames_: AccountTraffic drops the oldest frame before it adds one to a full queue.
constexpr size_t MaxQueuedFrames = 1024;
// A wired link has no radio; its traffic is that of a clean signal.
constexpr LONG WiredRssiDbm = -30;

// 1, 2, 5.5 and 11 Mbit/s: what a DS (802.11b) radio can send and receive.
bool IsDsRate(BYTE rate) {
    // Rates count in units of 500 kbit/s, so 11 is 5.5 Mbit/s and 22 is 11 Mbit/s. The basic-rate
    // bit must already be stripped, or nothing matches.
    return rate == 2 || rate == 4 || rate == 11 || rate == 22;
}

// A configured seed of 0 means "derive one": the MAC bytes are shifted together, first byte
// highest, and mixed. The same adapter thus gets the same traffic on each run.
ULONG64 SeedOf(const AdapterConfig& config) {
    if (config.trafficSeed != 0) {
        return config.trafficSeed;
    }
    ULONG64 seed = 0;
    for (BYTE b : config.mac) {
        seed = (seed << 8) | b;
    }
    return MixBits(seed);
}

// Rounds down to the slot that contains t. AccountTraffic uses the result as an exclusive end, so
// a time in the middle of slot 7 counts slots up to 6 and leaves 7 for later.
ULONG64 SlotOf(SimTime t) {
    return static_cast<ULONG64>(t / TrafficSlot);
}

// An exact, case-sensitive match: "any" in lower case remains an ordinary SSID.
bool IsAnySsidText(const std::vector<BYTE>& ssid) {
    return ssid.size() == 3 && ssid[0] == 'A' && ssid[1] == 'N' && ssid[2] == 'Y';
}

}  // namespace

// Members are initialised in the order the class declares them, so config_ has to stay ahead of
// traits_ and seed_, which are computed from it. ResetLocked may run without the lock here because
// no other thread can know the object yet.
SimAdapter::SimAdapter(RadioWorld& world, AdapterConfig config)
    : world_(world),
      config_(std::move(config)),
      traits_(TraitsOf(config_.model)),
      owner_(world.NewOwner()),
      seed_(SeedOf(config_)) {
    ResetLocked();
}

// Takes this adapter's network out of the air. world_ is a reference, so the RadioWorld has to
// outlive the adapter.
SimAdapter::~SimAdapter() {
    world_.Withdraw(owner_);
}

void SimAdapter::Start(SimTime now, const StoredParameters& stored) {
    std::lock_guard guard(lock_);
    ResetLocked();
    started_ = true;
    lastNow_ = now;
    // Counting begins at the slot of power-on; otherwise a wired adapter, which carries traffic
    // from the start, would be credited with the time before it.
    accountedSlot_ = SlotOf(now);
    ApplyStoredParameters(stored);
    if (traits_.wireless) {
        // Drivers scan once as they come up, so the list has something to show.
        scanReadyAt_ = now + ScanDuration;
    }
    // Catching up at once gives a wired adapter its Connect event and arms the first association
    // attempt of a wireless one, 400 ms from now.
    AdvanceLocked(now);
}

void SimAdapter::Stop() {
    std::lock_guard guard(lock_);
    ResetLocked();
}

// Returns to driver defaults and leaves the air. lastNow_ and accountedSlot_ are left to Start,
// and frameSourceOn_ keeps its value across a restart.
void SimAdapter::ResetLocked() {
    world_.Withdraw(owner_);
    started_ = false;
    settings_ = Settings{};
    settings_.rateIndex = traits_.rateIndexAuto;
    settings_.networkType = traits_.ofdm24 ? NetworkTypeAutomode : NetworkTypeDs;
    settings_.zone = config_.zone;
    // ChannelUsable reads this table together with networkType, so both must be set before
    // ApplyStoredParameters checks a stored channel.
    settings_.channels = AvailableChannels(config_.zone, traits_);
    settings_.hardwareSwitchOff = config_.hardwareRadioSwitch && config_.hardwareRadioOff;
    settings_.currentLookahead = config_.lookAheadSize;
    link_.reset();
    attemptAt_.reset();
    scanReadyAt_.reset();
    scanList_.clear();
    beacon_.reset();
    // Cleared together with events_, so the first connection after a restart is reported as a new
    // Connect.
    mediaConnected_ = false;
    events_.clear();
    counters_ = {};
    frames_.clear();
}

// Each value is checked on its own; one that is missing or out of range leaves the default from
// ResetLocked in place.
void SimAdapter::ApplyStoredParameters(const StoredParameters& stored) {
    if (!traits_.makerPrivateOids) {
        return;  // another maker's driver knows nothing of these values
    }
    if (stored.desiredSsid && stored.desiredSsid->size() <= MaxSsidLength &&
        !IsAnySsidText(*stored.desiredSsid)) {
        // "ANY" is how the utility stores "any network"; longer texts cannot be an SSID, and
        // the driver falls back to any network rather than guess at a part of them.
        settings_.desiredSsid = *stored.desiredSsid;
    }
    if (stored.channel && ChannelUsable(*stored.channel)) {
        settings_.channel = *stored.channel;
    }
    // The automatic index is the highest one accepted.
    if (stored.connectionRate && *stored.connectionRate <= traits_.rateIndexAuto) {
        settings_.rateIndex = *stored.connectionRate;
    }
    if (stored.radioControl && *stored.radioControl <= 1) {
        bool off = *stored.radioControl == 1;
        if (traits_.radioSwitchItem == 0) {
            settings_.idle = off;  // the 802.11b-only adapter is off by being disassociated
        } else {
            settings_.softwareRadioOff = off;
        }
    }
}

void SimAdapter::Advance(SimTime now) {
    std::lock_guard guard(lock_);
    AdvanceLocked(now);
}

// Order matters here. Traffic is counted before the link changes, so elapsed slots are charged to
// the link that was up at the time, and UpdateMedia comes last so that it sees the final state of
// link_ and beacon_.
void SimAdapter::AdvanceLocked(SimTime now) {
    if (!started_) {
        return;
    }
    // Callers on several threads may read the clock in a different order than they get here.
    now = std::max(now, lastNow_);
    // The attempt is cleared before it runs because TryAssociate may set the next one. That one
    // lies after now, which ends the loop.
    while (attemptAt_ && *attemptAt_ <= now) {
        SimTime at = *attemptAt_;
        attemptAt_.reset();
        AccountTraffic(at);
        TryAssociate(at, now);
    }
    AccountTraffic(now);
    CheckLink(now);
    UpdateBeacon();
    if (scanReadyAt_ && *scanReadyAt_ <= now) {
        // The scan hears the air as of the moment it fell due, even when this call comes much
        // later.
        CompleteScan(*scanReadyAt_);
    }
    UpdateMedia();
    lastNow_ = now;
}

bool SimAdapter::CanOperate() const {
    return started_ && traits_.wireless && !settings_.softwareRadioOff &&
           !settings_.hardwareSwitchOff && !settings_.idle;
}

// Positions count from 1, and 0 stands for "driver's choice", which is not usable as such. The
// range test must come first, since position - 1 would wrap around for 0.
bool SimAdapter::ChannelUsable(ULONG position) const {
    if (position < 1 || position > ChannelCount || settings_.channels[position - 1] == 0) {
        return false;
    }
    bool fiveGigahertz = IsFiveGigahertzPosition(position);
    switch (settings_.networkType) {
        case NetworkTypeAutomode:
            return true;
        case NetworkTypeOfdm5:
            return fiveGigahertz;
        default:
            return !fiveGigahertz;  // 802.11b and 802.11g live on 2.4 GHz
    }
}

// Tries the user's channel, then channel 6, then the lowest usable position. With the network type
// set to 5 GHz, 6 fails and the first usable 5 GHz position is taken. 0 means no channel is
// usable, and callers must then not publish.
ULONG SimAdapter::CellChannel() const {
    if (ChannelUsable(settings_.channel)) {
        return settings_.channel;
    }
    if (ChannelUsable(PreferredChannel)) {
        return PreferredChannel;
    }
    for (ULONG position = 1; position <= ChannelCount; ++position) {
        if (ChannelUsable(position)) {
            return position;
        }
    }
    return 0;
}

std::vector<HeardNetwork> SimAdapter::UsableNetworks(SimTime now) const {
    std::vector<HeardNetwork> usable;
    if (!CanOperate()) {
        return usable;
    }
    for (HeardNetwork& heard : world_.HeardBy(owner_, now)) {
        // Tests the network's own level, the same field CheckLink tests, so joining and keeping a
        // network follow one measure.
        if (heard.network.rssiDbm >= SensitivityDbm &&
            ChannelUsable(heard.network.channelPosition)) {
            usable.push_back(std::move(heard));
        }
    }
    return usable;
}

void SimAdapter::ScheduleAttempt(SimTime at) {
    // Only ever moves the attempt earlier; a later request leaves a pending one alone.
    if (!attemptAt_ || at < *attemptAt_) {
        attemptAt_ = at;
    }
}

// Listens to the air as of `at`; `now` serves only to place the next retry. When it returns early
// it schedules nothing, and CheckLink arms a new attempt once the adapter can operate again.
void SimAdapter::TryAssociate(SimTime at, SimTime now) {
    if (!CanOperate() || settings_.accessPoint || link_) {
        return;
    }
    // transmitKey indexes an array of four keys, so it must stay below 4 wherever it is set.
    JoinSettings join{settings_.infrastructureMode, settings_.authMode, settings_.wepStatus,
                      settings_.keys[settings_.transmitKey]};
    const HeardNetwork* best = nullptr;
    JoinResult bestResult = JoinResult::Refused;
    std::vector<HeardNetwork> usable = UsableNetworks(at);
    for (const HeardNetwork& heard : usable) {
        JoinResult result = JoinResultOf(heard.network, join);
        if (result == JoinResult::Refused || !SsidMatches(settings_.desiredSsid, heard.network)) {
            continue;
        }
        // Strength alone decides among the candidates, including those joined with a wrong key; on
        // a tie the one heard first stays. best points into usable, which must not change during
        // the loop.
        if (best == nullptr || heard.rssiDbm > best->rssiDbm) {
            best = &heard;
            bestResult = result;
        }
    }
    if (best != nullptr) {
        link_ = Link{best->network, false, bestResult == JoinResult::JoinsWrongKey};
        return;
    }
    // An ad hoc cell needs a name, so with an empty SSID the adapter just keeps looking.
    if (settings_.infrastructureMode == ModeAdHoc && !settings_.desiredSsid.empty() &&
        StartOwnCell(at)) {
        return;
    }
    // Nothing fits in the air as it is now; look again later. The air does not change between
    // here and `now` as far as we know, so attempts that would fall before it are skipped.
    SimTime next = at + AssociationRetryInterval;
    // With a 2 s interval, an attempt at 400 ms and now at 5000 ms, next is 2400; (5000 - 2400) /
    // 2000 + 1 gives 2 intervals, so the retry falls at 6400 ms, still on the original grid.
    if (next <= now) {
        next += ((now - next) / AssociationRetryInterval + 1) * AssociationRetryInterval;
    }
    attemptAt_ = next;
}

// Builds the network purely from settings and the given BSSID. CheckLink and UpdateBeacon rebuild
// it and compare with what is in the air, so anything varying between calls would restart the cell
// or beacon each time.
NetworkConfig SimAdapter::OwnNetwork(NetworkKind kind, const MacAddress& bssid) const {
    NetworkConfig network;
    network.ssid = settings_.desiredSsid;
    network.bssid = bssid;
    network.channelPosition = CellChannel();
    network.rssiDbm = AdapterCellRssiDbm;
    network.privacy = settings_.wepStatus == WepEnabled;
    // The key is left empty without privacy, so changing an unused key does not make the network
    // look different.
    network.wepKey = network.privacy ? settings_.keys[settings_.transmitKey] : std::vector<BYTE>{};
    network.kind = kind;
    if (!traits_.ofdm24 || settings_.networkType == NetworkTypeDs) {
        // The four DS rates with the basic-rate bit 0x80 set: 0x96 is 0x80 + 22, or 11 Mbit/s.
        network.rates = {0x82, 0x84, 0x8B, 0x96};
    }
    network.beaconPeriod = settings_.beaconPeriod;
    network.atimWindow = kind == NetworkKind::AdHoc ? settings_.atimWindow : 0;
    return network;
}

bool SimAdapter::StartOwnCell(SimTime at) {
    // A locally administered BSSID, new for every cell the adapter starts.
    ULONG64 bits = MixBits(seed_ ^ static_cast<ULONG64>(at.count()));
    MacAddress bssid;
    for (size_t i = 0; i < bssid.size(); ++i) {
        bssid[i] = static_cast<BYTE>(bits >> (8 * i));
    }
    // Clears the two lowest bits, then sets the second: 0xFF becomes 0xFE. That marks the address
    // as locally administered and as a single station, not a group.
    bssid[0] = static_cast<BYTE>((bssid[0] & 0xFC) | 0x02);
    NetworkConfig cell = OwnNetwork(NetworkKind::AdHoc, bssid);
    // link_ is set only once the world has accepted the cell; on failure TryAssociate goes on to
    // schedule a retry.
    if (cell.channelPosition == 0 || !IsValidNetwork(cell) || !world_.Publish(owner_, cell)) {
        return false;
    }
    link_ = Link{cell, true, false};
    return true;
}

void SimAdapter::CheckLink(SimTime now) {
    if (!link_) {
        // Without the !attemptAt_ test, each call would pull a 2 s retry forward to 400 ms.
        if (CanOperate() && !settings_.accessPoint && !attemptAt_) {
            ScheduleAttempt(now + AssociationDelay);
        }
        return;
    }
    bool keep = CanOperate() && !settings_.accessPoint;
    if (keep && link_->ownCell) {
        // Rebuilt with the cell's present BSSID, so a difference can only come from the settings.
        // A new SSID, for instance, ends the cell, and a later attempt starts or joins another.
        NetworkConfig wanted = OwnNetwork(NetworkKind::AdHoc, link_->network.bssid);
        keep = settings_.infrastructureMode == ModeAdHoc && wanted == link_->network;
    } else if (keep) {
        std::optional<HeardNetwork> heard = world_.Hear(owner_, link_->network.bssid, now);
        JoinSettings join{settings_.infrastructureMode, settings_.authMode, settings_.wepStatus,
                          settings_.keys[settings_.transmitKey]};
        // A network no longer heard counts as Refused, which also stops the condition below before
        // it dereferences the empty heard.
        JoinResult result = heard ? JoinResultOf(heard->network, join) : JoinResult::Refused;
        keep = result != JoinResult::Refused && heard->network.rssiDbm >= SensitivityDbm &&
               ChannelUsable(heard->network.channelPosition) &&
               SsidMatches(settings_.desiredSsid, heard->network);
        if (keep) {
            // Takes over what the network looks like now, so a changed channel or key shows in the
            // link without a new association.
            link_->network = heard->network;
            link_->wrongKey = result == JoinResult::JoinsWrongKey;
        }
    }
    if (!keep) {
        Disconnect();
        if (CanOperate() && !settings_.accessPoint) {
            ScheduleAttempt(now + AssociationDelay);  // roam: look for the network again
        }
    }
}

void SimAdapter::Disconnect() {
    // Only an own cell was published by this adapter; a joined network stays in the air.
    if (link_ && link_->ownCell) {
        world_.Withdraw(owner_);
    }
    link_.reset();
}

// Publishes on change only. CheckLink must run before it: an own ad hoc cell uses the same owner_
// and has to be gone before the access point goes on the air.
void SimAdapter::UpdateBeacon() {
    std::optional<NetworkConfig> wanted;
    if (CanOperate() && settings_.accessPoint && !settings_.desiredSsid.empty()) {
        wanted = OwnNetwork(NetworkKind::Infrastructure, config_.mac);
        if (wanted->channelPosition == 0 || !IsValidNetwork(*wanted)) {
            wanted.reset();
        }
    }
    // When both are empty this returns before Withdraw, which would otherwise take down a running
    // ad hoc cell. After a failed Publish beacon_ stays empty, so the next call tries again.
    if (wanted == beacon_) {
        return;
    }
    if (wanted && world_.Publish(owner_, *wanted)) {
        beacon_ = wanted;
    } else {
        world_.Withdraw(owner_);
        beacon_.reset();
    }
}

void SimAdapter::UpdateMedia() {
    bool connected = started_ && (!traits_.wireless || link_.has_value() || beacon_.has_value());
    if (connected != mediaConnected_) {
        mediaConnected_ = connected;
        events_.push_back(connected ? MediaEvent::Connect : MediaEvent::Disconnect);
    }
}

// 0 means no link, which includes an adapter that runs as an access point.
LONG SimAdapter::LinkRssi(SimTime now) const {
    if (!link_) {
        return 0;
    }
    if (link_->ownCell) {
        return AdapterCellRssiDbm;
    }
    return link_->network.rssiDbm + SignalDrift(link_->network.bssid, now);
}

// Counts the slots from accountedSlot_ up to, but not including, the slot of `until`. From 10 with
// `until` in slot 13, it adds 10, 11 and 12, and a repeated call within slot 13 adds nothing.
void SimAdapter::AccountTraffic(SimTime until) {
    ULONG64 end = SlotOf(until);
    bool carrying = started_ && (!traits_.wireless || link_ || beacon_);
    if (!carrying) {
        // Slots that pass without a connection are skipped for good, so a later link is not
        // credited with them.
        accountedSlot_ = std::max(accountedSlot_, end);
        return;
    }
    TrafficConditions conditions;
    conditions.wrongKey = link_ && link_->wrongKey;
    conditions.fragmentationThreshold = settings_.fragmentationThreshold;
    conditions.rtsThreshold = settings_.rtsThreshold;
    FrameAddresses addresses{config_.mac, config_.mac};
    if (link_) {
        addresses.peer = link_->network.bssid;
    }
    // Flipping the lowest bit also keeps the peer different from the adapter's own MAC when there
    // is no link to take an address from.
    addresses.peer[5] ^= 0x01;  // a station behind the access point, not the access point
    FrameSink sink;
    if (frameSourceOn_) {
        sink = [this](std::span<const BYTE> frame) {
            if (frames_.size() == MaxQueuedFrames) {
                frames_.pop_front();
            }
            frames_.emplace_back(frame.begin(), frame.end());
        };
    }
    for (ULONG64 slot = accountedSlot_; slot < end; ++slot) {
        // Each slot gets the signal of its own time, so drift during a long gap is followed slot
        // by slot.
        SimTime slotTime = TrafficSlot * static_cast<SimTime::rep>(slot);
        conditions.rssiDbm = !traits_.wireless ? WiredRssiDbm
                             : link_           ? LinkRssi(slotTime)
                                               : AdapterCellRssiDbm;
        AddSlotTraffic(counters_, seed_, slot, conditions, addresses, sink);
    }
    accountedSlot_ = std::max(accountedSlot_, end);
}

void SimAdapter::CompleteScan(SimTime at) {
    scanReadyAt_.reset();
    scanList_.clear();
    for (HeardNetwork& heard : UsableNetworks(at)) {
        scanList_.push_back({std::move(heard.network), heard.rssiDbm});
    }
}

std::vector<MediaEvent> SimAdapter::TakeMediaEvents() {
    std::lock_guard guard(lock_);
    return std::exchange(events_, {});
}

// Reports the earlier of the next attempt and the next frame slot. A pending scan is not included,
// as it raises no media event; it completes at whichever call next catches up.
std::optional<SimTime> SimAdapter::NextEventTime() const {
    std::lock_guard guard(lock_);
    std::optional<SimTime> next = attemptAt_;
    if (frameSourceOn_ && mediaConnected_) {
        // Slot accountedSlot_ can be counted once the following one begins: with 7 pending, the
        // wake-up is at the start of 8.
        SimTime slot = TrafficSlot * static_cast<SimTime::rep>(accountedSlot_ + 1);
        if (!next || slot < *next) {
            next = slot;
        }
    }
    return next;
}

bool SimAdapter::SetHardwareRadioOff(SimTime now, bool off) {
    std::lock_guard guard(lock_);
    if (!config_.hardwareRadioSwitch) {
        return false;
    }
    // The first pass settles the elapsed time under the old switch position. The second applies
    // the new one at the same instant, dropping the link or beacon, or arming an attempt.
    AdvanceLocked(now);
    settings_.hardwareSwitchOff = off;
    AdvanceLocked(now);
    return true;
}

NDIS_STATUS SimAdapter::SendFrame(SimTime now, std::span<const BYTE> frame) {
    // The limits are an Ethernet header alone and a header with 1500 bytes of payload, both
    // without the checksum.
    constexpr size_t MinFrame = 14;
    constexpr size_t MaxFrame = 1514;
    std::lock_guard guard(lock_);
    if (!started_) {
        return NDIS_STATUS_ADAPTER_NOT_READY;
    }
    if (frame.size() < MinFrame || frame.size() > MaxFrame) {
        return NDIS_STATUS_INVALID_PACKET;
    }
    AdvanceLocked(now);
    // With a wrong key the media still counts as connected, but no frame gets through.
    bool deliverable = mediaConnected_ && !(link_ && link_->wrongKey);
    return CountSentFrame(counters_, frame, deliverable) ? NDIS_STATUS_SUCCESS
                                                         : NDIS_STATUS_FAILURE;
}

void SimAdapter::EnableFrameSource(bool enabled) {
    std::lock_guard guard(lock_);
    frameSourceOn_ = enabled;
    if (!enabled) {
        // Frames not yet fetched are discarded, so enabling the source again does not deliver old
        // ones.
        frames_.clear();
    }
}

std::vector<std::vector<BYTE>> SimAdapter::TakeReceivedFrames(SimTime now) {
    std::lock_guard guard(lock_);
    AdvanceLocked(now);
    std::vector<std::vector<BYTE>> frames(std::make_move_iterator(frames_.begin()),
                                          std::make_move_iterator(frames_.end()));
    // The elements were only moved from; they remain in the queue, empty, until this.
    frames_.clear();
    return frames;
}

ULONG SimAdapter::CurrentChannel() const {
    if (link_) {
        return link_->network.channelPosition;
    }
    if (beacon_) {
        return beacon_->channelPosition;
    }
    return CellChannel();
}

std::vector<BYTE> SimAdapter::UsableRates(const NetworkConfig& network) const {
    // An 802.11b radio (or one set to DS) talks to an 802.11g network at its DS rates only.
    const bool dsOnly =
        (!traits_.ofdm24 && !traits_.fiveGigahertz) || settings_.networkType == NetworkTypeDs;
    std::vector<BYTE> capable = ModelRates(traits_);
    std::vector<BYTE> usable;
    for (BYTE rate : EffectiveRates(network)) {
        // Model rates carry no basic-rate bit, so it has to go before the comparison: 0x96 becomes
        // 22.
        rate &= ~BasicRateBit;
        if (std::ranges::count(capable, rate) != 0 && (!dsOnly || IsDsRate(rate))) {
            usable.push_back(rate);
        }
    }
    std::ranges::sort(usable);
    return usable;
}

ULONG SimAdapter::NetworkTypeInUse(const NetworkConfig& network) const {
    if (IsFiveGigahertzPosition(network.channelPosition)) {
        return NetworkTypeOfdm5;
    }
    std::vector<BYTE> rates = UsableRates(network);
    // all_of is true for an empty list, so a network with no usable rate is reported as DS.
    return std::ranges::all_of(rates, IsDsRate) ? NetworkTypeDs : NetworkTypeOfdm24;
}

ULONG SimAdapter::LinkSpeed(SimTime now) const {
    constexpr ULONG UnitsPerHalfMegabit = 5000;  // OID_GEN_LINK_SPEED counts 100 bit/s
    if (!traits_.wireless) {
        return 1000000;  // 100 Mbit/s
    }
    std::vector<BYTE> offered = ModelRates(traits_);
    if (link_ || beacon_) {
        offered = UsableRates(link_ ? link_->network : *beacon_);
    }
    // The loop below needs ascending order: the last rate not above the ceiling is then the
    // fastest.
    std::sort(offered.begin(), offered.end());
    BYTE fixed = RateOfIndex(traits_, settings_.rateIndex);
    // A fixed rate the network does not offer is passed over, and the automatic choice applies.
    if (fixed != 0 && std::find(offered.begin(), offered.end(), fixed) != offered.end()) {
        return fixed * UnitsPerHalfMegabit;
    }
    // Automatic rate: the weaker the signal, the slower the modulation that still gets through.
    LONG rssi = link_ ? LinkRssi(now) : AdapterCellRssiDbm;
    // At -75 dBm the ceiling is 48; an adapter limited to DS rates then picks 22, giving 22 * 5000
    // = 110000, or 11 Mbit/s.
    BYTE ceiling = rssi >= -65   ? 108
                   : rssi >= -70 ? 96
                   : rssi >= -74 ? 72
                   : rssi >= -78 ? 48
                   : rssi >= -82 ? 22
                   : rssi >= -86 ? 11
                   : rssi >= -88 ? 4
                                 : 2;
    // Covers the case where even the slowest rate exceeds the ceiling, and 1 Mbit/s when nothing
    // is offered.
    BYTE chosen = offered.empty() ? 2 : offered.front();
    for (BYTE rate : offered) {
        if (rate <= ceiling) {
            chosen = rate;
        }
    }
    return chosen * UnitsPerHalfMegabit;
}

ULONG SimAdapter::RadioOffAnswer() const {
    if (settings_.hardwareSwitchOff || settings_.softwareRadioOff) {
        return 1;
    }
    // The 802.11b-only adapter has no radio switch of its own: it is off while disassociated.
    return traits_.radioSwitchItem == 0 && settings_.idle ? 1 : 0;
}

// Only the answer changes, not the setting: once the key at transmitKey is filled in, the stored 0
// is reported again.
ULONG SimAdapter::WepStatusAnswer() const {
    // An enabled cipher without its key reports the key as absent, as drivers do.
    bool keyAbsent = settings_.keys[settings_.transmitKey].empty();
    switch (settings_.wepStatus) {
        case 0:
            return keyAbsent ? 2 : 0;
        case 4:
            return 5;  // no TKIP keys: this model never installs them
        case 6:
            return 7;
        default:
            return settings_.wepStatus;
    }
}

ULONG SimAdapter::CurrentLinkSpeed(SimTime now) {
    std::lock_guard guard(lock_);
    AdvanceLocked(now);
    return LinkSpeed(now);
}

// Catches up and copies under one lock, so the fields describe the same instant.
AdapterStatus SimAdapter::Status(SimTime now) {
    std::lock_guard guard(lock_);
    AdvanceLocked(now);
    AdapterStatus status;
    status.started = started_;
    // Stays true while the adapter is idle, unlike RadioOffAnswer, which reports an idle
    // 802.11b-only adapter as off.
    status.radioOn = !settings_.softwareRadioOff && !settings_.hardwareSwitchOff;
    status.hardwareSwitch = config_.hardwareRadioSwitch;
    status.hardwareSwitchOff = settings_.hardwareSwitchOff;
    status.idle = settings_.idle;
    status.associated = link_.has_value();
    status.accessPoint = settings_.accessPoint;
    status.beaconing = beacon_.has_value() || (link_ && link_->ownCell);
    status.mediaConnected = mediaConnected_;
    status.wrongKey = link_ && link_->wrongKey;
    status.desiredSsid = settings_.desiredSsid;
    // Without a link or beacon the SSID stays empty and the BSSID zero, though channelPosition
    // still shows the channel an own cell would use.
    if (link_ || beacon_) {
        const NetworkConfig& network = link_ ? link_->network : *beacon_;
        status.ssid = network.ssid;
        status.bssid = network.bssid;
    }
    status.channelPosition = CurrentChannel();
    status.infrastructureMode = settings_.accessPoint ? 2 : settings_.infrastructureMode;
    status.rssiDbm = LinkRssi(now);
    status.linkSpeed = LinkSpeed(now);
    status.zone = settings_.zone;
    status.packetFilter = settings_.packetFilter;
    return status;
}
