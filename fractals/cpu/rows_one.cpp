// The rows of the escape-time figures on builds that draw on one thread: the Windows saver,
// whose drawing time is the system's SetPixel, and the web page's worker.
#include "escape_path.h"

BOOL EscapeRowsOnThreads(const EscapeRowWork* pWork) {
    (void)pWork;
    return FALSE;
}
