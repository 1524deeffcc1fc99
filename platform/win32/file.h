// The file and device calls of user mode: CreateFile on a device ("\\.\Name", or a stream
// device such as "UIO1:"), DeviceIoControl, ReadFile, WriteFile, CancelIo, GetOverlappedResult
// and CloseHandle of such handles. Each request goes to the kernel side through the process's
// DeviceChannel (file_channel.h).
//
// With an OVERLAPPED on a handle opened with FILE_FLAG_OVERLAPPED, a request that pends returns
// FALSE with ERROR_IO_PENDING; when it ends, Internal (its NTSTATUS) and InternalHigh (its byte
// count) are filled and hEvent (or, without one, the file) is signalled. Every other call blocks
// in a platform wait until its request ends.
#pragma once

#include "win32/sync.h"
#include "win32/types.h"

inline constexpr DWORD GENERIC_READ = 0x80000000;
inline constexpr DWORD GENERIC_WRITE = 0x40000000;
inline constexpr DWORD FILE_SHARE_READ = 0x00000001;
inline constexpr DWORD FILE_SHARE_WRITE = 0x00000002;
inline constexpr DWORD CREATE_NEW = 1;
inline constexpr DWORD CREATE_ALWAYS = 2;
inline constexpr DWORD OPEN_EXISTING = 3;
inline constexpr DWORD OPEN_ALWAYS = 4;
inline constexpr DWORD TRUNCATE_EXISTING = 5;
inline constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x00000080;
inline constexpr DWORD FILE_FLAG_OVERLAPPED = 0x40000000;

struct OVERLAPPED {
    ULONG_PTR Internal;      // the request's NTSTATUS; STATUS_PENDING while it runs
    ULONG_PTR InternalHigh;  // the bytes it transferred
    union {
        struct {
            DWORD Offset;
            DWORD OffsetHigh;
        };
        PVOID Pointer;
    };
    HANDLE hEvent;
};
using LPOVERLAPPED = OVERLAPPED*;

HANDLE CreateFileA(LPCSTR fileName, DWORD desiredAccess, DWORD shareMode,
                   LPSECURITY_ATTRIBUTES securityAttributes, DWORD creationDisposition,
                   DWORD flagsAndAttributes, HANDLE templateFile);
HANDLE CreateFileW(LPCWSTR fileName, DWORD desiredAccess, DWORD shareMode,
                   LPSECURITY_ATTRIBUTES securityAttributes, DWORD creationDisposition,
                   DWORD flagsAndAttributes, HANDLE templateFile);
BOOL DeviceIoControl(HANDLE device, DWORD ioControlCode, LPVOID inBuffer, DWORD inBufferSize,
                     LPVOID outBuffer, DWORD outBufferSize, LPDWORD bytesReturned,
                     LPOVERLAPPED overlapped);
// Not a Win32 call but the suite's own: device controls on one device that the caller would
// make one after the other, each waiting for its end, handed to the kernel side together (one
// wake-up of simhost and of the caller for the lot, rather than one per request). They reach
// the driver in this order. Each item ends as that DeviceIoControl without an OVERLAPPED would:
// `succeeded`, `bytesReturned`, and on failure `error` and the request's NTSTATUS in `status`.
// FALSE with ERROR_INVALID_HANDLE (no item run) when `device` is no open device.
struct DeviceIoControlItem {
    DWORD ioControlCode = 0;
    LPVOID inBuffer = nullptr;
    DWORD inBufferSize = 0;
    LPVOID outBuffer = nullptr;
    DWORD outBufferSize = 0;
    DWORD bytesReturned = 0;
    BOOL succeeded = FALSE;
    DWORD error = 0;
    NTSTATUS status = 0;
};
BOOL DeviceIoControlBatch(HANDLE device, DeviceIoControlItem* items, DWORD count);
BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD bytesToRead, LPDWORD bytesRead,
              LPOVERLAPPED overlapped);
BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD bytesToWrite, LPDWORD bytesWritten,
               LPOVERLAPPED overlapped);
// Cancels every request of the file that is still running (not only the calling thread's):
// the kernel side knows requests by file, and the suite cancels from the thread that waits.
BOOL CancelIo(HANDLE file);
BOOL GetOverlappedResult(HANDLE file, LPOVERLAPPED overlapped, LPDWORD bytesTransferred, BOOL wait);
