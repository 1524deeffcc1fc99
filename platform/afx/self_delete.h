// Frames and views delete themselves when their window goes (PostNcDestroy). A creation that
// fails may or may not have had a window by then; the creator asks here whether the object is
// gone already before it deletes it itself. Per thread, as creation is.
#pragma once

namespace afx {

inline thread_local const void* lastSelfDeleted = nullptr;

inline void ForgetSelfDeleted() {
    lastSelfDeleted = nullptr;
}
inline void NoteSelfDeleted(const void* object) {
    lastSelfDeleted = object;
}
inline bool WasSelfDeleted(const void* object) {
    return lastSelfDeleted == object;
}

}  // namespace afx
