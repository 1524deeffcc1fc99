// How the targets read their input: front to back, little-endian, 0 past the end, so every
// input means something and a shorter one is a prefix of a longer one's meaning.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace fuzzing {

struct InputBytes {
    const uint8_t* data;
    size_t size;
    uint8_t Byte() {
        if (size == 0) {
            return 0;
        }
        --size;
        return *data++;
    }
    // Little-endian; each byte read in its own statement, since the operands of | are not
    // sequenced.
    uint16_t Ushort() {
        const uint16_t low = Byte();
        return static_cast<uint16_t>(low | (Byte() << 8));
    }
    uint32_t Ulong() {
        const uint32_t low = Ushort();
        return low | (uint32_t{Ushort()} << 16);
    }
    // Up to `count` bytes, fewer at the end of the input.
    std::vector<uint8_t> Take(size_t count) {
        count = std::min(count, size);
        std::vector<uint8_t> taken(data, data + count);
        data += count;
        size -= count;
        return taken;
    }
};

}  // namespace fuzzing
