// gridlet: the window. Starts the toolkit, creates the main form and runs
// the message loop; an exception that escapes is shown in a message box.
#include "Form_main.h"
#include "application.h"
#include "display_probe.h"

#include "gridlet_icon.xpm"

#include <QIcon>
#include <QPixmap>

#include <cerrno>
#include <cstdio>
#include <cstring>

using namespace gridlet::toolkit;
using gridlet::app::Form1;

namespace {

constexpr char kHelp[] =
    "Usage: gridlet [OPTION]\n"
    "Opens the Gridlet window: type one line of text and see its QR Code symbol\n"
    "and the symbol's bitmap as C source to paste into firmware. A '|' in the\n"
    "text stands for a line break.\n"
    "\n"
    "  -h, --help     show this help and exit\n"
    "      --version  show the version and exit\n"
    "\n"
    "Other options (-platform, -display, ...) are the toolkit's own.\n"
    "For scripts and builds use gridlet-cli; see gridlet-cli --help.\n";

// A text that never arrived (a full disk, a closed descriptor) is a
// failure, said on standard error.
int Print(const char* text) {
    if (std::fputs(text, stdout) < 0 || std::fflush(stdout) != 0) {
        std::fprintf(stderr, "gridlet: cannot write to standard output: %s\n", std::strerror(errno));
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char* argv[]) {
    // Answered before any window system is needed.
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0)
        return Print("gridlet " GRIDLET_VERSION "\n");
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0))
        return Print(kHelp);
    // Without a display Qt would abort; say what to do instead.
    if (!HasDisplay()) {
        std::fprintf(stderr,
                     "gridlet: no display (DISPLAY and WAYLAND_DISPLAY are unset or nothing answers there); "
                     "run it under xvfb-run, or use gridlet-cli\n");
        return 1;
    }
    TApplication application(argc, argv);
    try {
        Application->Initialize();
        Application->SetProgram(QStringLiteral("gridlet"), QStringLiteral(GRIDLET_VERSION),
                                QIcon(QPixmap(gridlet_icon_xpm)));
        Application->MainFormOnTaskBar = true;
        Application->CreateForm(Form1);
        Application->Run();
    } catch (const Exception& exception) {
        Application->ShowException(exception);
    } catch (...) {
        // Whatever else escapes is shown the same way, with no message.
        Application->ShowException(Exception(QString()));
    }
    return 0;
}
