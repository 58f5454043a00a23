// The dialog manager's boxes on a Wayland compositor. Each is an xdg toplevel of the box's
// fixed size that shows the whole box as the dialog manager draws it, frame and caption bar
// included (a Wayland client draws its own decoration), through the saver window's presenter,
// with the seat's keyboard and pointer. Wayland has no windows of other programs to own a
// box: the owner is not used.
#ifndef LUMISSA_WAYLAND_DIALOG_WINDOW_H
#define LUMISSA_WAYLAND_DIALOG_WINDOW_H

#include <memory>
#include <string>

#include "connection.h"
#include "dialog/dialog_box.h"
#include "presenter.h"
#include "seat.h"
#include "toplevel.h"

namespace lumissa::host::wayland {

class DialogWindow : public dialog::DialogDisplay, public InputHandler {
  public:
    // Connects to the compositor; null, with the reason, when there is none.
    static std::unique_ptr<dialog::DialogDisplay> Open(std::string& problem);

    INT_PTR Run(dialog::Dialog& dialog, const dialog::DialogTemplate& dlg,
                uintptr_t owner) override;

    void PointerAt(int x, int y) override;
    void ButtonPressed(uint32_t button) override;
    void ButtonReleased(uint32_t button) override;
    void WheelTurned() override {}
    void KeyboardEntered() override {}
    void KeyboardLeft() override;
    void KeyPressed(uint32_t key, xkb_keysym_t symbol, bool controlDown) override;
    void KeyReleased(xkb_keysym_t symbol) override;

  private:
    void Pump(Presenter& presenter);

    Connection connection_;
    // What the input goes to while a box runs.
    dialog::Dialog* dialog_ = nullptr;
    Toplevel* toplevel_ = nullptr;
    Seat* seat_ = nullptr;
    int x_ = 0;  // the pointer, in pixels of the whole box
    int y_ = 0;
};

}  // namespace lumissa::host::wayland

#endif
