// The request trace: every OID request an adapter receives, in the order received, so tests and
// the control interface can see exactly what a page sent. A bounded ring: when full, the oldest
// entry gives way and is counted as dropped. The adapters' threads record; tests and the control
// interface read, at the same time.
#pragma once

#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "win32/types.h"

enum class TraceRequestType { Query, Set };

struct TraceEntry {
    ULONGLONG sequence = 0;  // 1 for the first request ever recorded; never reused, not even
                             // after Clear, so "what came after entry n" stays meaningful
    ULONGLONG timeNs = 0;    // the simulated clock when the request arrived
    ULONG processId = 0;     // on whose behalf; 0 where unknown
    std::string service;     // the system service that asked ("WZCSVC"); empty for a process
    std::string adapter;     // the adapter's NDIS device name
    TraceRequestType type = TraceRequestType::Query;
    NDIS_OID oid = 0;
    ULONG length = 0;  // the information buffer's length
    // Sets: the bytes sent. Queries: the bytes the adapter answered. At most kTraceDataCap of
    // them are kept; dataLength is how many there were. Key material (OID_802_11_ADD_WEP after
    // its 12-byte header) is never kept: each of its bytes reads kTraceKeyMark.
    std::vector<BYTE> data;
    ULONG dataLength = 0;
    NDIS_STATUS status = 0;
    bool pending = false;  // recorded with Begin and not completed yet

    bool operator==(const TraceEntry&) const = default;
};

inline constexpr size_t kTraceDataCap = 64;
inline constexpr BYTE kTraceKeyMark = 0x2A;  // '*', as a password edit shows a secret
inline constexpr size_t kDefaultTraceCapacity = 4096;
inline constexpr size_t kMaxTraceCapacity = 1 << 20;

struct TraceFilter {
    std::optional<std::string> adapter;  // device name, compared case-insensitively
    std::optional<ULONG> processId;
    std::optional<NDIS_OID> oid;
    ULONGLONG afterSequence = 0;  // only entries with a greater sequence
};

struct TraceSnapshot {
    std::vector<TraceEntry> entries;  // oldest first
    ULONGLONG dropped = 0;            // entries lost to the ring's wrapping since the last Clear
    size_t capacity = 0;
};

// What an adapter knows of a request when it arrives; data as described at TraceEntry.
struct TraceRequest {
    ULONGLONG timeNs = 0;
    ULONG processId = 0;
    std::string service;
    std::string adapter;
    TraceRequestType type = TraceRequestType::Query;
    NDIS_OID oid = 0;
    ULONG length = 0;
    const BYTE* data = nullptr;
    ULONG dataLength = 0;
};

class RequestTrace {
  public:
    // The capacity is brought into 1 to kMaxTraceCapacity.
    explicit RequestTrace(size_t capacity = kDefaultTraceCapacity);

    RequestTrace(const RequestTrace&) = delete;
    RequestTrace& operator=(const RequestTrace&) = delete;

    // A request that completed at once. Returns its sequence number.
    ULONGLONG Record(const TraceRequest& request, NDIS_STATUS status);
    // A request that pends: it takes its place in the order now and gets its status (and, for
    // a query, the answered bytes) when it completes.
    ULONGLONG Begin(const TraceRequest& request);
    // False when the entry is no longer in the ring (wrapped away or cleared) or not pending.
    bool Complete(ULONGLONG sequence, NDIS_STATUS status, const BYTE* data, ULONG dataLength);

    void Clear();
    // 1 to kMaxTraceCapacity; a smaller ring keeps the newest entries and counts the rest as
    // dropped. False (and nothing changed) for a capacity outside that range.
    bool SetCapacity(size_t capacity);

    TraceSnapshot Snapshot(const TraceFilter& filter = {}) const;

  private:
    ULONGLONG Push(const TraceRequest& request, NDIS_STATUS status, bool pending);
    void DropOldestLocked();

    mutable std::mutex mutex_;
    std::vector<TraceEntry> ring_;  // grows up to capacity_, then reused in place
    size_t capacity_;
    size_t head_ = 0;  // index of the oldest entry
    size_t count_ = 0;
    ULONGLONG nextSequence_ = 1;
    ULONGLONG dropped_ = 0;
};

// The trace's JSON form for the control interface (docs/trace.md).
std::string TraceToJson(const TraceSnapshot& snapshot);
// Reads TraceToJson's output back; nullopt for anything else.
std::optional<TraceSnapshot> TraceFromJson(const std::string& text);
