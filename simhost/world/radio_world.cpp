/*
 * Keeps one list of networks, each tagged with the owner that put it there, and tells observers
 * when it changes. Changes are checked and made under lock_ in an inner scope; only after that
 * scope ends does NotifyObservers run, because it takes the lock itself. Queries return copies, so
 * callers never hold references into the list. A BSSID appears at most once across all owners.
 */
#include "world/radio_world.h"

#include <algorithm>

#include "world/signal_drift.h"

bool RadioWorld::AddNetwork(const NetworkConfig& network) {
    {
        std::lock_guard guard(lock_);
        if (!IsValidNetwork(network) || FindLocked(network.bssid) != entries_.end()) {
            return false;
        }
        entries_.push_back({network, ScenarioOwner});
    }
    NotifyObservers();
    return true;
}

bool RadioWorld::RemoveNetwork(const MacAddress& bssid) {
    {
        std::lock_guard guard(lock_);
        auto it = FindLocked(bssid);
        // Networks published by another owner cannot be removed here; they leave through Withdraw
        // or that owner's next Publish.
        if (it == entries_.end() || it->owner != ScenarioOwner) {
            return false;
        }
        entries_.erase(it);
    }
    NotifyObservers();
    return true;
}

// The BSSID is the key of the lookup, so it cannot be changed this way; that takes a removal and
// an addition.
bool RadioWorld::SetNetwork(const NetworkConfig& network) {
    {
        std::lock_guard guard(lock_);
        auto it = FindLocked(network.bssid);
        if (!IsValidNetwork(network) || it == entries_.end() || it->owner != ScenarioOwner) {
            return false;
        }
        it->network = network;
    }
    NotifyObservers();
    return true;
}

// Unlike SetNetwork this reaches networks of every owner. On a published one the value lasts until
// its owner publishes again, which replaces the whole entry.
bool RadioWorld::SetSignal(const MacAddress& bssid, LONG rssiDbm) {
    {
        std::lock_guard guard(lock_);
        auto it = FindLocked(bssid);
        if (it == entries_.end()) {
            return false;
        }
        it->network.rssiDbm = rssiDbm;
    }
    NotifyObservers();
    return true;
}

std::vector<NetworkConfig> RadioWorld::ScenarioNetworks() const {
    std::lock_guard guard(lock_);
    std::vector<NetworkConfig> networks;
    for (const Entry& entry : entries_) {
        if (entry.owner == ScenarioOwner) {
            networks.push_back(entry.network);
        }
    }
    return networks;
}

OwnerId RadioWorld::NewOwner() {
    std::lock_guard guard(lock_);
    return nextOwner_++;
}

// An owner has at most one network on the air. A refused call leaves its earlier one in place,
// since nothing is erased until the checks have passed.
bool RadioWorld::Publish(OwnerId owner, const NetworkConfig& network) {
    if (owner == ScenarioOwner) {
        return false;
    }
    {
        std::lock_guard guard(lock_);
        auto it = FindLocked(network.bssid);
        if (!IsValidNetwork(network) || (it != entries_.end() && it->owner != owner)) {
            return false;
        }
        // Drops the owner's earlier network even when its BSSID differs from the new one. This
        // invalidates the iterator found above, which must not be used from here on.
        std::erase_if(entries_, [owner](const Entry& e) { return e.owner == owner; });
        entries_.push_back({network, owner});
    }
    NotifyObservers();
    return true;
}

// Passing ScenarioOwner removes nothing, and observers are told only when something was removed.
void RadioWorld::Withdraw(OwnerId owner) {
    size_t removed;
    {
        std::lock_guard guard(lock_);
        removed = std::erase_if(entries_, [owner](const Entry& e) {
            return owner != ScenarioOwner && e.owner == owner;
        });
    }
    if (removed != 0) {
        NotifyObservers();
    }
}

std::vector<HeardNetwork> RadioWorld::HeardBy(OwnerId listener, SimTime now) const {
    std::lock_guard guard(lock_);
    std::vector<HeardNetwork> heard;
    for (const Entry& entry : entries_) {
        // A listener does not hear its own network; asking as ScenarioOwner hears them all.
        if (listener != ScenarioOwner && entry.owner == listener) {
            continue;
        }
        // The drift goes only into the reported value: -50 with a drift of 3 is heard as -47,
        // while the copied network still says -50.
        LONG rssi = entry.network.rssiDbm + SignalDrift(entry.network.bssid, now);
        heard.push_back({entry.network, rssi, entry.owner});
    }
    return heard;
}

std::optional<HeardNetwork> RadioWorld::Hear(OwnerId listener, const MacAddress& bssid,
                                             SimTime now) const {
    for (HeardNetwork& heard : HeardBy(listener, now)) {
        if (heard.network.bssid == bssid) {
            // The list is a temporary of this call, so its element can be moved out instead of
            // copied.
            return std::move(heard);
        }
    }
    return std::nullopt;
}

int RadioWorld::Subscribe(Observer observer) {
    std::lock_guard guard(lock_);
    observers_.emplace_back(nextSubscription_, std::move(observer));
    // Returns the number just stored with the observer, then advances it for the next
    // subscription.
    return nextSubscription_++;
}

void RadioWorld::Unsubscribe(int subscription) {
    std::lock_guard guard(lock_);
    std::erase_if(observers_, [subscription](const auto& o) { return o.first == subscription; });
}

// The caller must hold lock_, and the iterator is good only until entries_ changes. An unknown
// BSSID gives end().
std::vector<RadioWorld::Entry>::iterator RadioWorld::FindLocked(const MacAddress& bssid) {
    return std::find_if(entries_.begin(), entries_.end(),
                        [&bssid](const Entry& e) { return e.network.bssid == bssid; });
}

// Must be called without lock_ held. The observers are copied under the lock and called after its
// release, so they may call back into the world; subscribing or unsubscribing meanwhile does not
// alter the round already under way.
void RadioWorld::NotifyObservers() {
    std::vector<Observer> observers;
    {
        std::lock_guard guard(lock_);
        for (const auto& entry : observers_) {
            observers.push_back(entry.second);
        }
    }
    for (const Observer& observer : observers) {
        observer();
    }
}
