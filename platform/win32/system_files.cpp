#include "win32/system_files.h"

#include <cstring>
#include <mutex>

#include "win32/errors.h"

namespace win32 {

namespace {

struct SourceTable {
    std::mutex mutex;
    std::shared_ptr<SystemFileSource> source;
};

SourceTable& Table() {
    static SourceTable* const table = new SourceTable;  // outlives static destruction
    return *table;
}

std::shared_ptr<SystemFileSource> Source() {
    SourceTable& table = Table();
    std::lock_guard lock(table.mutex);
    return table.source;
}

}  // namespace

void SetSystemFileSource(std::shared_ptr<SystemFileSource> source) {
    SourceTable& table = Table();
    std::lock_guard lock(table.mutex);
    table.source = std::move(source);
}

}  // namespace win32

using namespace win32;

UINT GetSystemDirectoryA(LPSTR buffer, UINT size) {
    std::shared_ptr<SystemFileSource> source = Source();
    const std::string directory = source ? source->SystemDirectory() : std::string();
    if (directory.empty()) {
        SetLastError(ERROR_DEVICE_NOT_CONNECTED);
        return 0;
    }
    if (buffer == nullptr || size <= directory.size()) {
        return static_cast<UINT>(directory.size() + 1);
    }
    std::memcpy(buffer, directory.c_str(), directory.size() + 1);
    return static_cast<UINT>(directory.size());
}

BOOL CopyFileA(LPCSTR existingFileName, LPCSTR newFileName, BOOL failIfExists) {
    if (existingFileName == nullptr || newFileName == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (std::strlen(existingFileName) >= MAX_PATH || std::strlen(newFileName) >= MAX_PATH) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return FALSE;
    }
    std::shared_ptr<SystemFileSource> source = Source();
    const DWORD error = source ? source->CopyFile(existingFileName, newFileName, failIfExists != 0)
                               : static_cast<DWORD>(ERROR_DEVICE_NOT_CONNECTED);
    SetLastError(error);
    return error == ERROR_SUCCESS ? TRUE : FALSE;
}

ULONG _inpd(USHORT port) {
    std::shared_ptr<SystemFileSource> source = Source();
    DWORD error = ERROR_DEVICE_NOT_CONNECTED;
    const ULONG value = source ? source->ReadPort(port, &error) : 0xFFFFFFFFu;
    return error == ERROR_SUCCESS ? value : 0xFFFFFFFFu;
}

ULONG _outpd(USHORT port, ULONG value) {
    if (std::shared_ptr<SystemFileSource> source = Source()) {
        source->WritePort(port, value);
    }
    return value;  // as the runtime's: the value written
}
