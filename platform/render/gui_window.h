// One top-level window of the program on the screen: an FLTK window that draws the window's
// scene (gui_paint.h) and turns a person's clicks and keys on it into input for the models.
// It lives on the graphical renderer's thread, as everything of FLTK does.
#pragma once

#include <FL/Fl_Double_Window.H>

#include <vector>

#include "render/gui_paint.h"
#include "render/gui_scene.h"
#include "render/text_input.h"

namespace render {

// Where the window's input goes: the renderer gives it to the models from a thread of its own,
// in the order the person acted, so a handler that opens a modal window never holds the screen.
class GuiInput {
  public:
    virtual ~GuiInput() = default;
    virtual void Act(HWND top, KeyAction action) = 0;
    virtual void Key(HWND top, KeyPress key) = 0;
    virtual void ChooseMenuCommand(HWND top, UINT command) = 0;
    // The person closed the window from its frame.
    virtual void Close(HWND top) = 0;
};

class GuiWindow final : public Fl_Double_Window {
  public:
    GuiWindow(GuiInput& input, Scene scene);

    HWND Handle() const { return scene.window; }
    // Takes the model's new scene; redrawn only when it draws differently.
    void Update(Scene next);

    int handle(int event) override;
    void draw() override;

  private:
    int MenuBarHeight() const { return scene.menu.empty() ? 0 : kMenuBarHeight; }
    void Place();
    void Click(int x, int y);
    // The pointer moved over the window: the control under it hears of it (WM_SETCURSOR) once
    // each time the pointer comes onto it, and the window shows the cursor it chose.
    void Hover(int x, int y);
    void ShowCursorOfHovered();
    void DropList(const SceneControl& combo, const HitRegion& where);
    void OpenMenu(const HitRegion& where);

    GuiInput& input;
    Scene scene;
    std::vector<HitRegion> regions;
    HWND hovered = nullptr;
};

}  // namespace render
