// SIGTERM, SIGINT and SIGHUP close the saver the normal way, and then end the process by the
// same signal. The handler only notes the signal and wakes the event loop through a pipe; the
// loop destroys the window between drawings, so a drawing under way runs to its end first.
// A watchdog bounds the close: once a signal has come, a second in which neither the drawing
// nor the closing path gets anywhere (the X server or the compositor frozen, say) ends the process
// by the signal at once.
#ifndef LUMISSA_HOST_CLOSE_SIGNALS_H
#define LUMISSA_HOST_CLOSE_SIGNALS_H

namespace lumissa::host {

// Installs the handlers and ignores SIGPIPE, so that a display server gone away shows as a failed
// write (and the connection's error handler) rather than killing the process.
bool InstallCloseSignals();
// The descriptor that becomes readable when a close signal has come.
int CloseSignalFd();
bool CloseSignalPending();
// The drawing or the loop moved on: the watchdog lets the close wait another second.
void NoteProgress();
// The closing path starts: it has one second from now, whatever came before.
void StartCloseDeadline();
// After the saver has closed: ends the process by the close signal that came, with that
// signal's default action, as shells and screen-saver daemons expect of a program stopped by a
// signal. Returns when none came.
void EndByCloseSignal();

}  // namespace lumissa::host

#endif
