// A process's I/O window as the kernel side's user memory: every user address the kernel side
// reaches goes through the view's bounds check.
#pragma once

#include "ddk/io_process.h"
#include "iowindow/io_window_view.h"

namespace simhost {

class WindowMemory final : public UserMemory {
  public:
    explicit WindowMemory(iowindow::IoWindowView view) : view(std::move(view)) {}
    BYTE* Translate(ULONG userAddress, ULONG length) override {
        return view.Translate(userAddress, length);
    }

  private:
    iowindow::IoWindowView view;
};

}  // namespace simhost
