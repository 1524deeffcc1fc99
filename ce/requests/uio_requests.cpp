#include "uio_requests.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <vector>

#include "iowindow/io_window.h"
#include "ndisuio/ndisuio_defs.h"
#include "private_oids.h"
#include "win32/errors.h"
#include "win32/file.h"
#include "win32/le.h"

HANDLE UioHandle = INVALID_HANDLE_VALUE;

namespace {

// The driver reads the device name through the pointer in the buffer, from the caller's memory:
// it must lie in the process's I/O window, so the name is copied there for the request.
iowindow::IoBuffer WindowCopyOf(LPCWSTR deviceName) {
    size_t length = 0;
    if (deviceName != nullptr) {
        while (length < kNdisUioMaxNameChars && deviceName[length] != 0) {
            ++length;
        }
    }
    iowindow::IoBuffer copy = iowindow::IoWindow::ForProcess()->Allocate((length + 1) * 2);
    if (copy && length > 0) {
        std::memcpy(copy.Data(), deviceName, length * 2);
    }
    return copy;
}

// One request through the zero-filled buffer: Oid, ptcDeviceName (the name's copy in the
// window), `dataLength` bytes of `data`, `inputLength` bytes sent; the answer comes back into
// `buffer`. FALSE with the last error set on failure.
BOOL SendUioRequest(HANDLE handle, DWORD code, LPCWSTR deviceName, NDIS_OID oid, LPCVOID data,
                    ULONG dataLength, ULONG inputLength, std::span<BYTE> buffer, DWORD* returned) {
    const iowindow::IoBuffer name = WindowCopyOf(deviceName);
    if (!name) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    std::memset(buffer.data(), 0, buffer.size());
    le::Store<ULONG>(buffer.data() + kUioOidOffset, oid);
    le::Store<ULONG>(buffer.data() + kUioDeviceNameOffset, name.UserAddress());
    if (dataLength > 0) {
        std::memcpy(buffer.data() + kUioDataOffset, data, dataLength);
    }
    return DeviceIoControl(handle, code, buffer.data(), inputLength, buffer.data(),
                           static_cast<DWORD>(buffer.size()), returned, nullptr);
}

}  // namespace

HANDLE UioOpen() {
    return CreateFileW(kNdisUioDeviceName, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OVERLAPPED, INVALID_HANDLE_VALUE);
}

BOOL UioClose(HANDLE handle) {
    if (handle != INVALID_HANDLE_VALUE) {
        CloseHandle(handle);
    }
    return TRUE;
}

BOOL UioQueryOid(HANDLE handle, LPCWSTR deviceName, NDIS_OID oid, PVOID output, ULONG length,
                 ULONG* bytesReturned) {
    if (output == nullptr || bytesReturned == nullptr) {
        return FALSE;
    }
    // An answer longer than the data area (the Site Survey's list of many networks) gets a
    // data area as long as the caller's output, so the adapter can give it whole.
    std::vector<BYTE> buffer(std::max<size_t>(UioRequestSize, size_t{kUioDataOffset} + length));
    DWORD returned = 0;
    if (!SendUioRequest(handle, IOCTL_NDISUIO_QUERY_OID_VALUE, deviceName, oid, nullptr, 0,
                        static_cast<ULONG>(buffer.size()), buffer, &returned)) {
        return FALSE;
    }
    *bytesReturned = returned;
    std::memcpy(output, buffer.data() + kUioDataOffset, length);
    return TRUE;
}

BOOL UioSetOid(HANDLE handle, LPCWSTR deviceName, NDIS_OID oid, LPCVOID data, ULONG length,
               ULONG* bytesReturned) {
    if (bytesReturned == nullptr) {
        return FALSE;
    }
    if (length > UioDataSize || (data == nullptr && length != 0)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    BYTE buffer[UioRequestSize];
    DWORD returned = 0;
    const ULONG input = static_cast<ULONG>(kUioDataOffset) + std::max<ULONG>(length, sizeof(ULONG));
    if (!SendUioRequest(handle, IOCTL_NDISUIO_SET_OID_VALUE, deviceName, oid, data, length, input,
                        buffer, &returned)) {
        return FALSE;
    }
    *bytesReturned = returned;
    return TRUE;
}

DWORD UioQueryUlong(HANDLE handle, LPCWSTR deviceName, NDIS_OID oid, ULONG* value) {
    if (value == nullptr) {
        return 1;
    }
    ULONG returned = 0;
    if (!UioQueryOid(handle, deviceName, oid, value, sizeof(ULONG), &returned)) {
        return GetLastError();
    }
    return 0;
}

BOOL UioReadPrivate(HANDLE handle, LPCWSTR deviceName, BYTE start, PVOID destination,
                    USHORT length) {
    if (destination == nullptr || length > UioDataSize - 4) {
        return FALSE;
    }
    // The payload travels as the query's data: operation, start offset, 16-bit count, then six
    // zero bytes; the answer starts at its byte 4.
    BYTE payload[10] = {KsPrivateReadOperation, start};
    le::Store<USHORT>(payload + 2, length);
    BYTE buffer[UioRequestSize];
    DWORD returned = 0;
    if (!SendUioRequest(handle, IOCTL_NDISUIO_QUERY_OID_VALUE, deviceName, OID_KS_PRIVATE_READ,
                        payload, sizeof payload, UioRequestSize, buffer, &returned)) {
        return FALSE;
    }
    std::memcpy(destination, buffer + kUioDataOffset + 4, length);
    return TRUE;
}
