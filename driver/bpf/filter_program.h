// Filter programs of the driver's open instances: checked and decoded once, when
// IOCTL_SET_FILTER_PROGRAM sets them, then run over every received frame by the receive handler.
//
// A received frame reaches the program in two pieces, the header buffer (H bytes) and the
// look-ahead buffer (L bytes), which the program sees as one frame of H + L bytes: byte i < H
// comes from the header, any other from the look-ahead at i - H, so a multi-byte load may take
// its bytes from both. The length load gives the frame's full length, which the caller passes
// (H + the packet size NDIS reported; it may exceed H + L).
//
// The program's result is the snap length: 0 rejects the frame, any other value is the most
// bytes of it to store. A load past the available bytes and a division by zero end the program
// with 0, as classic BPF does.
#pragma once

#include <memory>

#include "win32/types.h"

struct DecodedInstruction;

class FilterProgram {
  public:
    FilterProgram() noexcept;
    ~FilterProgram();
    FilterProgram(FilterProgram&& other) noexcept;
    FilterProgram& operator=(FilterProgram&& other) noexcept;
    FilterProgram(const FilterProgram&) = delete;
    FilterProgram& operator=(const FilterProgram&) = delete;

    // True until ValidateFilterProgram fills it: no program, every frame passes whole.
    bool Empty() const noexcept { return count_ == 0; }
    // The number of instructions of the program as it was set.
    ULONG InstructionCount() const noexcept { return count_; }

    // Runs the program over one frame; returns the snap length (0xFFFFFFFF for an empty
    // program). Reads only header[0, headerLength) and lookahead[0, lookaheadLength); either
    // pointer may be null when its length is 0. Safe to call from several threads at once.
    ULONG Run(const UCHAR* header, ULONG headerLength, const UCHAR* lookahead,
              ULONG lookaheadLength, ULONG frameLength) const noexcept;

  private:
    friend NTSTATUS ValidateFilterProgram(const void* bytes, ULONG length, FilterProgram* program);

    std::unique_ptr<DecodedInstruction[]> code_;
    ULONG count_ = 0;
    bool usesMemory_ = false;  // the scratch memory needs clearing before each run
    ULONG accept_ = 0;         // the nonzero return that jumps return directly
};

// Checks a program as IOCTL_SET_FILTER_PROGRAM receives it (`length` bytes, any alignment) and
// decodes it into *program. Refused with STATUS_INVALID_PARAMETER, *program untouched:
// a length that is 0, not a multiple of 8 or above FILTER_PROGRAM_MAX_INSTRUCTIONS
// instructions; an instruction outside the accepted set; a jump to or past the end; a scratch
// memory index above 15; a last instruction that is not a return (a program could run off its
// end). STATUS_INSUFFICIENT_RESOURCES when the decoded form cannot be allocated.
NTSTATUS ValidateFilterProgram(const void* bytes, ULONG length, FilterProgram* program);
