// The networks in the air around the simulated computer. The scenario and the control
// interface add, remove and change networks at any time; simulated adapters publish the access
// points and ad hoc cells they create themselves, so that the other adapters hear them.
//
// Thread-safe: adapters run on their own threads and the control interface on another. Every
// answer is a copy.
#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <vector>

#include "world/network_config.h"
#include "world/sim_time.h"

// Who put a network into the air: the scenario, or one simulated adapter.
using OwnerId = ULONG64;
inline constexpr OwnerId ScenarioOwner = 0;

struct HeardNetwork {
    NetworkConfig network;
    LONG rssiDbm = 0;  // the configured signal plus this moment's drift
    OwnerId owner = ScenarioOwner;
};

class RadioWorld {
  public:
    // Scenario networks, told apart by BSSID. Each returns false and changes nothing when the
    // network is not valid, or its BSSID is taken (add) or unknown (the others).
    bool AddNetwork(const NetworkConfig& network);
    bool RemoveNetwork(const MacAddress& bssid);
    bool SetNetwork(const NetworkConfig& network);
    // Also moves the signal of a network an adapter created.
    bool SetSignal(const MacAddress& bssid, LONG rssiDbm);

    std::vector<NetworkConfig> ScenarioNetworks() const;

    // Adapters: one identity each, and at most one network of their own in the air at a time.
    OwnerId NewOwner();
    bool Publish(OwnerId owner, const NetworkConfig& network);
    void Withdraw(OwnerId owner);

    // Every network in the air but the listener's own, with the signal of this moment.
    std::vector<HeardNetwork> HeardBy(OwnerId listener, SimTime now) const;
    std::optional<HeardNetwork> Hear(OwnerId listener, const MacAddress& bssid, SimTime now) const;

    // Called after every change, outside the world's lock and possibly with an adapter's lock
    // held: an observer only wakes whoever must look again and never calls into an adapter.
    // A notification already under way may still call an observer that was just removed.
    using Observer = std::function<void()>;
    int Subscribe(Observer observer);
    void Unsubscribe(int subscription);

  private:
    struct Entry {
        NetworkConfig network;
        OwnerId owner;
    };

    std::vector<Entry>::iterator FindLocked(const MacAddress& bssid);
    void NotifyObservers();

    mutable std::mutex lock_;
    std::vector<Entry> entries_;
    OwnerId nextOwner_ = 1;
    std::vector<std::pair<int, Observer>> observers_;
    int nextSubscription_ = 1;
};
