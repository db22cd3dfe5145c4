/*
 * Holds one process-wide opener, the desktop's default browser until another is installed, and
 * passes each address to it.
 */
#include "shell.h"

#include <QDesktopServices>
#include <QUrl>

namespace gridlet::toolkit {

namespace {

void OpenInBrowser(const QString& address) { QDesktopServices::openUrl(QUrl(address)); }

TShellOpener& CurrentOpener() {
    static TShellOpener opener = OpenInBrowser;
    return opener;
}

}  // namespace

void ShellOpen(const QString& address) { CurrentOpener()(address); }

TShellOpener SetShellOpener(TShellOpener opener) {
    TShellOpener previous = std::move(CurrentOpener());
    // Never stores an empty function, because calling one would throw.
    CurrentOpener() = opener ? std::move(opener) : TShellOpener(OpenInBrowser);
    return previous;
}

}  // namespace gridlet::toolkit
