// The records' table: one record per control window, by handle, under one mutex.
//
// The table, not the window's extra bytes, holds the records: a thread that ends unlinks its
// windows without WM_NCDESTROY, and a reader on another thread must not find a record that is
// being freed. Looking up and copying under the table's mutex gives both.
#include "afx/controls/control_state.h"

#include <mutex>
#include <unordered_map>

#include "afx/controls/control_base.h"
#include "afx/controls/control_look.h"

namespace afx {
namespace {

struct StateTable {
    std::mutex mutex;
    std::unordered_map<HWND, ControlState> states;
    // Only windows that were given a look have one (control_look.h); it goes with the record.
    std::unordered_map<HWND, ControlLook> looks;
};

StateTable& States() {
    static StateTable* const table = new StateTable;
    return *table;
}

}  // namespace

std::optional<ControlState> ReadControlState(HWND window) {
    std::optional<ControlState> copy;
    WithControlState(window, [&](ControlState& state) { copy = state; });
    return copy;
}

bool WithControlState(HWND window, const std::function<void(ControlState&)>& body) {
    StateTable& table = States();
    std::lock_guard lock(table.mutex);
    const auto found = table.states.find(window);
    if (found == table.states.end()) {
        return false;
    }
    body(found->second);
    return true;
}

ControlLook ReadControlLook(HWND window) {
    StateTable& table = States();
    std::lock_guard lock(table.mutex);
    const auto found = table.looks.find(window);
    return found != table.looks.end() ? found->second : ControlLook{};
}

void ChangeControlLook(HWND window, const std::function<void(ControlLook&)>& change) {
    StateTable& table = States();
    std::lock_guard lock(table.mutex);
    if (table.states.count(window) != 0) {
        change(table.looks[window]);
    }
}

void KeepControlState(HWND window, UINT message, ControlState initial, CreationHookUse hook) {
    if (message == WM_NCCREATE) {
        if (hook == CreationHookUse::Run) {
            RunCreationHook(window);
        }
        StateTable& table = States();
        std::lock_guard lock(table.mutex);
        table.states.insert_or_assign(window, std::move(initial));
    } else if (message == WM_NCDESTROY) {
        StateTable& table = States();
        std::lock_guard lock(table.mutex);
        table.states.erase(window);
        table.looks.erase(window);
    }
}

}  // namespace afx
