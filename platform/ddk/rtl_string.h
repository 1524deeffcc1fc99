// Counted strings of the kernel side. Length and MaximumLength are in bytes; the buffer need not
// end with a NUL. "ANSI" here is the Latin-1 code page: every byte is one character of the same
// number, and a UTF-16 unit above 0xFF becomes '?' on the way back.
#pragma once

#include "win32/types.h"

using PWSTR = WCHAR*;
using PCWSTR = const WCHAR*;
using PCHAR = CHAR*;
using PCSZ = const CHAR*;

struct UNICODE_STRING {
    USHORT Length;
    USHORT MaximumLength;
    PWSTR Buffer;
};
using PUNICODE_STRING = UNICODE_STRING*;
using PCUNICODE_STRING = const UNICODE_STRING*;

struct ANSI_STRING {
    USHORT Length;
    USHORT MaximumLength;
    PCHAR Buffer;
};
using PANSI_STRING = ANSI_STRING*;
using PCANSI_STRING = const ANSI_STRING*;
using STRING = ANSI_STRING;
using PSTRING = ANSI_STRING*;

// Point the string at a NUL-terminated text (or at nothing when source is null).
void RtlInitUnicodeString(PUNICODE_STRING destination, PCWSTR source);
void RtlInitAnsiString(PANSI_STRING destination, PCSZ source);

// With allocate, the destination gets a buffer of its own (one more character for a NUL) that
// RtlFreeUnicodeString/RtlFreeAnsiString release. Without, the text must fit the destination's
// MaximumLength (STATUS_BUFFER_OVERFLOW otherwise); a NUL is added when room remains.
NTSTATUS RtlAnsiStringToUnicodeString(PUNICODE_STRING destination, PCANSI_STRING source,
                                      BOOLEAN allocateDestination);
NTSTATUS RtlUnicodeStringToAnsiString(PANSI_STRING destination, PCUNICODE_STRING source,
                                      BOOLEAN allocateDestination);
void RtlFreeUnicodeString(PUNICODE_STRING string);
void RtlFreeAnsiString(PANSI_STRING string);

BOOLEAN RtlEqualUnicodeString(PCUNICODE_STRING string1, PCUNICODE_STRING string2,
                              BOOLEAN caseInsensitive);
// Copies as much of source as destination holds; a null source makes destination empty.
void RtlCopyUnicodeString(PUNICODE_STRING destination, PCUNICODE_STRING source);
WCHAR RtlUpcaseUnicodeChar(WCHAR sourceCharacter);
