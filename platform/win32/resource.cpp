// The process's resource bundles and the lookups by number: strings, dialogs, menus, toolbars.
#include "win32/resource.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <mutex>

#include "win32/errors.h"
#include "win32/window_text.h"

namespace win32 {
namespace {

// Module handles look like the load addresses of modules, one 64 KB apart, never null.
constexpr ULONG_PTR kFirstModule = 0x00400000;
constexpr ULONG_PTR kModuleStep = 0x00010000;

// The mutex guards both other members. A slot's index is fixed for as long as its handle is in
// use, so slots are emptied but never erased; mainSlot is SIZE_MAX while there is no main bundle.
struct BundleTable {
    std::mutex mutex;
    std::vector<std::shared_ptr<const ResourceBundle>> slots;  // index = handle's number
    std::size_t mainSlot = SIZE_MAX;
};

// Created on first use and never deleted, so lookups made during static destruction still find a
// live table and mutex.
BundleTable& Bundles() {
    static BundleTable* const table = new BundleTable;
    return *table;
}

// Slot 2, for example, gives 0x00420000. SlotOfHandle is the inverse.
HINSTANCE HandleOfSlot(std::size_t slot) {
    return reinterpret_cast<HINSTANCE>(kFirstModule + slot * kModuleStep);
}

// Refuses values below the first handle or between two steps, such as 0x00408000. It doesn't know
// the table's size, so callers must still check the slot against it.
std::optional<std::size_t> SlotOfHandle(HINSTANCE module) {
    const auto value = reinterpret_cast<ULONG_PTR>(module);
    if (value < kFirstModule || (value - kFirstModule) % kModuleStep != 0) {
        return std::nullopt;
    }
    return (value - kFirstModule) / kModuleStep;
}

// The number a resource name stands for: MAKEINTRESOURCE or the "#123" form.
std::optional<UINT> NumberOf(LPCSTR name) {
    // A null name also counts as a number here, since its upper bits are zero, and gives 0.
    if (IS_INTRESOURCE(name)) {
        return static_cast<UINT>(reinterpret_cast<ULONG_PTR>(name));
    }
    if (name != nullptr && name[0] == '#' && name[1] != '\0') {
        UINT value = 0;
        // Builds the number digit by digit: "#123" goes through 1, 12 and 123. Any other character
        // rejects the whole name, and a lone "#" was already refused above.
        for (const char* p = name + 1; *p != '\0'; ++p) {
            if (*p < '0' || *p > '9') {
                return std::nullopt;
            }
            value = value * 10 + static_cast<UINT>(*p - '0');
        }
        return value;
    }
    return std::nullopt;
}

// Returns a pointer into the list itself, not to a copy, so it lives only as long as the list.
// With duplicate ids the first entry wins.
template <class List>
auto FindById(const List& list, UINT id) -> decltype(&list.front()) {
    for (const auto& entry : list) {
        if (entry.id == id) {
            return &entry;
        }
    }
    return nullptr;
}

}  // namespace

// Registering the same bundle object again returns its existing handle, so one unregister undoes
// any number of registrations. A null bundle gets a null handle.
HINSTANCE RegisterResourceBundle(std::shared_ptr<const ResourceBundle> bundle) {
    if (!bundle) {
        return nullptr;
    }
    BundleTable& table = Bundles();
    std::lock_guard lock(table.mutex);
    for (std::size_t i = 0; i < table.slots.size(); ++i) {
        if (table.slots[i] == bundle) {
            return HandleOfSlot(i);
        }
    }
    // Takes the lowest empty slot, growing the table only when there is none. A handle freed by
    // unregistering can therefore be given out again for another bundle.
    std::size_t slot = table.slots.size();
    for (std::size_t i = 0; i < table.slots.size(); ++i) {
        if (!table.slots[i]) {
            slot = i;
            break;
        }
    }
    if (slot == table.slots.size()) {
        table.slots.push_back(nullptr);
    }
    table.slots[slot] = std::move(bundle);
    // The first bundle to take a slot while there is no main one becomes the main one.
    if (table.mainSlot == SIZE_MAX) {
        table.mainSlot = slot;
    }
    return HandleOfSlot(slot);
}

void UnregisterResourceBundle(HINSTANCE module) {
    BundleTable& table = Bundles();
    std::lock_guard lock(table.mutex);
    const std::optional<std::size_t> slot = SlotOfHandle(module);
    if (!slot || *slot >= table.slots.size()) {
        return;
    }
    // Drops the table's reference only; a caller still holding the shared pointer keeps the bundle
    // alive. If this was the main bundle, no remaining one is promoted: null-module lookups find
    // nothing until a new bundle takes a slot.
    table.slots[*slot].reset();
    if (table.mainSlot == *slot) {
        table.mainSlot = SIZE_MAX;
    }
}

HINSTANCE MainResourceModule() {
    BundleTable& table = Bundles();
    std::lock_guard lock(table.mutex);
    return table.mainSlot == SIZE_MAX ? nullptr : HandleOfSlot(table.mainSlot);
}

// A null module means the main bundle. The shared pointer is copied under the lock, so the caller
// can read the bundle after the lock is released.
std::shared_ptr<const ResourceBundle> FindResourceBundle(HINSTANCE module) {
    BundleTable& table = Bundles();
    std::lock_guard lock(table.mutex);
    std::optional<std::size_t> slot;
    if (module == nullptr) {
        if (table.mainSlot != SIZE_MAX) {
            slot = table.mainSlot;
        }
    } else {
        slot = SlotOfHandle(module);
    }
    if (!slot || *slot >= table.slots.size()) {
        return nullptr;
    }
    return table.slots[*slot];
}

// Returns a snapshot in slot order, which differs from registration order once slots are reused.
std::vector<std::shared_ptr<const ResourceBundle>> RegisteredResourceBundles() {
    BundleTable& table = Bundles();
    std::lock_guard lock(table.mutex);
    std::vector<std::shared_ptr<const ResourceBundle>> bundles;
    for (const auto& slot : table.slots) {
        if (slot) {
            bundles.push_back(slot);
        }
    }
    return bundles;
}

// The pointers handed out stay valid while the bundle is registered: bundles are immutable.
const DialogResource* FindDialogResource(HINSTANCE module, LPCSTR name) {
    const auto bundle = FindResourceBundle(module);
    const std::optional<UINT> id = NumberOf(name);
    return bundle && id ? FindById(bundle->dialogs, *id) : nullptr;
}

const MenuResource* FindMenuResource(HINSTANCE module, LPCSTR name) {
    const auto bundle = FindResourceBundle(module);
    const std::optional<UINT> id = NumberOf(name);
    return bundle && id ? FindById(bundle->menus, *id) : nullptr;
}

const ToolbarResource* FindToolbarResource(HINSTANCE module, LPCSTR name) {
    const auto bundle = FindResourceBundle(module);
    const std::optional<UINT> id = NumberOf(name);
    return bundle && id ? FindById(bundle->toolbars, *id) : nullptr;
}

// Returns a copy of the text, so the result outlives the bundle, unlike the pointers from the
// dialog, menu and toolbar lookups.
std::optional<std::string> FindStringResource(HINSTANCE module, UINT id) {
    const auto bundle = FindResourceBundle(module);
    if (!bundle) {
        return std::nullopt;
    }
    const StringResource* entry = FindById(bundle->strings, id);
    if (entry == nullptr) {
        return std::nullopt;
    }
    return entry->text;
}

// Horizontal units are quarters of the base width, vertical ones eighths of the base height.
// Multiplying first keeps the fraction: with a base width of 6, 7 units give 42 / 4 = 10, where
// dividing first would give 6.
RECT DialogUnitsToPixels(const RECT& units) {
    return RECT{units.left * kDialogBaseUnitX / 4, units.top * kDialogBaseUnitY / 8,
                units.right * kDialogBaseUnitX / 4, units.bottom * kDialogBaseUnitY / 8};
}

// Reads only the first 24 bytes: the 8-byte signature, the IHDR chunk's length and type, then
// width at 16 and height at 20. A missing or shorter file gives no size.
std::optional<SIZE> ReadPngSize(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    unsigned char header[24];
    if (!file.read(reinterpret_cast<char*>(header), sizeof header)) {
        return std::nullopt;
    }
    static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (std::memcmp(header, kSignature, 8) != 0 || std::memcmp(header + 12, "IHDR", 4) != 0) {
        return std::nullopt;
    }
    // PNG stores numbers with the high byte first: 00 00 01 40 is 320.
    auto bigEndian = [&](int at) {
        return (static_cast<LONG>(header[at]) << 24) | (static_cast<LONG>(header[at + 1]) << 16) |
               (static_cast<LONG>(header[at + 2]) << 8) | static_cast<LONG>(header[at + 3]);
    };
    const LONG width = bigEndian(16);
    const LONG height = bigEndian(20);
    // A value with its top bit set comes out negative in LONG and is refused here along with zero.
    if (width <= 0 || height <= 0) {
        return std::nullopt;
    }
    return SIZE{width, height};
}

}  // namespace win32

int LoadStringA(HINSTANCE module, UINT id, LPSTR buffer, int size) {
    const std::optional<std::string> text = win32::FindStringResource(module, id);
    if (!text) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        if (buffer != nullptr && size > 0) {
            buffer[0] = '\0';
        }
        return 0;
    }
    if (buffer == nullptr) {
        return 0;
    }
    // With size 0, buffer is not a text buffer but the place for a pointer, so it must have room
    // for one. The bundle is searched again because text is a local copy that dies on return. The
    // length returned excludes the NUL.
    if (size == 0) {
        // The string itself, read-only: its storage lives as long as the bundle.
        const auto bundle = win32::FindResourceBundle(module);
        for (const auto& entry : bundle->strings) {
            if (entry.id == id) {
                const char* start = entry.text.c_str();
                std::memcpy(buffer, &start, sizeof start);
                return static_cast<int>(entry.text.size());
            }
        }
        return 0;
    }
    return win32::CopyTextOut(*text, buffer, size);
}

// Resource text is kept as UTF-8 and widened for each call. No wide string outlives the call, so
// size 0 returns 0 here instead of handing out a pointer as LoadStringA does.
int LoadStringW(HINSTANCE module, UINT id, LPWSTR buffer, int size) {
    const std::optional<std::string> text = win32::FindStringResource(module, id);
    if (!text) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        if (buffer != nullptr && size > 0) {
            buffer[0] = 0;
        }
        return 0;
    }
    if (buffer == nullptr || size <= 0) {
        return 0;
    }
    return win32::CopyTextOut(win32::Utf8ToWide(*text), buffer, size);
}
