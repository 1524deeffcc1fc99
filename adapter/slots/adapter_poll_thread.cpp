// The poll thread of an open slot: after every 200 sleeps of 1 ms it copies the adapter's link
// state and counters into the slot. Requests run with no lock held; each result is stored under
// the slot's lock in one short step, so a page copying the slot sees one cycle's values together.
#include <algorithm>
#include <cstring>
#include <iterator>
#include <span>

#include "adapter_slots.h"
#include "kestrin_ids.h"
#include "ndis_requests.h"
#include "private_oids.h"
#include "win32/ndis_oids.h"
#include "win32/thread.h"

namespace {

// The counters queried one by one after OID_GEN_XMIT_OK, in the rows of the Statistics page.
struct CounterRow {
    NDIS_OID oid;
    bool transmit;
    int row;
};
constexpr CounterRow CounterRows[] = {
    {OID_GEN_XMIT_ERROR, true, 1},
    {OID_GEN_DIRECTED_FRAMES_XMIT, true, 2},
    {OID_GEN_DIRECTED_BYTES_XMIT, true, 3},
    {OID_GEN_MULTICAST_FRAMES_XMIT, true, 4},
    {OID_GEN_MULTICAST_BYTES_XMIT, true, 5},
    {OID_GEN_BROADCAST_FRAMES_XMIT, true, 6},
    {OID_GEN_BROADCAST_BYTES_XMIT, true, 7},
    {OID_802_3_XMIT_ONE_COLLISION, true, 8},
    {OID_802_3_XMIT_MORE_COLLISIONS, true, 9},
    {OID_GEN_RCV_OK, false, 0},
    {OID_GEN_RCV_ERROR, false, 1},
    {OID_GEN_RCV_NO_BUFFER, false, 2},
    {OID_GEN_DIRECTED_FRAMES_RCV, false, 3},
    {OID_GEN_DIRECTED_BYTES_RCV, false, 4},
    {OID_GEN_MULTICAST_FRAMES_RCV, false, 5},
    {OID_GEN_MULTICAST_BYTES_RCV, false, 6},
    {OID_GEN_BROADCAST_FRAMES_RCV, false, 7},
    {OID_GEN_BROADCAST_BYTES_RCV, false, 8},
    {OID_GEN_RCV_CRC_ERROR, false, 9},
    {OID_802_3_RCV_ERROR_ALIGNMENT, false, 10},
};

// What one cycle reads from the slot before its requests.
struct CycleInput {
    W32N_HANDLE handle = -1;
    ULONG adapterId = 0;
    BYTE radioSwitch = 0;
    BYTE radioOff = 0;  // as read after the last sleep
};

// Waits as long as 200 sleeps of 1 ms last on this system (the slot's `cycleMilliseconds`), in
// one wait on the slot's closing event: a closing slot still ends its thread at once (sooner than
// after a 1 ms step), and an idle utility wakes once per cycle instead of at every tick. False
// when the slot was closed.
bool SleepCycle(AdapterSlot& slot, CycleInput* input) {
    if (slot.closing != nullptr) {
        WaitForSingleObject(slot.closing, slot.cycleMilliseconds);
    } else {
        Sleep(slot.cycleMilliseconds);
    }
    SlotLock hold(slot);
    if (slot.state.open == 0) {
        return false;
    }
    input->radioOff = slot.state.radioOff;
    return true;
}

void PollLinkState(AdapterSlot& slot, const CycleInput& input) {
    const W32N_HANDLE adapter = input.handle;
    BYTE bssid[6] = {};
    if (NdisQueryBuffer(adapter, OID_802_11_BSSID, bssid, sizeof bssid) != 0) {
        SlotLock hold(slot);
        slot.state.associated = 0;
        std::memset(slot.state.bssid, 0, sizeof slot.state.bssid);
        slot.state.ssid = NDIS_802_11_SSID{};
        slot.state.configuration = NDIS_802_11_CONFIGURATION{};
        slot.state.rssi = RssiNotAssociated;
        slot.state.channel = 0;
        return;
    }
    NDIS_802_11_SSID ssid{};
    if (NdisQueryBuffer(adapter, OID_802_11_SSID, &ssid, sizeof ssid) != 0) {
        return;
    }
    // Readers print SsidLength bytes of the 32; an adapter answering more is cut to the field.
    ssid.SsidLength = std::min<ULONG>(ssid.SsidLength, sizeof ssid.Ssid);

    // Unchecked queries: a failure leaves 0xFFFFFFFF (the configuration stays zeroed). Each run
    // of queries asked whatever the others answer goes out together (NdisQueryEach).
    ULONG infrastructureMode = 0;
    NDIS_802_11_CONFIGURATION configuration{};
    ULONG channel = 0;
    ULONG linkSpeed = 0;
    ULONG encryptionStatus = 0;
    ULONG authenticationMode = 0;
    NdisQuery settings[] = {
        QueryUlong(OID_802_11_INFRASTRUCTURE_MODE, &infrastructureMode),
        QueryBuffer(OID_802_11_CONFIGURATION, &configuration, sizeof configuration),
        QueryUlong(OID_KS_CHANNEL, &channel),
        QueryUlong(OID_GEN_LINK_SPEED, &linkSpeed),
        QueryUlong(OID_802_11_WEP_STATUS, &encryptionStatus),
        QueryUlong(OID_802_11_AUTHENTICATION_MODE, &authenticationMode),
    };
    NdisQueryEach(adapter, settings);
    if (settings[1].status != 0) {
        configuration = NDIS_802_11_CONFIGURATION{};
    }
    if (settings[4].status != 0 || settings[5].status != 0) {
        return;
    }

    ULONG networkTypeInUse = 0;
    ULONG powerMode = 0;
    ULONG fragThreshold = 0;
    ULONG rtsThreshold = 0;
    ULONG rxAntenna = 0;
    ULONG txAntenna = 0;
    ULONG rssi = 0;
    bool haveQuality = false;
    ULONG linkQuality = 0;
    NdisQuery radio[] = {
        QueryUlong(OID_802_11_NETWORK_TYPE_IN_USE, &networkTypeInUse),
        QueryUlong(OID_802_11_POWER_MODE, &powerMode),
        QueryUlong(OID_802_11_FRAGMENTATION_THRESHOLD, &fragThreshold),
        QueryUlong(OID_802_11_RTS_THRESHOLD, &rtsThreshold),
        QueryUlong(OID_802_11_RX_ANTENNA_SELECTED, &rxAntenna),
        QueryUlong(OID_802_11_TX_ANTENNA_SELECTED, &txAntenna),
        QueryUlong(OID_802_11_RSSI, &rssi),
        QueryUlong(OID_KS_LINK_QUALITY, &linkQuality),
    };
    if (input.adapterId > AdapterId11b) {
        haveQuality = true;
    }
    NdisQueryEach(adapter, std::span(radio, haveQuality ? 8 : 7));

    SlotLock hold(slot);
    slot.state.associated = 1;
    std::memcpy(slot.state.bssid, bssid, sizeof bssid);
    slot.state.ssid = ssid;
    slot.state.infrastructureMode = infrastructureMode;
    slot.state.configuration = configuration;
    slot.state.channel = channel;
    slot.state.linkSpeed = linkSpeed;
    slot.state.encryptionStatus = encryptionStatus;
    slot.state.authenticationMode = authenticationMode;
    slot.state.powerMode = powerMode;
    slot.state.fragThreshold = fragThreshold;
    slot.state.rtsThreshold = rtsThreshold;
    slot.state.rxAntenna = rxAntenna;
    slot.state.txAntenna = txAntenna;
    slot.state.rssi = static_cast<LONG>(rssi);
    slot.state.networkTypeInUse = networkTypeInUse;
    if (haveQuality) {
        slot.state.linkQuality = static_cast<BYTE>(linkQuality);
    }
}

ULONG Low32(const LARGE_INTEGER& value) {
    return value.u.LowPart;
}

// Both counter blocks start at zero every cycle; a counter whose query fails reads 0, and
// nothing but OID_GEN_XMIT_OK is asked unless that one succeeds.
void PollCounters(W32N_HANDLE adapter, ULONG adapterId, ULONG transmit[TransmitCounterCount],
                  ULONG receive[ReceiveCounterCount]) {
    ULONG value = 0;
    if (NdisQueryUlong(adapter, OID_GEN_XMIT_OK, &value) != 0) {
        return;
    }
    transmit[0] = value;
    // The rows, the statistics and the private counters, all asked whatever each answers: one
    // batch.
    constexpr std::size_t rowCount = std::size(CounterRows);
    ULONG values[rowCount] = {};
    NDIS_802_11_STATISTICS_176 statistics{};
    ULONG retryTimeouts = 0;
    ULONG timeouts = 0;
    NdisQuery queries[rowCount + 3];
    for (std::size_t i = 0; i < rowCount; ++i) {
        queries[i] = QueryUlong(CounterRows[i].oid, &values[i]);
    }
    queries[rowCount] = QueryBuffer(OID_802_11_STATISTICS, &statistics, sizeof statistics);
    queries[rowCount + 1] = QueryUlong(OID_KS_TX_RETRY_TIMEOUTS, &retryTimeouts);
    queries[rowCount + 2] = QueryUlong(OID_KS_TX_TIMEOUTS, &timeouts);
    NdisQueryEach(adapter, std::span(queries, adapterId != 0 ? rowCount + 3 : rowCount + 1));
    for (std::size_t i = 0; i < rowCount; ++i) {
        if (queries[i].status == 0) {
            (CounterRows[i].transmit ? transmit : receive)[CounterRows[i].row] = values[i];
        }
    }
    if (queries[rowCount].status == 0) {
        transmit[10] = Low32(statistics.TransmittedFragmentCount);
        transmit[11] = Low32(statistics.MulticastTransmittedFrameCount);
        transmit[12] = Low32(statistics.FailedCount);
        transmit[13] = Low32(statistics.RetryCount);
        transmit[14] = Low32(statistics.MultipleRetryCount);
        transmit[15] = Low32(statistics.RTSSuccessCount);
        transmit[16] = Low32(statistics.RTSFailureCount);
        receive[11] = Low32(statistics.ACKFailureCount);
        receive[12] = Low32(statistics.FrameDuplicateCount);
        receive[13] = Low32(statistics.ReceivedFragmentCount);
        receive[14] = Low32(statistics.MulticastReceivedFrameCount);
        receive[15] = Low32(statistics.FCSErrorCount);
    }
    if (adapterId != 0) {
        if (queries[rowCount + 1].status == 0) {
            transmit[17] = retryTimeouts;
        }
        if (queries[rowCount + 2].status == 0) {
            transmit[18] = timeouts;
        }
    }
}

void PollCountersAndRadio(AdapterSlot& slot, const CycleInput& input) {
    ULONG transmit[TransmitCounterCount] = {};
    ULONG receive[ReceiveCounterCount] = {};
    PollCounters(input.handle, input.adapterId, transmit, receive);

    if (input.adapterId != 0 || input.radioSwitch != 0) {
        // Only an answer counts: a failed query says nothing about the radio.
        ULONG radio = 0;
        if (NdisQueryUlong(input.handle, OID_KS_RADIO_OFF, &radio) == 0 &&
            static_cast<BYTE>(radio) != input.radioOff) {
            SlotLock hold(slot);
            slot.state.radioOff = static_cast<BYTE>(radio);
            RadioStateChanged = 1;
        }
    }

    SlotLock hold(slot);
    std::memcpy(slot.state.transmitCounters, transmit, sizeof transmit);
    std::memcpy(slot.state.receiveCounters, receive, sizeof receive);
    ++slot.state.pollCycles;
}

void RunCycle(AdapterSlot& slot, CycleInput input) {
    {
        SlotLock hold(slot);
        input.handle = slot.state.handle;
        input.adapterId = slot.state.adapterId;
        input.radioSwitch = slot.state.radioSwitch;
    }
    PollLinkState(slot, input);
    PollCountersAndRadio(slot, input);
}

}  // namespace

void PollAdapterOnce(AdapterSlot& slot) {
    CycleInput input;
    {
        SlotLock hold(slot);
        input.radioOff = slot.state.radioOff;
    }
    RunCycle(slot, input);
}

UINT AdapterPollThread(LPVOID parameter) {
    AdapterSlot& slot = *static_cast<AdapterSlot*>(parameter);
    for (;;) {
        CycleInput input;
        {
            SlotLock hold(slot);
            if (slot.state.open == 0) {
                return 0;
            }
            input.radioOff = slot.state.radioOff;
        }
        if (!SleepCycle(slot, &input)) {
            return 0;
        }
        RunCycle(slot, input);
    }
}
