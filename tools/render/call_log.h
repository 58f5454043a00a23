// The renderer calls the scheduler makes, seen through link-time wrappers of the renderers
// (the tool links with --wrap for each of them), as timeline text: the renderer's name and
// its arguments after the window handle.
#ifndef LUMISSA_RENDER_CALL_LOG_H
#define LUMISSA_RENDER_CALL_LOG_H

#include <string>

namespace lumissa::render {

// While set, each renderer call replaces *log with its text.
void SetCallLog(std::string* log);

// The shortest text that reads back as the same 32-bit float.
std::string ShortestFloat(float f);

}  // namespace lumissa::render

#endif
