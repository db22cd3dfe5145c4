// The probe for a window system, asked before the toolkit starts: the
// program can then say that there is no display instead of letting Qt abort.
#pragma once

namespace gridlet::toolkit {

// Whether a window system can be reached: an X or Wayland display that
// accepts a connection, or a platform chosen explicitly (QT_QPA_PLATFORM,
// e.g. offscreen). Asked before TApplication::Initialize, because without
// one Qt aborts the process.
bool HasDisplay();

}  // namespace gridlet::toolkit
