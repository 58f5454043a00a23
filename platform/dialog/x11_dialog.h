// Shows a dialog in a top-level X11 window on a connection of its own.
#ifndef LUMISSA_DIALOG_X11_DIALOG_H
#define LUMISSA_DIALOG_X11_DIALOG_H

#include <cstdint>
#include <memory>
#include <string>

#include "dialog/dialog_box.h"
#include "dialog/manager.h"

struct _XDisplay;

namespace lumissa::dialog {

class X11Connection : public DialogDisplay {
  public:
    // Connects to $DISPLAY; null, with the reason, when there is no display to connect to.
    static std::unique_ptr<X11Connection> Open(std::string& problem);
    ~X11Connection() override;
    X11Connection(const X11Connection&) = delete;
    X11Connection& operator=(const X11Connection&) = delete;

    // Shows the started dialog until it ends and returns its result. `owner` is an X window
    // ID (0 for none): the box is transient for it and placed relative to it.
    INT_PTR Run(Dialog& dialog, const DialogTemplate& dlg, uintptr_t owner) override;

  private:
    explicit X11Connection(_XDisplay* display) : display_(display) {}
    _XDisplay* display_;
};

}  // namespace lumissa::dialog

#endif
