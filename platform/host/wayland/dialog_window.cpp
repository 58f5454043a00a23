#include "dialog_window.h"

#include <linux/input-event-codes.h>
#include <poll.h>

#include <cerrno>
#include <cstdio>

namespace lumissa::host::wayland {

std::unique_ptr<dialog::DialogDisplay> DialogWindow::Open(std::string& problem) {
    auto window = std::make_unique<DialogWindow>();
    if (!window->connection_.Connect(problem) || !window->connection_.BindGlobals(problem))
        return nullptr;
    return window;
}

// The box is drawn whole into a framebuffer of its own, which the presenter shows once the
// compositor has configured the window. A close request is the system's: IDCANCEL, which
// the about box leaves alone.
INT_PTR DialogWindow::Run(dialog::Dialog& dialog, const dialog::DialogTemplate&, uintptr_t) {
    gdi::Framebuffer box;
    dialog.PaintWindow(box);
    Toplevel toplevel(connection_, dialog.Caption().c_str(), box.Width(), box.Height());
    Presenter presenter(connection_, toplevel.Surface());
    Seat seat(connection_, *this, false);
    dialog_ = &dialog;
    toplevel_ = &toplevel;
    seat_ = &seat;
    bool shown = false;
    while (!dialog.Ended()) {
        Pump(presenter);
        if (connection_.Failed()) {
            std::fprintf(stderr, "lumissa: %s\n", connection_.DescribeFailure().c_str());
            return kExitCompositorFailure;
        }
        if (toplevel.TakeCloseRequest())
            dialog.CloseRequest();
        int width, height;
        if (toplevel.TakeConfigure(width, height)) {
            if (shown)
                wl_surface_commit(toplevel.Surface());  // the size stays the box's
            else
                presenter.Follow(box);
            shown = true;
        }
        if (dialog.Paint())
            dialog.PaintWindow(box);
        if (shown && !dialog.Ended())
            presenter.PresentDirty();
        if (std::string problem; !presenter.Ok(problem)) {
            std::fprintf(stderr, "lumissa: %s\n", problem.c_str());
            return kExitCompositorFailure;
        }
    }
    dialog_ = nullptr;
    return dialog.Result();
}

// Waits for the compositor's events and handles them: the presentation's, then the others.
void DialogWindow::Pump(Presenter& presenter) {
    wl_display* display = connection_.Display();
    presenter.DispatchQueued();
    while (wl_display_prepare_read(display) != 0)
        wl_display_dispatch_pending(display);
    wl_display_flush(display);
    pollfd fd = {wl_display_get_fd(display), POLLIN, 0};
    int ready = poll(&fd, 1, -1);
    if (ready < 0 && errno != EINTR)
        std::perror("lumissa: poll");
    if (ready > 0)
        wl_display_read_events(display);
    else
        wl_display_cancel_read(display);
    presenter.DispatchQueued();
    wl_display_dispatch_pending(display);
}

void DialogWindow::PointerAt(int x, int y) {
    x_ = x;
    y_ = y;
    POINT origin = dialog::Dialog::ClientOrigin();
    if (dialog_)
        dialog_->MouseMove(x - origin.x, y - origin.y);
}

// The left button: on the caption bar it moves the box, as the system's caption does.
void DialogWindow::ButtonPressed(uint32_t button) {
    if (!dialog_ || button != BTN_LEFT)
        return;
    if (dialog_->InCaption(x_, y_) && seat_->Handle()) {
        toplevel_->Move(seat_->Handle(), seat_->ButtonSerial());
        return;
    }
    POINT origin = dialog::Dialog::ClientOrigin();
    dialog_->ButtonDown(x_ - origin.x, y_ - origin.y);
}

void DialogWindow::ButtonReleased(uint32_t button) {
    POINT origin = dialog::Dialog::ClientOrigin();
    if (dialog_ && button == BTN_LEFT)
        dialog_->ButtonUp(x_ - origin.x, y_ - origin.y);
}

void DialogWindow::KeyboardLeft() {
    if (dialog_)
        dialog_->FocusLost();
}

namespace {

// The keys a dialog acts on, as virtual keys; 0 for the others. Shift+Tab comes as
// ISO_Left_Tab in the common keymaps.
UINT VirtualKey(xkb_keysym_t symbol) {
    switch (symbol) {
        case XKB_KEY_Return:
        case XKB_KEY_KP_Enter: return VK_RETURN;
        case XKB_KEY_space: return VK_SPACE;
        case XKB_KEY_Escape: return VK_ESCAPE;
        case XKB_KEY_Tab:
        case XKB_KEY_ISO_Left_Tab: return VK_TAB;
        default: return 0;
    }
}

}  // namespace

void DialogWindow::KeyPressed(uint32_t, xkb_keysym_t symbol, bool) {
    if (UINT vk = VirtualKey(symbol); vk && dialog_)
        dialog_->KeyDown(vk, symbol == XKB_KEY_ISO_Left_Tab);
}

void DialogWindow::KeyReleased(xkb_keysym_t symbol) {
    if (UINT vk = VirtualKey(symbol); vk && dialog_)
        dialog_->KeyUp(vk);
}

}  // namespace lumissa::host::wayland
