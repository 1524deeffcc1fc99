// Changing the list of profiles as a whole: adding or replacing by name, deleting with the
// numbers after it moved down, deleting all. Each keeps the numbering dense and runs under the
// store's lock, so two programs saving or deleting at once lose no profile and leave no gap.
#pragma once

#include <string>

#include "profile_record.h"

// The lock every writer of the list takes (a lock file beside the registry file).
inline constexpr const char* ProfileStoreLockName = "profiles";

// Writes the record over the first profile with its exact name, else at the first missing
// number. Returns the number written, or -1 when the registry refused the write.
int StoreProfileByName(const ProfileRecord& record);
// Deletes the first profile named `name` and moves every later one down by one number. Returns
// the number it had, or -1 when no profile has that name.
int DeleteProfileByName(const std::string& name);
// Deletes profile0, profile1, ... up to the first missing number; returns how many went.
int DeleteAllProfileRecords();
