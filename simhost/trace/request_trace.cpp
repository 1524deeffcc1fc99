#include "request_trace.h"

#include <algorithm>
#include <cctype>
#include <string_view>

#include "win32/ndis_oids.h"
#include "win32/ndis_wlan.h"

namespace {

// A WEP key is a secret: the trace, `simhost trace` and every file made from them keep the
// record's header (Length, KeyIndex, KeyLength) so a test can still see which key was sent and
// how long it was, but every byte after the header becomes kTraceKeyMark. The whole tail is
// covered, not just KeyLength bytes, because a caller's KeyLength may lie.
void ConcealKeyMaterial(TraceEntry& entry) {
    if (entry.oid != OID_802_11_ADD_WEP) {
        return;
    }
    for (size_t i = NDIS_802_11_WEP_HEADER_SIZE; i < entry.data.size(); ++i) {
        entry.data[i] = kTraceKeyMark;
    }
}

void KeepData(TraceEntry& entry, const BYTE* data, ULONG dataLength) {
    entry.dataLength = dataLength;
    size_t kept = data != nullptr ? std::min<size_t>(dataLength, kTraceDataCap) : 0;
    entry.data.assign(data, data + kept);
    ConcealKeyMaterial(entry);
}

bool EqualNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

bool Matches(const TraceEntry& entry, const TraceFilter& filter) {
    return entry.sequence > filter.afterSequence &&
           (!filter.adapter || EqualNoCase(entry.adapter, *filter.adapter)) &&
           (!filter.processId || entry.processId == *filter.processId) &&
           (!filter.oid || entry.oid == *filter.oid);
}

}  // namespace

RequestTrace::RequestTrace(size_t capacity)
    : capacity_(std::clamp<size_t>(capacity, 1, kMaxTraceCapacity)) {}

ULONGLONG RequestTrace::Record(const TraceRequest& request, NDIS_STATUS status) {
    return Push(request, status, false);
}

ULONGLONG RequestTrace::Begin(const TraceRequest& request) {
    // A pending query has answered nothing yet; its bytes come with Complete.
    TraceRequest arriving = request;
    if (arriving.type == TraceRequestType::Query) {
        arriving.data = nullptr;
        arriving.dataLength = 0;
    }
    return Push(arriving, 0, true);
}

bool RequestTrace::Complete(ULONGLONG sequence, NDIS_STATUS status, const BYTE* data,
                            ULONG dataLength) {
    std::lock_guard lock(mutex_);
    ULONGLONG oldest = nextSequence_ - count_;
    if (sequence < oldest || sequence >= nextSequence_) {
        return false;
    }
    TraceEntry& entry = ring_[(head_ + (sequence - oldest)) % count_];
    if (!entry.pending) {
        return false;
    }
    entry.pending = false;
    entry.status = status;
    if (entry.type == TraceRequestType::Query) {
        KeepData(entry, data, dataLength);
    }
    return true;
}

ULONGLONG RequestTrace::Push(const TraceRequest& request, NDIS_STATUS status, bool pending) {
    TraceEntry entry;
    entry.timeNs = request.timeNs;
    entry.processId = request.processId;
    entry.service = request.service;
    entry.adapter = request.adapter;
    entry.type = request.type;
    entry.oid = request.oid;
    entry.length = request.length;
    KeepData(entry, request.data, request.dataLength);
    entry.status = status;
    entry.pending = pending;

    // The copy is made before taking the lock, so recording threads hold it only briefly.
    std::lock_guard lock(mutex_);
    ULONGLONG sequence = nextSequence_++;
    entry.sequence = sequence;
    if (count_ < capacity_) {
        ring_.push_back(std::move(entry));
        ++count_;
    } else {
        ring_[head_] = std::move(entry);
        head_ = (head_ + 1) % count_;
        ++dropped_;
    }
    return sequence;
}

void RequestTrace::Clear() {
    std::lock_guard lock(mutex_);
    ring_.clear();
    head_ = 0;
    count_ = 0;
    dropped_ = 0;
}

bool RequestTrace::SetCapacity(size_t capacity) {
    if (capacity < 1 || capacity > kMaxTraceCapacity) {
        return false;
    }
    std::lock_guard lock(mutex_);
    size_t kept = std::min(count_, capacity);
    std::vector<TraceEntry> entries;
    entries.reserve(kept);
    for (size_t i = count_ - kept; i < count_; ++i) {
        entries.push_back(std::move(ring_[(head_ + i) % count_]));
    }
    dropped_ += count_ - kept;
    ring_ = std::move(entries);
    head_ = 0;
    count_ = kept;
    capacity_ = capacity;
    return true;
}

TraceSnapshot RequestTrace::Snapshot(const TraceFilter& filter) const {
    TraceSnapshot snapshot;
    std::lock_guard lock(mutex_);
    snapshot.dropped = dropped_;
    snapshot.capacity = capacity_;
    for (size_t i = 0; i < count_; ++i) {
        const TraceEntry& entry = ring_[(head_ + i) % count_];
        if (Matches(entry, filter)) {
            snapshot.entries.push_back(entry);
        }
    }
    return snapshot;
}
