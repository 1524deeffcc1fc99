// Pictures (bitmaps, icons, cursors) as models with their size, raw resources of the program's
// own types, accelerator tables and the keyboard's shift state.
#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>

#include "win32/errors.h"
#include "win32/image_pixels.h"
#include "win32/messages.h"
#include "win32/resource.h"
#include "win32/window_text.h"

namespace win32 {
namespace {

// A picture as the handle table keeps it. LoadPicture fills in `file` and leaves `pixels` null
// until ImagePixelsOf asks for them; CreateBitmap has no file and may set `pixels` at once; a
// system picture has neither, so only its size is known.
struct ImageObject {
    ImageKind kind = ImageKind::Bitmap;
    SIZE size{};
    UINT id = 0;
    bool shared = false;  // system pictures are never freed
    std::string file;     // a resource's PNG, decoded when its pixels are first asked for
    std::shared_ptr<const ImagePixels> pixels;
};

// One mutex guards the map, the handle counter and the current cursor. Handles are numbers looked
// up in the map, not pointers, so a freed or foreign handle is simply not found instead of being
// dereferenced.
struct ImageTable {
    std::mutex mutex;
    std::map<ULONG_PTR, ImageObject> images;
    // Handles go up by 4 (0x3000, 0x3004, ...) and are not used again after a free, so an old
    // handle does not come to name a newer picture.
    ULONG_PTR next = 0x3000;
    HCURSOR cursor = nullptr;
};

// Made on first use and not deleted, so that code running while the process exits can still use
// its handles, whatever the order in which statics are destroyed.
ImageTable& Images() {
    static ImageTable* const table = new ImageTable;
    return *table;
}

// Stores a copy of the picture under a new handle. The caller must not hold the table's mutex,
// since std::mutex cannot be locked twice by one thread.
HANDLE AddImage(const ImageObject& image) {
    ImageTable& table = Images();
    std::lock_guard lock(table.mutex);
    const ULONG_PTR handle = table.next;
    table.next += 4;
    table.images[handle] = image;
    return reinterpret_cast<HANDLE>(handle);
}

// "res" and "a.png" give "res/a.png", and "res/" gives the same. An absolute file or an empty
// directory leaves the file as it is. An empty file stays empty rather than becoming the
// directory, as an empty name means "no file" to ImagePixelsOf.
std::string JoinPath(const std::string& directory, const std::string& file) {
    if (file.empty() || file[0] == '/' || directory.empty()) {
        return file;
    }
    return directory.back() == '/' ? directory + file : directory + "/" + file;
}

// A resource file's pixels, decoded once for the process: programs load the same picture again
// on every paint. Null for a file that does not decode (asked again next time).
std::shared_ptr<const ImagePixels> DecodedFile(const std::string& file) {
    static std::mutex mutex;
    static auto* const decoded = new std::map<std::string, std::shared_ptr<const ImagePixels>>;
    {
        std::lock_guard lock(mutex);
        if (const auto found = decoded->find(file); found != decoded->end()) {
            return found->second;
        }
    }
    // Decoded without the lock, so a slow file does not hold up callers who want another one. Two
    // threads may therefore decode the same file at the same time.
    std::optional<ImagePixels> pixels = DecodePngFile(file);
    if (!pixels) {
        return nullptr;
    }
    auto kept = std::make_shared<const ImagePixels>(std::move(*pixels));
    std::lock_guard lock(mutex);
    // If another thread stored this file first, emplace keeps that entry, and both callers get the
    // same pixels object.
    return decoded->emplace(file, std::move(kept)).first->second;
}

// The system's cursors and icons: fixed sizes, one shared handle per number.
HANDLE SystemImage(ImageKind kind, UINT id) {
    static std::mutex mutex;
    static std::map<std::pair<int, UINT>, HANDLE>* const made =
        new std::map<std::pair<int, UINT>, HANDLE>;
    // Held from the lookup until the handle is stored, so two threads cannot make two handles for
    // one number. AddImage takes the image table's mutex inside this one; code that holds the
    // table's mutex must not call here.
    std::lock_guard lock(mutex);
    // The kind is part of the key because the numbers overlap: 32512 is both IDC_ARROW and
    // IDI_APPLICATION.
    const auto key = std::make_pair(static_cast<int>(kind), id);
    if (const auto found = made->find(key); found != made->end()) {
        return found->second;
    }
    const LONG side = kind == ImageKind::Cursor ? 32 : 32;
    // Marked as shared, so FreeImage leaves the entry in place and the handle remembered here
    // stays valid.
    const HANDLE handle = AddImage(ImageObject{kind, SIZE{side, side}, id, true, {}, nullptr});
    (*made)[key] = handle;
    return handle;
}

// The common path of the bitmap, icon and cursor loaders. Only numbers are looked up; a name that
// is a real string is refused. Each load from a bundle makes a new handle for the caller to free,
// while a system picture gives the same handle each time.
HANDLE LoadPicture(HINSTANCE module, LPCSTR name, ImageKind kind) {
    if (!IS_INTRESOURCE(name)) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    const UINT id = static_cast<UINT>(reinterpret_cast<ULONG_PTR>(name));
    // With a null module, icon and cursor numbers from 32512 up belong to the system and do not
    // reach the bundle. Lower numbers, and bitmaps of any number, are looked up in the program's
    // own bundle.
    if (module == nullptr && kind != ImageKind::Bitmap && id >= 32512) {
        return SystemImage(kind, id);
    }
    // The shared pointer keeps the bundle alive during the search, even if another thread
    // unregisters it meanwhile.
    const auto bundle = FindResourceBundle(module);
    if (!bundle) {
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return nullptr;
    }
    for (const ImageResource& image : bundle->images) {
        if (image.kind == kind && image.id == id) {
            // Only the size is read now, so loading stays cheap; the pixels wait for
            // ImagePixelsOf. The first entry that matches decides: if its file cannot be read,
            // later entries of the same number are not tried.
            const std::optional<SIZE> size = ReadPngSize(JoinPath(bundle->directory, image.file));
            if (!size) {
                SetLastError(ERROR_FILE_NOT_FOUND);
                return nullptr;
            }
            return AddImage(ImageObject{kind, *size, id, false,
                                        JoinPath(bundle->directory, image.file), nullptr});
        }
    }
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
}

// A number passes through unchanged, as it must not be read as text. A real string is converted
// into `storage`, and the result points into it, so `storage` has to outlive the use of the
// returned name.
LPCSTR NarrowName(LPCWSTR name, std::string& storage) {
    if (IS_INTRESOURCE(name)) {
        return reinterpret_cast<LPCSTR>(name);
    }
    storage = WideToUtf8(name);
    return storage.c_str();
}

// The kind must match too: DestroyIcon on a bitmap's handle fails and leaves the bitmap alone.
// Freeing a shared picture reports success but keeps it.
bool FreeImage(HANDLE handle, ImageKind kind) {
    ImageTable& table = Images();
    std::lock_guard lock(table.mutex);
    const auto found = table.images.find(reinterpret_cast<ULONG_PTR>(handle));
    if (found == table.images.end() || found->second.kind != kind) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    if (!found->second.shared) {
        // This drops only the table's reference to the pixels. Whoever got them from ImagePixelsOf
        // can go on using them.
        table.images.erase(found);
    }
    return true;
}

// Accelerator tables.
struct AcceleratorTables {
    std::mutex mutex;
    std::map<ULONG_PTR, std::vector<ACCEL>> tables;
    // Counted in steps of 4 like the picture handles, but kept in a map of its own, so equal
    // numbers in the two tables do not get mixed up.
    ULONG_PTR next = 0x5000;
};

AcceleratorTables& Accelerators() {
    static AcceleratorTables* const tables = new AcceleratorTables;
    return *tables;
}

// One flag for each key code, all up at the start. They are atomic so that one thread can record
// keys while another reads them without a lock.
std::array<std::atomic<bool>, 256>& KeysDown() {
    static std::array<std::atomic<bool>, 256> keys{};
    return keys;
}

// Raw resources read once and kept for the process.
std::mutex& RawMutex() {
    static std::mutex mutex;
    return mutex;
}
// Keyed by the address of the bundle's entry and guarded by RawMutex. LoadResource hands out the
// addresses of these vectors; map nodes do not move, so they stay valid as more resources are
// added.
std::map<const DataResource*, std::vector<BYTE>>& RawData() {
    static auto* const data = new std::map<const DataResource*, std::vector<BYTE>>;
    return *data;
}

}  // namespace

// Each output may be null when the caller does not need it. When the handle is unknown, the
// outputs are left untouched.
bool DescribeImage(HANDLE image, ImageKind* kind, SIZE* size, UINT* id) {
    ImageTable& table = Images();
    std::lock_guard lock(table.mutex);
    const auto found = table.images.find(reinterpret_cast<ULONG_PTR>(image));
    if (found == table.images.end()) {
        return false;
    }
    if (kind != nullptr) {
        *kind = found->second.kind;
    }
    if (size != nullptr) {
        *size = found->second.size;
    }
    if (id != nullptr) {
        *id = found->second.id;
    }
    return true;
}

// Gives the pixels held in the table, or decodes the picture's file and remembers the result in
// its entry. Null means an unknown handle, a picture known only by its size, or a file that does
// not decode.
std::shared_ptr<const ImagePixels> ImagePixelsOf(HANDLE image) {
    ImageTable& table = Images();
    std::string file;
    {
        std::lock_guard lock(table.mutex);
        const auto found = table.images.find(reinterpret_cast<ULONG_PTR>(image));
        if (found == table.images.end()) {
            return nullptr;
        }
        if (found->second.pixels || found->second.file.empty()) {
            return found->second.pixels;
        }
        file = found->second.file;
    }
    // Decoded outside the lock (other pictures are read meanwhile), once per file.
    std::shared_ptr<const ImagePixels> pixels = DecodedFile(file);
    if (pixels) {
        std::lock_guard lock(table.mutex);
        // The handle is looked up again because the picture may have been freed while the lock was
        // released, which would have made the first iterator invalid. The caller gets the pixels
        // even then.
        if (const auto found = table.images.find(reinterpret_cast<ULONG_PTR>(image));
            found != table.images.end()) {
            found->second.pixels = pixels;
        }
    }
    return pixels;
}

void SetKeyState(int key, bool down) {
    // The mask keeps the index within the 256 flags, so 0x110 means the same key as 0x10.
    // GetKeyState masks in the same way.
    KeysDown()[static_cast<std::size_t>(key) & 0xFF].store(down);
}

}  // namespace win32

using win32::ImageKind;

HBITMAP LoadBitmapA(HINSTANCE module, LPCSTR name) {
    return static_cast<HBITMAP>(win32::LoadPicture(module, name, ImageKind::Bitmap));
}
HBITMAP LoadBitmapW(HINSTANCE module, LPCWSTR name) {
    std::string storage;
    return LoadBitmapA(module, win32::NarrowName(name, storage));
}
HICON LoadIconA(HINSTANCE module, LPCSTR name) {
    return static_cast<HICON>(win32::LoadPicture(module, name, ImageKind::Icon));
}
HICON LoadIconW(HINSTANCE module, LPCWSTR name) {
    std::string storage;
    return LoadIconA(module, win32::NarrowName(name, storage));
}
HCURSOR LoadCursorA(HINSTANCE module, LPCSTR name) {
    return static_cast<HCURSOR>(win32::LoadPicture(module, name, ImageKind::Cursor));
}
HCURSOR LoadCursorW(HINSTANCE module, LPCWSTR name) {
    std::string storage;
    return LoadCursorA(module, win32::NarrowName(name, storage));
}

// The wanted width, height and flags are not used: the picture keeps the size of its PNG file.
HANDLE LoadImageA(HINSTANCE module, LPCSTR name, UINT type, int, int, UINT) {
    switch (type) {
        case IMAGE_BITMAP:
            return win32::LoadPicture(module, name, ImageKind::Bitmap);
        case IMAGE_ICON:
            return win32::LoadPicture(module, name, ImageKind::Icon);
        case IMAGE_CURSOR:
            return win32::LoadPicture(module, name, ImageKind::Cursor);
        default:
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
    }
}
HANDLE LoadImageW(HINSTANCE module, LPCWSTR name, UINT type, int width, int height, UINT flags) {
    std::string storage;
    return LoadImageA(module, win32::NarrowName(name, storage), type, width, height, flags);
}

// A depth other than 32, missing bits or a side above kLargestPictureSide still gives a valid
// handle, but one without pixels.
HBITMAP CreateBitmap(int width, int height, UINT, UINT bitsPerPixel, const void* bits) {
    if (width <= 0 || height <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    win32::ImageObject bitmap{ImageKind::Bitmap, SIZE{width, height}, 0, false, {}, nullptr};
    // 32-bit bits, rows from the top (blue, green, red, alpha), are kept for those who draw it;
    // other depths stay a model of the size.
    if (bits != nullptr && bitsPerPixel == 32 && width <= win32::kLargestPictureSide &&
        height <= win32::kLargestPictureSide) {
        auto pixels = std::make_shared<win32::ImagePixels>();
        pixels->width = width;
        pixels->height = height;
        // The width is widened before multiplying, so the product is not computed as an int.
        pixels->argb.resize(static_cast<std::size_t>(width) * height);
        // The bits are copied, so the caller may free them afterwards. The buffer must hold width
        // * height * 4 bytes: 1024 for a 16 by 16 picture.
        std::memcpy(pixels->argb.data(), bits, pixels->argb.size() * 4);
        bitmap.pixels = std::move(pixels);
    }
    return static_cast<HBITMAP>(win32::AddImage(bitmap));
}

int GetObjectA(HGDIOBJ object, int size, LPVOID buffer) {
    ImageKind kind;
    SIZE extent;
    if (!win32::DescribeImage(object, &kind, &extent, nullptr) || kind != ImageKind::Bitmap) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    // A null buffer asks for the size needed, and `size` is then not looked at.
    if (buffer == nullptr) {
        return sizeof(BITMAP);
    }
    if (size < static_cast<int>(sizeof(BITMAP))) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    BITMAP bitmap{};
    bitmap.bmWidth = extent.cx;
    bitmap.bmHeight = extent.cy;
    // Each bitmap is described as 32 bits per pixel, whatever depth it was created with: a width
    // of 10 gives 40 bytes a row.
    bitmap.bmWidthBytes = extent.cx * 4;
    bitmap.bmPlanes = 1;
    bitmap.bmBitsPixel = 32;
    std::memcpy(buffer, &bitmap, sizeof bitmap);
    return sizeof(BITMAP);
}

BOOL DeleteObject(HGDIOBJ object) {
    return win32::FreeImage(object, ImageKind::Bitmap) ? TRUE : FALSE;
}
BOOL DestroyIcon(HICON icon) {
    return win32::FreeImage(icon, ImageKind::Icon) ? TRUE : FALSE;
}
BOOL DestroyCursor(HCURSOR cursor) {
    return win32::FreeImage(cursor, ImageKind::Cursor) ? TRUE : FALSE;
}

// Stores the cursor and returns the one set before, which is null the first time. Null is accepted
// as a cursor.
HCURSOR SetCursor(HCURSOR cursor) {
    win32::ImageTable& table = win32::Images();
    std::lock_guard lock(table.mutex);
    return std::exchange(table.cursor, cursor);
}
HCURSOR GetCursor() {
    win32::ImageTable& table = win32::Images();
    std::lock_guard lock(table.mutex);
    return table.cursor;
}

// The handle returned is the address of the entry inside the bundle, not a copy, so it can be used
// only as long as the bundle object exists.
HRSRC FindResourceA(HMODULE module, LPCSTR name, LPCSTR type) {
    const auto bundle = win32::FindResourceBundle(module);
    if (!bundle) {
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return nullptr;
    }
    // The name must be a number and the type a string. The numbered RT_* types are not served here
    // and end as "type not found".
    if (!IS_INTRESOURCE(name) || type == nullptr || IS_INTRESOURCE(type)) {
        SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
        return nullptr;
    }
    const UINT id = static_cast<UINT>(reinterpret_cast<ULONG_PTR>(name));
    bool typeSeen = false;
    for (const win32::DataResource& data : bundle->data) {
        if (win32::FoldName(data.type) != win32::FoldName(type)) {
            continue;
        }
        typeSeen = true;
        if (data.id == id) {
            return reinterpret_cast<HRSRC>(const_cast<win32::DataResource*>(&data));
        }
    }
    // The error tells an unknown type from a known type that lacks this number.
    SetLastError(typeSeen ? ERROR_RESOURCE_NAME_NOT_FOUND : ERROR_RESOURCE_TYPE_NOT_FOUND);
    return nullptr;
}

// Reads the resource on the first request and answers later ones from the cache. The module
// supplies the directory for the file, so it has to be the one given to FindResourceA. The result
// is the address of the cached vector, which LockResource and SizeofResource cast back.
HGLOBAL LoadResource(HMODULE module, HRSRC resource) {
    const auto* data = reinterpret_cast<const win32::DataResource*>(resource);
    const auto bundle = win32::FindResourceBundle(module);
    if (data == nullptr || !bundle) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    // Held while the file is read, so that a resource is read once and other threads wait for the
    // finished bytes.
    std::lock_guard lock(win32::RawMutex());
    auto& cache = win32::RawData();
    auto found = cache.find(data);
    if (found == cache.end()) {
        std::vector<BYTE> bytes = data->bytes;
        if (!data->file.empty()) {
            std::ifstream file(win32::JoinPath(bundle->directory, data->file), std::ios::binary);
            if (!file) {
                SetLastError(ERROR_FILE_NOT_FOUND);
                // Nothing is cached on this path, so the next call tries the file again.
                return nullptr;
            }
            bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        }
        found = cache.emplace(data, std::move(bytes)).first;
    }
    return &found->second;
}

LPVOID LockResource(HGLOBAL data) {
    if (data == nullptr) {
        return nullptr;
    }
    // The cast is valid only for a handle that came from LoadResource. The bytes belong to the
    // cache, and the caller must not free them.
    return static_cast<std::vector<BYTE>*>(data)->data();
}

DWORD SizeofResource(HMODULE module, HRSRC resource) {
    // The size is known only after loading, so this call may read the file. 0 stands for a failed
    // load as well as for an empty resource.
    HGLOBAL data = LoadResource(module, resource);
    return data == nullptr ? 0 : static_cast<DWORD>(static_cast<std::vector<BYTE>*>(data)->size());
}

BOOL FreeResource(HGLOBAL) {
    return FALSE;  // resources stay with their module, as on Win32 since its 32-bit versions
}

SHORT GetKeyState(int key) {
    return win32::KeysDown()[static_cast<std::size_t>(key) & 0xFF].load()
               ? static_cast<SHORT>(0x8000)
               : 0;
}
SHORT GetAsyncKeyState(int key) {
    return GetKeyState(key);
}

HACCEL CreateAcceleratorTableA(const ACCEL* entries, int count) {
    if (entries == nullptr || count <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    win32::AcceleratorTables& tables = win32::Accelerators();
    std::lock_guard lock(tables.mutex);
    const ULONG_PTR handle = tables.next;
    tables.next += 4;
    // The entries are copied, so the caller's array need not outlive the call.
    tables.tables[handle].assign(entries, entries + count);
    return reinterpret_cast<HACCEL>(handle);
}

HACCEL LoadAcceleratorsA(HINSTANCE module, LPCSTR name) {
    const auto bundle = win32::FindResourceBundle(module);
    if (!bundle || !IS_INTRESOURCE(name)) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    const UINT id = static_cast<UINT>(reinterpret_cast<ULONG_PTR>(name));
    for (const win32::AcceleratorResource& table : bundle->accelerators) {
        if (table.id == id) {
            // Each load makes a separate table with its own handle, to be destroyed by the caller.
            // A resource without entries gives null, because a count of 0 is refused there.
            return CreateAcceleratorTableA(table.entries.data(),
                                           static_cast<int>(table.entries.size()));
        }
    }
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
}

HACCEL LoadAcceleratorsW(HINSTANCE module, LPCWSTR name) {
    std::string storage;
    return LoadAcceleratorsA(module, win32::NarrowName(name, storage));
}

BOOL DestroyAcceleratorTable(HACCEL table) {
    win32::AcceleratorTables& tables = win32::Accelerators();
    std::lock_guard lock(tables.mutex);
    // A handle that is unknown or already destroyed gives FALSE.
    return tables.tables.erase(reinterpret_cast<ULONG_PTR>(table)) != 0 ? TRUE : FALSE;
}

int CopyAcceleratorTableA(HACCEL table, ACCEL* entries, int count) {
    win32::AcceleratorTables& tables = win32::Accelerators();
    std::lock_guard lock(tables.mutex);
    const auto found = tables.tables.find(reinterpret_cast<ULONG_PTR>(table));
    if (found == tables.tables.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    const int total = static_cast<int>(found->second.size());
    // Without a buffer the call only reports how many entries there are, so a caller can make room
    // and call again.
    if (entries == nullptr) {
        return total;
    }
    // Cut to the caller's room: 5 entries and a count of 3 copy the first 3 and return 3.
    const int copied = std::min(total, count);
    std::copy_n(found->second.begin(), std::max(copied, 0), entries);
    return copied;
}

int TranslateAcceleratorA(HWND window, HACCEL table, MSG* message) {
    if (message == nullptr) {
        return 0;
    }
    const bool keyDown = message->message == WM_KEYDOWN || message->message == WM_SYSKEYDOWN;
    const bool character = message->message == WM_CHAR || message->message == WM_SYSCHAR;
    if (!keyDown && !character) {
        return 0;
    }
    // A copy, so that the lock is released before SendMessageA. The window's WM_COMMAND handler
    // may itself load or destroy tables, and would block forever on a mutex this thread still
    // held.
    std::vector<ACCEL> entries;
    {
        win32::AcceleratorTables& tables = win32::Accelerators();
        std::lock_guard lock(tables.mutex);
        const auto found = tables.tables.find(reinterpret_cast<ULONG_PTR>(table));
        if (found == tables.tables.end()) {
            return 0;
        }
        entries = found->second;
    }
    const bool shift = GetKeyState(VK_SHIFT) < 0;
    const bool control = GetKeyState(VK_CONTROL) < 0;
    // WM_SYSKEYDOWN counts as Alt being down even when no key state was recorded for VK_MENU.
    const bool alt = GetKeyState(VK_MENU) < 0 || message->message == WM_SYSKEYDOWN;
    for (const ACCEL& entry : entries) {
        const bool virtualKey = (entry.fVirt & FVIRTKEY) != 0;
        // Entries with FVIRTKEY match only key-down messages, and entries without it only
        // character messages.
        if (virtualKey != keyDown || entry.key != static_cast<WORD>(message->wParam)) {
            continue;
        }
        // The modifiers must match exactly: an entry with FCONTROL alone does not fire while Shift
        // is down too. Character entries skip this test, and their modifier flags are ignored.
        if (virtualKey &&
            (((entry.fVirt & FSHIFT) != 0) != shift || ((entry.fVirt & FCONTROL) != 0) != control ||
             ((entry.fVirt & FALT) != 0) != alt)) {
            continue;
        }
        // The 1 in the high word marks the command as coming from an accelerator. The first
        // matching entry wins, and 1 is returned whatever the window answers, so the message loop
        // knows the key is used up.
        SendMessageA(window, WM_COMMAND, MAKEWPARAM(entry.cmd, 1), 0);
        return 1;
    }
    return 0;
}

int TranslateAcceleratorW(HWND window, HACCEL table, MSG* message) {
    // Entries hold key codes and commands but no text, so both forms share one implementation.
    return TranslateAcceleratorA(window, table, message);
}
