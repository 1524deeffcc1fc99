// Ours: a lock that one writer holds over several registry calls, shared by every thread and
// process that uses the same registry file. Each call is one transaction of its own, so a
// read-modify-write of several values (a list kept dense under consecutive names) needs this to
// stay whole against a second writer. Readers take nothing: they see each call's result whole,
// and a walk may meet a writer half way, as on Win32.
#pragma once

#include <string>

class RegistryLock {
  public:
    // Waits until the lock called `name` of the registry file in force is ours. Only writers
    // that take the same name exclude each other.
    explicit RegistryLock(const char* name);
    ~RegistryLock();
    RegistryLock(const RegistryLock&) = delete;
    RegistryLock& operator=(const RegistryLock&) = delete;

    // False when the lock file could not be opened or locked; the writer then goes on alone, as
    // the programs did, rather than dropping a write the user asked for.
    bool Held() const { return fd >= 0; }

  private:
    int fd = -1;
};

// The lock file of `name` beside the registry file: "<file>.<name>.lock".
std::string RegistryLockPath(const char* name);
