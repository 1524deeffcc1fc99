#include "profile_save.h"

// The writing side of the store arrives with the profile dialog; until then nothing is saved.
void SaveCurrentAsProfile() {}
