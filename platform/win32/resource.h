// Resources: each program declares its dialogs, menus, accelerators, strings, images and version
// block as C++ tables (resources/<program>/), and registers them at start as a bundle under a
// module handle. The Win32 calls below look them up by number, as the suite's code addresses
// them. Texts are UTF-8 string literals and are handed out exactly, spaces included.
//
// A null module handle means the program's own bundle (the first one registered), as the
// program's instance handle does on Win32; LoadCursor and LoadIcon with a null module give the
// system's cursors and icons (IDC_ARROW, IDC_HAND, IDI_APPLICATION, ...).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "win32/types.h"
#include "win32/window_types.h"

struct MSG;

using HBITMAP = struct HBITMAP__*;
using HACCEL = struct HACCEL__*;
using HRSRC = struct HRSRC__*;
using HGDIOBJ = void*;
using HGLOBAL = void*;
using COLORREF = DWORD;

constexpr COLORREF RGB(BYTE red, BYTE green, BYTE blue) {
    return static_cast<COLORREF>(red) | (static_cast<COLORREF>(green) << 8) |
           (static_cast<COLORREF>(blue) << 16);
}
constexpr BYTE GetRValue(COLORREF color) {
    return static_cast<BYTE>(color & 0xFF);
}
constexpr BYTE GetGValue(COLORREF color) {
    return static_cast<BYTE>((color >> 8) & 0xFF);
}
constexpr BYTE GetBValue(COLORREF color) {
    return static_cast<BYTE>((color >> 16) & 0xFF);
}

inline LPSTR MAKEINTRESOURCEA(UINT_PTR id) {
    return reinterpret_cast<LPSTR>(static_cast<ULONG_PTR>(static_cast<WORD>(id)));
}
inline LPWSTR MAKEINTRESOURCEW(UINT_PTR id) {
    return reinterpret_cast<LPWSTR>(static_cast<ULONG_PTR>(static_cast<WORD>(id)));
}
#if defined(UNICODE)
inline LPWSTR MAKEINTRESOURCE(UINT_PTR id) {
    return MAKEINTRESOURCEW(id);
}
#else
inline LPSTR MAKEINTRESOURCE(UINT_PTR id) {
    return MAKEINTRESOURCEA(id);
}
#endif

// Resource types, as FindResource and LoadImage name them.
inline const LPCSTR RT_CURSOR = MAKEINTRESOURCEA(1);
inline const LPCSTR RT_BITMAP = MAKEINTRESOURCEA(2);
inline const LPCSTR RT_ICON = MAKEINTRESOURCEA(3);
inline const LPCSTR RT_MENU = MAKEINTRESOURCEA(4);
inline const LPCSTR RT_DIALOG = MAKEINTRESOURCEA(5);
inline const LPCSTR RT_STRING = MAKEINTRESOURCEA(6);
inline const LPCSTR RT_ACCELERATOR = MAKEINTRESOURCEA(9);
inline const LPCSTR RT_RCDATA = MAKEINTRESOURCEA(10);
inline const LPCSTR RT_VERSION = MAKEINTRESOURCEA(16);

// System cursors and icons (module handle null).
inline const LPCSTR IDC_ARROW = MAKEINTRESOURCEA(32512);
inline const LPCSTR IDC_IBEAM = MAKEINTRESOURCEA(32513);
inline const LPCSTR IDC_WAIT = MAKEINTRESOURCEA(32514);
inline const LPCSTR IDC_CROSS = MAKEINTRESOURCEA(32515);
inline const LPCSTR IDC_HAND = MAKEINTRESOURCEA(32649);
inline const LPCSTR IDI_APPLICATION = MAKEINTRESOURCEA(32512);
inline const LPCSTR IDI_HAND = MAKEINTRESOURCEA(32513);
inline const LPCSTR IDI_QUESTION = MAKEINTRESOURCEA(32514);
inline const LPCSTR IDI_EXCLAMATION = MAKEINTRESOURCEA(32515);
inline const LPCSTR IDI_ASTERISK = MAKEINTRESOURCEA(32516);

// LoadImage types and options.
inline constexpr UINT IMAGE_BITMAP = 0;
inline constexpr UINT IMAGE_ICON = 1;
inline constexpr UINT IMAGE_CURSOR = 2;
inline constexpr UINT LR_DEFAULTCOLOR = 0x0000;
inline constexpr UINT LR_LOADTRANSPARENT = 0x0020;
inline constexpr UINT LR_DEFAULTSIZE = 0x0040;
inline constexpr UINT LR_SHARED = 0x8000;

inline constexpr LONG ERROR_RESOURCE_DATA_NOT_FOUND = 1812;
inline constexpr LONG ERROR_RESOURCE_TYPE_NOT_FOUND = 1813;
inline constexpr LONG ERROR_RESOURCE_NAME_NOT_FOUND = 1814;

// Accelerator table entries.
struct ACCEL {
    BYTE fVirt;
    WORD key;
    WORD cmd;
};
inline constexpr BYTE FVIRTKEY = 0x01;
inline constexpr BYTE FNOINVERT = 0x02;
inline constexpr BYTE FSHIFT = 0x04;
inline constexpr BYTE FCONTROL = 0x08;
inline constexpr BYTE FALT = 0x10;

// What GetObject tells of a bitmap. Pixels are not kept (nothing is drawn), so bmBits is null.
struct BITMAP {
    LONG bmType;
    LONG bmWidth;
    LONG bmHeight;
    LONG bmWidthBytes;
    WORD bmPlanes;
    WORD bmBitsPixel;
    LPVOID bmBits;
};

namespace win32 {

// One control of a dialog. Position and size are in dialog units. `initialItems` are the
// strings a combo or list box is filled with when the dialog opens, in this order.
struct DialogItemResource {
    int id = 0;
    std::string className;  // "BUTTON", "EDIT", "STATIC", "COMBOBOX", "SysListView32", ...
    std::string text;
    DWORD style = 0;  // WS_CHILD and WS_VISIBLE are added unless the item says WS_VISIBLE off
    DWORD exStyle = 0;
    short x = 0, y = 0, cx = 0, cy = 0;
    std::vector<std::string> initialItems;
};

struct DialogResource {
    UINT id = 0;
    std::string caption;
    DWORD style = 0;
    DWORD exStyle = 0;
    short x = 0, y = 0, cx = 0, cy = 0;  // dialog units
    std::string fontName = "MS Sans Serif";
    WORD fontSize = 8;
    std::vector<DialogItemResource> items;
};

// A menu item; a popup has its items in `popup` and no command. MF_* flags (MF_SEPARATOR,
// MF_GRAYED, MF_CHECKED, ...) as AppendMenu takes them.
struct MenuItemResource {
    std::string text;
    UINT id = 0;
    UINT flags = 0;
    std::vector<MenuItemResource> popup;
};

struct MenuResource {
    UINT id = 0;
    std::vector<MenuItemResource> items;
};

struct AcceleratorResource {
    UINT id = 0;
    std::vector<ACCEL> entries;
};

struct StringResource {
    UINT id = 0;
    std::string text;
};

enum class ImageKind { Bitmap, Icon, Cursor };

// A picture kept as a PNG file, relative to the bundle's directory.
struct ImageResource {
    ImageKind kind = ImageKind::Bitmap;
    UINT id = 0;
    std::string file;
};

// Images of a toolbar bitmap of the same id, one per command (0 for a separator).
struct ToolbarResource {
    UINT id = 0;
    int imageWidth = 16;
    int imageHeight = 15;
    std::vector<UINT> commands;
};

// Raw bytes of a resource type of the program's own ("Halvo_BMP"), for FindResource. The bytes
// come from `file` (relative to the bundle's directory) or, when it is empty, from `bytes`.
struct DataResource {
    std::string type;
    UINT id = 0;
    std::string file;
    std::vector<BYTE> bytes;
};

// The version block: fixed numbers and the strings of one translation ("040904b0").
struct VersionResource {
    WORD fileVersion[4] = {0, 0, 0, 0};
    WORD productVersion[4] = {0, 0, 0, 0};
    std::string translation = "040904b0";
    std::vector<std::pair<std::string, std::string>> strings;  // name, value
};

struct ResourceBundle {
    // The module's file name ("Ravlan.exe"); GetFileVersionInfo finds the bundle by it (case
    // and the directory are ignored).
    std::string moduleName;
    // Where the bundle's files live; relative files are looked up there.
    std::string directory;
    std::vector<StringResource> strings;
    std::vector<DialogResource> dialogs;
    std::vector<MenuResource> menus;
    std::vector<AcceleratorResource> accelerators;
    std::vector<ImageResource> images;
    std::vector<ToolbarResource> toolbars;
    std::vector<DataResource> data;
    std::optional<VersionResource> version;
};

// Registers a bundle for the process and returns its module handle (never null). The first
// bundle registered is the program's own, which a null module handle means. Registering the
// same bundle object again returns the same handle.
HINSTANCE RegisterResourceBundle(std::shared_ptr<const ResourceBundle> bundle);
// Takes a bundle away again (a module being freed, a test ending).
void UnregisterResourceBundle(HINSTANCE module);
// The program's own bundle's handle, or null when none is registered.
HINSTANCE MainResourceModule();
// The bundle of `module` (null: the program's own), or null.
std::shared_ptr<const ResourceBundle> FindResourceBundle(HINSTANCE module);
// Every registered bundle, in the order of their handles.
std::vector<std::shared_ptr<const ResourceBundle>> RegisteredResourceBundles();

// Lookups by number (a name made with MAKEINTRESOURCE) in the module's bundle; null when absent.
const DialogResource* FindDialogResource(HINSTANCE module, LPCSTR name);
const MenuResource* FindMenuResource(HINSTANCE module, LPCSTR name);
const ToolbarResource* FindToolbarResource(HINSTANCE module, LPCSTR name);
// The string, or nothing when the table has no such number.
std::optional<std::string> FindStringResource(HINSTANCE module, UINT id);

// Dialog units to pixels with the fixed base units of the dialog font (6 by 13 pixels for
// "MS Sans Serif" 8): x * 6 / 4 and y * 13 / 8, as MapDialogRect computes them.
inline constexpr int kDialogBaseUnitX = 6;
inline constexpr int kDialogBaseUnitY = 13;
RECT DialogUnitsToPixels(const RECT& units);

// The size of a PNG file from its header, or nothing when the file is missing or not a PNG.
std::optional<SIZE> ReadPngSize(const std::string& path);

}  // namespace win32

// Strings: copies the string into the buffer, cut to fit; returns its length without the NUL,
// or 0 (ERROR_RESOURCE_NAME_NOT_FOUND) when there is none. A size of 0 gives, as on Win32,
// a pointer to the read-only string in `buffer` and its length.
int LoadStringA(HINSTANCE module, UINT id, LPSTR buffer, int size);
int LoadStringW(HINSTANCE module, UINT id, LPWSTR buffer, int size);

// Accelerators: TranslateAccelerator sends WM_COMMAND (high word 1) to the window for a
// WM_KEYDOWN or WM_SYSKEYDOWN that matches an entry, with the shift state the message's
// sender recorded through win32::SetKeyState.
HACCEL LoadAcceleratorsA(HINSTANCE module, LPCSTR name);
HACCEL LoadAcceleratorsW(HINSTANCE module, LPCWSTR name);
HACCEL CreateAcceleratorTableA(const ACCEL* entries, int count);
BOOL DestroyAcceleratorTable(HACCEL table);
int CopyAcceleratorTableA(HACCEL table, ACCEL* entries, int count);
int TranslateAcceleratorA(HWND window, HACCEL table, MSG* message);
int TranslateAcceleratorW(HWND window, HACCEL table, MSG* message);

// Images: a handle to a model of the picture (its size, from the PNG file). Shared system
// cursors and icons are never freed; others go with DeleteObject, DestroyIcon, DestroyCursor.
HBITMAP LoadBitmapA(HINSTANCE module, LPCSTR name);
HBITMAP LoadBitmapW(HINSTANCE module, LPCWSTR name);
HICON LoadIconA(HINSTANCE module, LPCSTR name);
HICON LoadIconW(HINSTANCE module, LPCWSTR name);
HCURSOR LoadCursorA(HINSTANCE module, LPCSTR name);
HCURSOR LoadCursorW(HINSTANCE module, LPCWSTR name);
HANDLE LoadImageA(HINSTANCE module, LPCSTR name, UINT type, int width, int height, UINT flags);
HANDLE LoadImageW(HINSTANCE module, LPCWSTR name, UINT type, int width, int height, UINT flags);
HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits);
int GetObjectA(HGDIOBJ object, int size, LPVOID buffer);
BOOL DeleteObject(HGDIOBJ object);
BOOL DestroyIcon(HICON icon);
BOOL DestroyCursor(HCURSOR cursor);
HCURSOR SetCursor(HCURSOR cursor);
HCURSOR GetCursor();

namespace win32 {
// What kind of picture a handle names and its size; false for a handle that names none.
bool DescribeImage(HANDLE image, ImageKind* kind, SIZE* size, UINT* id);
}  // namespace win32

// Raw resources of the program's own types.
HRSRC FindResourceA(HMODULE module, LPCSTR name, LPCSTR type);
HGLOBAL LoadResource(HMODULE module, HRSRC resource);
LPVOID LockResource(HGLOBAL data);
DWORD SizeofResource(HMODULE module, HRSRC resource);
BOOL FreeResource(HGLOBAL data);

// Shift state for accelerators and the keyboard: the person's input sets which of VK_SHIFT,
// VK_CONTROL and VK_MENU are down; GetKeyState reports it (high bit set when down).
SHORT GetKeyState(int key);
SHORT GetAsyncKeyState(int key);
namespace win32 {
void SetKeyState(int key, bool down);
}  // namespace win32

#if defined(UNICODE)
inline int LoadString(HINSTANCE module, UINT id, LPWSTR buffer, int size) {
    return LoadStringW(module, id, buffer, size);
}
inline HACCEL LoadAccelerators(HINSTANCE module, LPCWSTR name) {
    return LoadAcceleratorsW(module, name);
}
inline int TranslateAccelerator(HWND window, HACCEL table, MSG* message) {
    return TranslateAcceleratorW(window, table, message);
}
inline HBITMAP LoadBitmap(HINSTANCE module, LPCWSTR name) {
    return LoadBitmapW(module, name);
}
inline HICON LoadIcon(HINSTANCE module, LPCWSTR name) {
    return LoadIconW(module, name);
}
inline HCURSOR LoadCursor(HINSTANCE module, LPCWSTR name) {
    return LoadCursorW(module, name);
}
inline HANDLE LoadImage(HINSTANCE module, LPCWSTR name, UINT type, int width, int height,
                        UINT flags) {
    return LoadImageW(module, name, type, width, height, flags);
}
inline int GetObject(HGDIOBJ object, int size, LPVOID buffer) {
    return GetObjectA(object, size, buffer);
}
#else
inline int LoadString(HINSTANCE module, UINT id, LPSTR buffer, int size) {
    return LoadStringA(module, id, buffer, size);
}
inline HACCEL LoadAccelerators(HINSTANCE module, LPCSTR name) {
    return LoadAcceleratorsA(module, name);
}
inline int TranslateAccelerator(HWND window, HACCEL table, MSG* message) {
    return TranslateAcceleratorA(window, table, message);
}
inline HBITMAP LoadBitmap(HINSTANCE module, LPCSTR name) {
    return LoadBitmapA(module, name);
}
inline HICON LoadIcon(HINSTANCE module, LPCSTR name) {
    return LoadIconA(module, name);
}
inline HCURSOR LoadCursor(HINSTANCE module, LPCSTR name) {
    return LoadCursorA(module, name);
}
inline HANDLE LoadImage(HINSTANCE module, LPCSTR name, UINT type, int width, int height,
                        UINT flags) {
    return LoadImageA(module, name, type, width, height, flags);
}
inline HRSRC FindResource(HMODULE module, LPCSTR name, LPCSTR type) {
    return FindResourceA(module, name, type);
}
inline int GetObject(HGDIOBJ object, int size, LPVOID buffer) {
    return GetObjectA(object, size, buffer);
}
#endif
