/*
 * Turns the NTSTATUS of a request into a Win32 error by searching a constant table from top to
 * bottom, falling back on the status's severity when no row matches. It keeps no state and leaves
 * setting the last error to the caller.
 */
#include "win32/file_status.h"

#include "win32/errors.h"

namespace win32 {

DWORD Win32ErrorFromStatus(NTSTATUS status) {
    // The kernel side's name, kept there with its other object-name statuses.
    constexpr NTSTATUS kObjectNameInvalid = status_detail::Value(0xC0000033);
    struct Pair {
        NTSTATUS status;
        LONG error;
    };
    // STATUS_PENDING needs its row although NT_SUCCESS accepts it: the fallback would report
    // ERROR_SUCCESS for a request that is still running.
    static constexpr Pair kPairs[] = {
        {STATUS_SUCCESS, ERROR_SUCCESS},
        {STATUS_PENDING, ERROR_IO_PENDING},
        {STATUS_BUFFER_OVERFLOW, ERROR_MORE_DATA},
        {STATUS_NO_MORE_ENTRIES, ERROR_NO_MORE_ITEMS},
        {STATUS_UNSUCCESSFUL, ERROR_GEN_FAILURE},
        {STATUS_NOT_IMPLEMENTED, ERROR_INVALID_FUNCTION},
        {STATUS_ACCESS_VIOLATION, ERROR_NOACCESS},
        {STATUS_INVALID_HANDLE, ERROR_INVALID_HANDLE},
        {STATUS_INVALID_PARAMETER, ERROR_INVALID_PARAMETER},
        {STATUS_NO_SUCH_DEVICE, ERROR_FILE_NOT_FOUND},
        {STATUS_INVALID_DEVICE_REQUEST, ERROR_INVALID_FUNCTION},
        {STATUS_NO_MEMORY, ERROR_NOT_ENOUGH_MEMORY},
        {STATUS_ACCESS_DENIED, ERROR_ACCESS_DENIED},
        {STATUS_BUFFER_TOO_SMALL, ERROR_INSUFFICIENT_BUFFER},
        {kObjectNameInvalid, ERROR_INVALID_NAME},
        {STATUS_OBJECT_NAME_NOT_FOUND, ERROR_FILE_NOT_FOUND},
        {STATUS_INSUFFICIENT_RESOURCES, ERROR_NOT_ENOUGH_MEMORY},
        {STATUS_NOT_SUPPORTED, ERROR_NOT_SUPPORTED},
        {STATUS_CANCELLED, ERROR_OPERATION_ABORTED},
        {STATUS_DEVICE_DOES_NOT_EXIST, ERROR_DEV_NOT_EXIST},
        {STATUS_PIPE_BROKEN, ERROR_BROKEN_PIPE},
    };
    for (const Pair& pair : kPairs) {
        if (pair.status == status) {
            return static_cast<DWORD>(pair.error);
        }
    }
    // NT_SUCCESS accepts success and informational values only, so an unlisted warning such as
    // 0x80000006 becomes ERROR_GEN_FAILURE, as an unlisted error does.
    return NT_SUCCESS(status) ? ERROR_SUCCESS : ERROR_GEN_FAILURE;
}

}  // namespace win32
