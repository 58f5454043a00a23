// The connection to the X server and what happens when it fails: an X error is kept for the
// event loop (or for an ErrorTrap around requests that may fail), a lost connection ends the
// process at once with one line on standard error.
#ifndef LUMISSA_X11_CONNECTION_H
#define LUMISSA_X11_CONNECTION_H

#include <X11/Xlib.h>

#include <string>

namespace lumissa::x11 {

// Exit code after an X error or a lost connection.
constexpr int kExitXFailure = 1;

// Opens the display named by DISPLAY and installs the error handlers; on failure returns
// null and says why in problem.
Display* OpenDisplay(std::string& problem);

// Catches the X errors of the requests made while it lives; traps nest.
class ErrorTrap {
  public:
    explicit ErrorTrap(Display* display);
    ~ErrorTrap();
    ErrorTrap(const ErrorTrap&) = delete;
    ErrorTrap& operator=(const ErrorTrap&) = delete;

    // Waits until the server has answered every request so far; true if one failed.
    bool Failed();

  private:
    Display* display_;
    ErrorTrap* outer_;
    bool failed_ = false;
    friend int OnXError(Display*, XErrorEvent*);
};

// Where the line of a lost connection goes (without "lumissa: "); standard error when none is
// set. A process that passes on its children's lines sets its own, so that a display lost by
// all of them is told once.
using LostConnectionReport = void (*)(const std::string& line);
void SetLostConnectionReport(LostConnectionReport report);

// Whether an X error happened outside every trap; Describe gives it as one line.
bool HaveUntrappedError();
std::string DescribeUntrappedError();

}  // namespace lumissa::x11

#endif
