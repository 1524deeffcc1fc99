// The two sides of a request's information buffer, as the OID handlers of SimAdapter see them:
// an answer that is written whole or not at all, and an input that is read only as far as the
// buffer goes. Private to the adapter's sources.
#pragma once

#include <algorithm>
#include <cstring>
#include <optional>
#include <span>

#include "adapters/sim_adapter.h"
#include "win32/le.h"
#include "win32/ntstatus.h"

class SimAdapter::QueryAnswer {
  public:
    QueryAnswer(void* buffer, ULONG length, ULONG& written, ULONG& needed)
        : buffer_(static_cast<BYTE*>(buffer)),
          length_(buffer == nullptr ? 0 : length),
          written_(written),
          needed_(needed) {
        written_ = 0;
        needed_ = 0;
    }

    ULONG Length() const { return length_; }
    // What the caller put into the buffer (the private read passes its request this way).
    std::span<const BYTE> Input() const { return {buffer_, length_}; }

    NDIS_STATUS Bytes(std::span<const BYTE> data) { return BytesAt(0, data); }
    // Writes `data` at `offset`; the answer then counts from the start of the buffer.
    NDIS_STATUS BytesAt(ULONG offset, std::span<const BYTE> data) {
        ULONG required = offset + static_cast<ULONG>(data.size());
        if (length_ < required) {
            return TooShort(required);
        }
        if (!data.empty()) {
            std::memcpy(buffer_ + offset, data.data(), data.size());
        }
        written_ = required;
        return NDIS_STATUS_SUCCESS;
    }
    NDIS_STATUS Ulong(ULONG value) {
        BYTE bytes[4];
        le::StoreU32(bytes, value);
        return Bytes(bytes);
    }
    NDIS_STATUS TooShort(ULONG required) {
        written_ = 0;
        needed_ = required;
        return NDIS_STATUS_INVALID_LENGTH;
    }
    // A faulty adapter's answer: what was written, or `minimum` bytes where the buffer has room
    // for them, becomes 0xFF, so every length field claims more than there is and every value
    // lies outside its range.
    void Garble(ULONG minimum) {
        ULONG size = std::max(written_, std::min(minimum, length_));
        if (size != 0) {
            std::memset(buffer_, 0xFF, size);
        }
        written_ = size;
    }

  private:
    BYTE* buffer_;
    ULONG length_;
    ULONG& written_;
    ULONG& needed_;
};

class SimAdapter::SetInput {
  public:
    SetInput(const void* buffer, ULONG length, ULONG& read, ULONG& needed)
        : data_(static_cast<const BYTE*>(buffer), buffer == nullptr ? 0 : length),
          read_(read),
          needed_(needed) {
        read_ = 0;
        needed_ = 0;
    }

    std::span<const BYTE> Data() const { return data_; }
    ULONG Length() const { return static_cast<ULONG>(data_.size()); }
    // The first 32-bit value; nullopt when the buffer is shorter (BytesNeeded is then set).
    std::optional<ULONG> Ulong() {
        std::optional<ULONG> value = le::ReadU32(data_, 0);
        if (!value) {
            needed_ = 4;
        }
        return value;
    }
    NDIS_STATUS TooShort(ULONG required) {
        needed_ = required;
        return NDIS_STATUS_INVALID_LENGTH;
    }
    NDIS_STATUS Accept(ULONG bytes) {
        read_ = bytes;
        return NDIS_STATUS_SUCCESS;
    }

  private:
    std::span<const BYTE> data_;
    ULONG& read_;
    ULONG& needed_;
};
