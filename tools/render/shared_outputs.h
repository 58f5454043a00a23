// Outputs of one run that name the same file, refused before anything is written.
#ifndef LUMISSA_RENDER_SHARED_OUTPUTS_H
#define LUMISSA_RENDER_SHARED_OUTPUTS_H

#include "options.h"

namespace lumissa::render {

// Throws UsageError when two outputs of the run are one file (the same device and inode where
// it exists, the same resolved name where it does not), or when a trace or timeline is one of
// the run's frames or the frame folder itself. Standard output and character devices, such as
// /dev/null, may be shared.
void RefuseSharedOutputs(const Options& options);

}  // namespace lumissa::render

#endif
