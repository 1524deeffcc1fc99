// Image lists: the size of their images and how many were added.
#include <algorithm>
#include <map>
#include <mutex>

#include "afx/controls/control_messages.h"
#include "win32/errors.h"

namespace {

struct ImageListModel {
    int width = 0;
    int height = 0;
    int count = 0;
};

std::mutex listsMutex;
std::map<ULONG_PTR, ImageListModel>& Lists() {
    static auto* const lists = new std::map<ULONG_PTR, ImageListModel>;
    return *lists;
}
ULONG_PTR nextList = 0x9000;

ImageListModel* Find(HIMAGELIST list) {
    const auto found = Lists().find(reinterpret_cast<ULONG_PTR>(list));
    return found == Lists().end() ? nullptr : &found->second;
}

int AddPictures(HIMAGELIST list, HANDLE image) {
    win32::ImageKind kind;
    SIZE size;
    if (!win32::DescribeImage(image, &kind, &size, nullptr)) {
        return -1;
    }
    std::lock_guard lock(listsMutex);
    ImageListModel* model = Find(list);
    if (model == nullptr || model->width <= 0) {
        return -1;
    }
    const int added =
        kind == win32::ImageKind::Bitmap ? std::max<LONG>(1, size.cx / model->width) : 1;
    const int first = model->count;
    model->count += added;
    return first;
}

}  // namespace

HIMAGELIST ImageList_Create(int width, int height, UINT, int, int) {
    if (width <= 0 || height <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::lock_guard lock(listsMutex);
    const ULONG_PTR handle = nextList;
    nextList += 4;
    Lists()[handle] = ImageListModel{width, height, 0};
    return reinterpret_cast<HIMAGELIST>(handle);
}

BOOL ImageList_Destroy(HIMAGELIST list) {
    std::lock_guard lock(listsMutex);
    return Lists().erase(reinterpret_cast<ULONG_PTR>(list)) != 0 ? TRUE : FALSE;
}

int ImageList_Add(HIMAGELIST list, HBITMAP image, HBITMAP) {
    return AddPictures(list, image);
}

int ImageList_AddMasked(HIMAGELIST list, HBITMAP image, COLORREF) {
    return AddPictures(list, image);
}

int ImageList_ReplaceIcon(HIMAGELIST list, int index, HICON icon) {
    if (index >= 0) {
        std::lock_guard lock(listsMutex);
        const ImageListModel* model = Find(list);
        return model != nullptr && index < model->count ? index : -1;
    }
    return AddPictures(list, icon);
}

BOOL ImageList_Remove(HIMAGELIST list, int index) {
    std::lock_guard lock(listsMutex);
    ImageListModel* model = Find(list);
    if (model == nullptr || index >= model->count) {
        return FALSE;
    }
    model->count = index < 0 ? 0 : model->count - 1;
    return TRUE;
}

int ImageList_GetImageCount(HIMAGELIST list) {
    std::lock_guard lock(listsMutex);
    const ImageListModel* model = Find(list);
    return model == nullptr ? 0 : model->count;
}

BOOL ImageList_GetIconSize(HIMAGELIST list, int* width, int* height) {
    std::lock_guard lock(listsMutex);
    const ImageListModel* model = Find(list);
    if (model == nullptr || width == nullptr || height == nullptr) {
        return FALSE;
    }
    *width = model->width;
    *height = model->height;
    return TRUE;
}
