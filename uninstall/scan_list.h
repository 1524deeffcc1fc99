// The controllers' identification strings, kept across calls for the life of the library: a
// second scan in the same load appends to the first, as the installer has always seen it.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "win32/types.h"

inline constexpr ULONG kScanBufferBytes = 256;

class ScanList {
  public:
    void Append(const std::string& entry);
    // Copies the list into the caller's 256-byte buffer, NUL-terminated, and the count. A list
    // too long for it is cut after the last whole entry that fits with the NUL, so the buffer
    // never holds half an identification string; the count stays the number of controllers
    // found, so a caller can tell the list was cut. True when the list holds any.
    bool CopyOut(ULONG* count, char* buffer) const;
    void Clear();

  private:
    mutable std::mutex mutex;
    std::string list;
    std::vector<std::string::size_type> entryEnds;  // where each entry ends in `list`
};

// The list of this load of the library.
ScanList& LoadedScanList();
