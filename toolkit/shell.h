// The shell's "open" verb: hands a web address to the user's default
// browser. The opener can be replaced, so tests open no browser.
#pragma once

#include <QString>

#include <functional>

namespace gridlet::toolkit {

using TShellOpener = std::function<void(const QString& address)>;

// Opens `address` with the current opener; the result is not reported.
void ShellOpen(const QString& address);

// Installs `opener` (an empty one restores the default browser) and gives
// back the one it replaces.
TShellOpener SetShellOpener(TShellOpener opener);

}  // namespace gridlet::toolkit
