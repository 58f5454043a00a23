// Runs the slide show on the virtual clock: timeline, frames and trace.
#ifndef LUMISSA_RENDER_SHOW_H
#define LUMISSA_RENDER_SHOW_H

#include <string>

#include "options.h"

namespace lumissa::render {

class OutputFile;

// Runs the show. The trace, if given, is checked after every tick and put in place with the
// other outputs at the end: a run that fails leaves every earlier file as it was.
void RunShow(const Options& options, OutputFile* trace = nullptr);

// How many frames the run writes: one per drawing tick.
long FrameCount(const Options& options);
// The digits of frame numbers in a run of this many frames: four, or as many as the largest
// number has, so that the names sort in drawing order.
int FrameDigits(long count);
// Frame `index` (from 1): 0001.png, ...
std::string FrameName(long index, int digits);

}  // namespace lumissa::render

#endif
