/*
 * Initialises, converts, compares and copies counted strings, whose Length and MaximumLength are
 * in bytes. The Init functions point at the caller's text without copying it, while the
 * conversions write to the caller's buffer or, on request, to a new one that the matching Free
 * function releases. Both conversions reserve space through PrepareDestination, fill it one
 * character per unit and then add a NUL if there is room.
 */
#include "ddk/rtl_string.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "ddk/ke_status.h"

namespace {

// The largest even number a USHORT holds: 32767 UTF-16 units.
constexpr ULONG kMaxCountedBytes = 0xFFFE;

// Longer text is cut at the limit before the cast; without that, 32768 WCHARs (65536 bytes) would
// wrap to a length of 0. The text must not be null.
template <typename Char>
USHORT TextBytes(const Char* text) {
    size_t count = 0;
    while (text[count] != 0) {
        ++count;
    }
    return static_cast<USHORT>(std::min<size_t>(count * sizeof(Char), kMaxCountedBytes));
}

// Gives destination a buffer of `bytes` plus a NUL, or checks that the caller's one is big
// enough. Returns the status the conversion ends with when it cannot go on.
template <typename String, typename Char>
NTSTATUS PrepareDestination(String* destination, ULONG bytes, BOOLEAN allocate) {
    if (allocate) {
        ULONG capacity = bytes + sizeof(Char);
        Char* buffer = new (std::nothrow) Char[capacity / sizeof(Char)];
        if (buffer == nullptr) {
            return STATUS_NO_MEMORY;
        }
        destination->Buffer = buffer;
        destination->MaximumLength = static_cast<USHORT>(capacity);
    } else if (bytes > destination->MaximumLength) {
        // Only the text has to fit, not a NUL. On this path the destination is left unchanged.
        return STATUS_BUFFER_OVERFLOW;
    }
    destination->Length = static_cast<USHORT>(bytes);
    return STATUS_SUCCESS;
}

// With Length 6 and MaximumLength 8 a WCHAR string gets its NUL at index 3; with MaximumLength 7
// nothing is written.
template <typename String, typename Char>
void TerminateIfRoom(String* destination) {
    if (destination->Length + sizeof(Char) <= destination->MaximumLength) {
        destination->Buffer[destination->Length / sizeof(Char)] = 0;
    }
}

}  // namespace

// The source must outlive the string. For u"Eth", Length is 6 and MaximumLength 8, which counts
// the NUL; a null source gives zero for both.
void RtlInitUnicodeString(PUNICODE_STRING destination, PCWSTR source) {
    USHORT bytes = source != nullptr ? TextBytes(source) : 0;
    destination->Length = bytes;
    destination->MaximumLength = source != nullptr ? static_cast<USHORT>(bytes + sizeof(WCHAR)) : 0;
    destination->Buffer = const_cast<PWSTR>(source);
}

void RtlInitAnsiString(PANSI_STRING destination, PCSZ source) {
    USHORT bytes = source != nullptr ? TextBytes(source) : 0;
    destination->Length = bytes;
    destination->MaximumLength = source != nullptr ? static_cast<USHORT>(bytes + 1) : 0;
    destination->Buffer = const_cast<PCHAR>(source);
}

NTSTATUS RtlAnsiStringToUnicodeString(PUNICODE_STRING destination, PCANSI_STRING source,
                                      BOOLEAN allocateDestination) {
    ULONG bytes = ULONG{source->Length} * sizeof(WCHAR);
    if (bytes > kMaxCountedBytes) {
        return STATUS_INVALID_PARAMETER_2;
    }
    NTSTATUS status =
        PrepareDestination<UNICODE_STRING, WCHAR>(destination, bytes, allocateDestination);
    if (!NT_SUCCESS(status)) {
        return status;
    }
    for (USHORT i = 0; i < source->Length; ++i) {
        // Going through UCHAR stops sign extension: byte 0xE9 becomes 0x00E9, not 0xFFE9 where
        // CHAR is signed.
        destination->Buffer[i] = static_cast<WCHAR>(static_cast<UCHAR>(source->Buffer[i]));
    }
    TerminateIfRoom<UNICODE_STRING, WCHAR>(destination);
    return STATUS_SUCCESS;
}

NTSTATUS RtlUnicodeStringToAnsiString(PANSI_STRING destination, PCUNICODE_STRING source,
                                      BOOLEAN allocateDestination) {
    ULONG count = source->Length / sizeof(WCHAR);
    NTSTATUS status =
        PrepareDestination<ANSI_STRING, CHAR>(destination, count, allocateDestination);
    if (!NT_SUCCESS(status)) {
        return status;
    }
    for (ULONG i = 0; i < count; ++i) {
        WCHAR unit = source->Buffer[i];
        // A surrogate pair is two units and so becomes two question marks.
        destination->Buffer[i] = unit <= 0xFF ? static_cast<CHAR>(unit) : '?';
    }
    TerminateIfRoom<ANSI_STRING, CHAR>(destination);
    return STATUS_SUCCESS;
}

// Meant for buffers a conversion allocated with new[], not for strings set by
// RtlInitUnicodeString. Clearing the string makes a second call delete null, which does nothing.
void RtlFreeUnicodeString(PUNICODE_STRING string) {
    delete[] string->Buffer;
    *string = UNICODE_STRING{};
}

void RtlFreeAnsiString(PANSI_STRING string) {
    delete[] string->Buffer;
    *string = ANSI_STRING{};
}

WCHAR RtlUpcaseUnicodeChar(WCHAR c) {
    // Latin-1 covers every name the kernel side compares (device and adapter names).
    bool lowerAscii = c >= u'a' && c <= u'z';
    // 0xE9 becomes 0xC9. 0xF7 is the division sign, not a letter, and 0xFF stays as it is because
    // its capital lies outside Latin-1.
    bool lowerLatin1 = c >= 0xE0 && c <= 0xFE && c != 0xF7;
    return lowerAscii || lowerLatin1 ? static_cast<WCHAR>(c - 0x20) : c;
}

BOOLEAN RtlEqualUnicodeString(PCUNICODE_STRING string1, PCUNICODE_STRING string2,
                              BOOLEAN caseInsensitive) {
    if (string1->Length != string2->Length) {
        return FALSE;
    }
    ULONG count = string1->Length / sizeof(WCHAR);
    for (ULONG i = 0; i < count; ++i) {
        WCHAR a = string1->Buffer[i];
        WCHAR b = string2->Buffer[i];
        if (caseInsensitive) {
            a = RtlUpcaseUnicodeChar(a);
            b = RtlUpcaseUnicodeChar(b);
        }
        if (a != b) {
            return FALSE;
        }
    }
    return TRUE;
}

void RtlCopyUnicodeString(PUNICODE_STRING destination, PCUNICODE_STRING source) {
    if (source == nullptr) {
        destination->Length = 0;
        return;
    }
    USHORT bytes = std::min(source->Length, destination->MaximumLength);
    // Rounds down to whole units: with room for 7 bytes, 6 are copied. Longer text is cut without
    // an error.
    bytes &= static_cast<USHORT>(~1u);
    std::memmove(destination->Buffer, source->Buffer, bytes);
    destination->Length = bytes;
    TerminateIfRoom<UNICODE_STRING, WCHAR>(destination);
}
