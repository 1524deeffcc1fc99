// A process's I/O window as the I/O manager reaches it: the kernel side's view of the window
// (the same window in-process, or simhost's second mapping of its memfd).
#pragma once

#include <utility>

#include "ddk/io_process.h"
#include "iowindow/io_window_view.h"

class IoWindowMemory final : public UserMemory {
  public:
    explicit IoWindowMemory(iowindow::IoWindowView view) : view(std::move(view)) {}

    BYTE* Translate(ULONG userAddress, ULONG length) override {
        return view.Translate(userAddress, length);
    }

  private:
    iowindow::IoWindowView view;
};
