// The configuration switch on Wayland: the dialog manager shows its boxes on the compositor.
#include "../configure.h"

#include "dialog_window.h"
#include "runner.h"

namespace lumissa::host::wayland {

int RunConfiguration(const Launch& launch) {
    dialog::SetDialogDisplay(DialogWindow::Open);
    Launch unowned = launch;
    unowned.hasWindow = false;
    unowned.window = 0;
    return host::RunConfiguration(unowned);
}

}  // namespace lumissa::host::wayland
