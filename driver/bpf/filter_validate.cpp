// Checking and decoding a filter program when it is set, so that running it over a frame needs
// no check that the frame does not decide: every jump lands inside the program, every path ends
// in a return, every scratch memory index is in range.
#include <new>
#include <optional>

#include "bpf/decoded_instruction.h"
#include "bpf/filter_instruction.h"
#include "bpf/filter_program.h"
#include "win32/le.h"
#include "win32/ntstatus.h"

namespace {

FilterInstruction ReadInstruction(const BYTE* bytes, ULONG index) {
    const BYTE* p = bytes + static_cast<SIZE_T>(index) * FILTER_INSTRUCTION_SIZE;
    return FilterInstruction{le::Load<USHORT>(p), p[2], p[3], le::Load<ULONG>(p + 4)};
}

// The operation of an accepted code; nothing for any other code. Only the exact codes of the
// classic set are accepted: unused bits set make a code unknown.
std::optional<FilterOp> OperationOf(USHORT code) {
    switch (code) {
        case BPF_RET | BPF_K:
            return FilterOp::RetK;
        case BPF_RET | BPF_A:
            return FilterOp::RetA;
        case BPF_LD | BPF_W | BPF_ABS:
            return FilterOp::LdAbsW;
        case BPF_LD | BPF_H | BPF_ABS:
            return FilterOp::LdAbsH;
        case BPF_LD | BPF_B | BPF_ABS:
            return FilterOp::LdAbsB;
        case BPF_LD | BPF_W | BPF_IND:
            return FilterOp::LdIndW;
        case BPF_LD | BPF_H | BPF_IND:
            return FilterOp::LdIndH;
        case BPF_LD | BPF_B | BPF_IND:
            return FilterOp::LdIndB;
        case BPF_LD | BPF_W | BPF_LEN:
            return FilterOp::LdLen;
        case BPF_LD | BPF_W | BPF_IMM:
            return FilterOp::LdImm;
        case BPF_LD | BPF_W | BPF_MEM:
            return FilterOp::LdMem;
        case BPF_LDX | BPF_W | BPF_IMM:
            return FilterOp::LdxImm;
        case BPF_LDX | BPF_W | BPF_MEM:
            return FilterOp::LdxMem;
        case BPF_LDX | BPF_W | BPF_LEN:
            return FilterOp::LdxLen;
        case BPF_LDX | BPF_B | BPF_MSH:
            return FilterOp::LdxMsh;
        case BPF_ST:
            return FilterOp::St;
        case BPF_STX:
            return FilterOp::Stx;
        case BPF_ALU | BPF_ADD | BPF_K:
            return FilterOp::AddK;
        case BPF_ALU | BPF_SUB | BPF_K:
            return FilterOp::SubK;
        case BPF_ALU | BPF_MUL | BPF_K:
            return FilterOp::MulK;
        case BPF_ALU | BPF_DIV | BPF_K:
            return FilterOp::DivK;
        case BPF_ALU | BPF_OR | BPF_K:
            return FilterOp::OrK;
        case BPF_ALU | BPF_AND | BPF_K:
            return FilterOp::AndK;
        case BPF_ALU | BPF_LSH | BPF_K:
            return FilterOp::LshK;
        case BPF_ALU | BPF_RSH | BPF_K:
            return FilterOp::RshK;
        case BPF_ALU | BPF_ADD | BPF_X:
            return FilterOp::AddX;
        case BPF_ALU | BPF_SUB | BPF_X:
            return FilterOp::SubX;
        case BPF_ALU | BPF_MUL | BPF_X:
            return FilterOp::MulX;
        case BPF_ALU | BPF_DIV | BPF_X:
            return FilterOp::DivX;
        case BPF_ALU | BPF_OR | BPF_X:
            return FilterOp::OrX;
        case BPF_ALU | BPF_AND | BPF_X:
            return FilterOp::AndX;
        case BPF_ALU | BPF_LSH | BPF_X:
            return FilterOp::LshX;
        case BPF_ALU | BPF_RSH | BPF_X:
            return FilterOp::RshX;
        case BPF_ALU | BPF_NEG:
            return FilterOp::Neg;
        case BPF_JMP | BPF_JA:
            return FilterOp::Ja;
        case BPF_JMP | BPF_JEQ | BPF_K:
            return FilterOp::JeqK;
        case BPF_JMP | BPF_JGT | BPF_K:
            return FilterOp::JgtK;
        case BPF_JMP | BPF_JGE | BPF_K:
            return FilterOp::JgeK;
        case BPF_JMP | BPF_JSET | BPF_K:
            return FilterOp::JsetK;
        case BPF_JMP | BPF_JEQ | BPF_X:
            return FilterOp::JeqX;
        case BPF_JMP | BPF_JGT | BPF_X:
            return FilterOp::JgtX;
        case BPF_JMP | BPF_JGE | BPF_X:
            return FilterOp::JgeX;
        case BPF_JMP | BPF_JSET | BPF_X:
            return FilterOp::JsetX;
        case BPF_MISC | BPF_TAX:
            return FilterOp::Tax;
        case BPF_MISC | BPF_TXA:
            return FilterOp::Txa;
        default:
            return std::nullopt;
    }
}

bool IsConditionalJump(FilterOp op) {
    return op >= FilterOp::JeqK && op <= FilterOp::JsetX;
}
bool UsesMemory(FilterOp op) {
    return op == FilterOp::LdMem || op == FilterOp::LdxMem;
}

// Decodes instruction `index` of `count`; false when it is refused.
bool DecodeOne(const FilterInstruction& in, ULONG index, ULONG count, DecodedInstruction* out) {
    std::optional<FilterOp> op = OperationOf(in.code);
    if (!op) {
        return false;
    }
    *out = DecodedInstruction{*op, 0, 0, 0, in.k, 0};
    const ULONGLONG next = static_cast<ULONGLONG>(index) + 1;
    switch (*op) {
        case FilterOp::LdMem:
        case FilterOp::LdxMem:
        case FilterOp::St:
        case FilterOp::Stx:
            return in.k < FILTER_MEMORY_WORDS;
        case FilterOp::Ja:
            if (next + in.k >= count) {
                return false;
            }
            out->jt = JumpDistance(index, next + in.k);
            return true;
        case FilterOp::DivK:
            if (in.k == 0) {
                *out = DecodedInstruction{FilterOp::RetK, 0, 0, 0, 0, 0};
            }
            return true;
        case FilterOp::LshK:
        case FilterOp::RshK:
            // Shifting a 32-bit value by 32 or more leaves nothing of it (the same answer as a
            // shift by X gives), rather than the processor's shift count taken modulo 32.
            if (in.k >= 32) {
                *out = DecodedInstruction{FilterOp::LdImm, 0, 0, 0, 0, 0};
            }
            return true;
        default:
            if (IsConditionalJump(*op)) {
                if (next + in.jt >= count || next + in.jf >= count) {
                    return false;
                }
                out->jt = JumpDistance(index, next + in.jt);
                out->jf = JumpDistance(index, next + in.jf);
            }
            return true;
    }
}

// The fused operation for a packet load followed by a conditional jump on a constant.
std::optional<FilterOp> FusedOperation(FilterOp load, FilterOp jump) {
    int row;
    switch (load) {
        case FilterOp::LdAbsW:
            row = 0;
            break;
        case FilterOp::LdAbsH:
            row = 1;
            break;
        case FilterOp::LdAbsB:
            row = 2;
            break;
        case FilterOp::LdIndW:
            row = 3;
            break;
        case FilterOp::LdIndH:
            row = 4;
            break;
        case FilterOp::LdIndB:
            row = 5;
            break;
        default:
            return std::nullopt;
    }
    int column;
    switch (jump) {
        case FilterOp::JeqK:
            column = 0;
            break;
        case FilterOp::JgtK:
            column = 1;
            break;
        case FilterOp::JgeK:
            column = 2;
            break;
        case FilterOp::JsetK:
            column = 3;
            break;
        default:
            return std::nullopt;
    }
    return static_cast<FilterOp>(static_cast<int>(FilterOp::LdAbsWJeq) + row * 4 + column);
}

void FuseLoadsWithJumps(DecodedInstruction* code, ULONG count) {
    for (ULONG i = 0; i + 1 < count; ++i) {
        std::optional<FilterOp> fused = FusedOperation(code[i].op, code[i + 1].op);
        if (fused) {
            // The jump's targets, measured from one instruction earlier.
            const USHORT step = JumpDistance(i, i + 1);
            code[i] = DecodedInstruction{*fused,
                                         static_cast<USHORT>(code[i + 1].jt + step),
                                         static_cast<USHORT>(code[i + 1].jf + step),
                                         0,
                                         code[i].k,
                                         code[i + 1].k};
        }
    }
}

void FuseEqualityChains(DecodedInstruction* code, ULONG count) {
    for (ULONG i = 0; i + 1 < count; ++i) {
        const USHORT step = JumpDistance(i, i + 1);
        if (code[i].op == FilterOp::JeqK && code[i + 1].op == FilterOp::JeqK &&
            code[i].jf == step) {
            code[i] = DecodedInstruction{FilterOp::JeqKJeqK,
                                         code[i].jt,
                                         static_cast<USHORT>(code[i + 1].jf + step),
                                         static_cast<USHORT>(code[i + 1].jt + step),
                                         code[i].k,
                                         code[i + 1].k};
        }
    }
}

// The targets of the conditional jump at `index`, as pointers to its distance fields.
int JumpFields(DecodedInstruction& in, USHORT* fields[3]) {
    const FilterOp op = in.op;
    if (op == FilterOp::JeqKJeqK) {
        fields[0] = &in.jt;
        fields[1] = &in.jf;
        fields[2] = &in.jt2;
        return 3;
    }
    if (IsConditionalJump(op) || (op >= FilterOp::LdAbsWJeq && op <= FilterOp::LdIndBJset)) {
        fields[0] = &in.jt;
        fields[1] = &in.jf;
        return 2;
    }
    return 0;
}

// Compiled filters end in "ret #snap" and "ret #0", and most of their jumps lead straight to one
// of them: such a jump returns at once. The accept value is the first nonzero return a jump
// leads to; jumps to other nonzero returns keep their step.
ULONG ShortenJumpsToReturns(DecodedInstruction* code, ULONG count) {
    ULONG accept = 0;
    for (ULONG i = 0; i < count; ++i) {
        USHORT* fields[3];
        const int n = JumpFields(code[i], fields);
        for (int f = 0; f < n; ++f) {
            const DecodedInstruction& target = code[i + *fields[f] / sizeof(DecodedInstruction)];
            if (target.op != FilterOp::RetK) {
                continue;
            }
            if (target.k == 0) {
                *fields[f] = JUMP_RETURNS_ZERO;
            } else if (accept == 0 || target.k == accept) {
                accept = target.k;
                *fields[f] = JUMP_RETURNS_ACCEPT;
            }
        }
    }
    return accept;
}

}  // namespace

FilterProgram::FilterProgram() noexcept = default;
FilterProgram::~FilterProgram() = default;
FilterProgram::FilterProgram(FilterProgram&& other) noexcept
    : code_(std::move(other.code_)),
      count_(other.count_),
      usesMemory_(other.usesMemory_),
      accept_(other.accept_) {
    other.count_ = 0;
    other.usesMemory_ = false;
}
FilterProgram& FilterProgram::operator=(FilterProgram&& other) noexcept {
    if (this != &other) {
        code_ = std::move(other.code_);
        count_ = other.count_;
        usesMemory_ = other.usesMemory_;
        accept_ = other.accept_;
        other.count_ = 0;
        other.usesMemory_ = false;
    }
    return *this;
}

NTSTATUS ValidateFilterProgram(const void* bytes, ULONG length, FilterProgram* program) {
    if (bytes == nullptr || program == nullptr || length == 0 ||
        length % FILTER_INSTRUCTION_SIZE != 0 ||
        length / FILTER_INSTRUCTION_SIZE > FILTER_PROGRAM_MAX_INSTRUCTIONS) {
        return STATUS_INVALID_PARAMETER;
    }
    const auto* raw = static_cast<const BYTE*>(bytes);
    const ULONG count = length / FILTER_INSTRUCTION_SIZE;
    // Every path must end in a return: jumps only go forward and inside the program, so a path
    // that does not return runs into the last instruction, which must then be one.
    if ((ReadInstruction(raw, count - 1).code & 0x07) != BPF_RET) {
        return STATUS_INVALID_PARAMETER;
    }
    std::unique_ptr<DecodedInstruction[]> code(new (std::nothrow) DecodedInstruction[count]);
    if (!code) {
        return STATUS_INSUFFICIENT_RESOURCES;
    }
    bool usesMemory = false;
    for (ULONG i = 0; i < count; ++i) {
        if (!DecodeOne(ReadInstruction(raw, i), i, count, &code[i])) {
            return STATUS_INVALID_PARAMETER;
        }
        usesMemory = usesMemory || UsesMemory(code[i].op);
    }
    FuseLoadsWithJumps(code.get(), count);
    FuseEqualityChains(code.get(), count);
    const ULONG accept = ShortenJumpsToReturns(code.get(), count);

    program->code_ = std::move(code);
    program->count_ = count;
    program->usesMemory_ = usesMemory;
    program->accept_ = accept;
    return STATUS_SUCCESS;
}
