/*
 * Keeps entries joined in one string plus each entry's end offset, both under one mutex, so a copy
 * can stop between entries.
 */
#include "scan_list.h"

#include <cstring>

void ScanList::Append(const std::string& entry) {
    std::lock_guard lock(mutex);
    list += entry;
    entryEnds.push_back(list.size());
}

bool ScanList::CopyOut(ULONG* count, char* buffer) const {
    std::lock_guard lock(mutex);
    if (buffer != nullptr) {
        std::string::size_type fits = 0;
        for (std::string::size_type end : entryEnds) {
            // An end of 255 still fits, with the NUL at index 255; 256 does not.
            if (end >= kScanBufferBytes) {
                break;
            }
            fits = end;
        }
        std::memcpy(buffer, list.data(), fits);
        buffer[fits] = '\0';
    }
    if (count != nullptr) {
        *count = static_cast<ULONG>(entryEnds.size());
    }
    return !entryEnds.empty();
}

void ScanList::Clear() {
    std::lock_guard lock(mutex);
    list.clear();
    entryEnds.clear();
}

ScanList& LoadedScanList() {
    // Built once, on the first call, even when threads race.
    static ScanList list;
    return list;
}
