// An advisory lock file beside the registry file. flock() belongs to the open file description,
// so two threads of one process exclude each other too (each opens the file anew), and the
// system drops the lock of a process that dies while holding it.
#include "registry/registry_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "registry/registry.h"

std::string RegistryLockPath(const char* name) {
    return RegistryGetDatabasePath() + "." + name + ".lock";
}

RegistryLock::RegistryLock(const char* name) {
    // One call first, so the registry's directory exists (it is made with the file).
    HKEY root = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, nullptr, 0, KEY_READ, &root) == ERROR_SUCCESS) {
        RegCloseKey(root);
    }
    // Private to the user, like the registry file.
    const int file = open(RegistryLockPath(name).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (file < 0) {
        return;
    }
    int rc = 0;
    while ((rc = flock(file, LOCK_EX)) != 0 && errno == EINTR) {
    }
    if (rc != 0) {
        close(file);
        return;
    }
    fd = file;
}

RegistryLock::~RegistryLock() {
    if (fd >= 0) {
        // Closing the description releases the lock.
        close(fd);
    }
}
