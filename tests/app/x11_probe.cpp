// Test-only: drives the real window on an X server as a user would. Waits
// for the gridlet window, types a text into it with key events, grabs the
// screen, and checks that zbar and zxing-cpp read the symbol on it back as
// the expected text. Optionally saves the screenshot as PNG, then closes
// the window.
//
//   app_x11_probe TYPED EXPECTED [SCREENSHOT.png]
#include "decode.h"
#include "gray_image_qt.h"

// Qt before Xlib: Xlib's macros (Status, None, ...) break Qt's headers.
#include <QImage>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

namespace {

constexpr char kTitle[] = "Gridlet -  Enter Text: (NL: | )";

void Pause(int milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

Window FindByTitle(Display* display, Window window) {
    char* name = nullptr;
    if (XFetchName(display, window, &name) && name) {
        const bool match = std::strcmp(name, kTitle) == 0;
        XFree(name);
        if (match)
            return window;
    }
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    Window found = 0;
    if (XQueryTree(display, window, &root, &parent, &children, &count)) {
        for (unsigned i = 0; i < count && !found; ++i)
            found = FindByTitle(display, children[i]);
        if (children)
            XFree(children);
    }
    return found;
}

KeySym KeySymFor(char c) {
    switch (c) {
    case ' ': return XK_space;
    case '|': return XK_bar;
    case ':': return XK_colon;
    case '/': return XK_slash;
    case '.': return XK_period;
    case ',': return XK_comma;
    case '-': return XK_minus;
    default: {
        const char name[2] = {c, 0};
        return XStringToKeysym(name);
    }
    }
}

// One key press and release, with Shift when the keysym sits on the
// shifted level of its key.
bool TypeChar(Display* display, Window window, char c) {
    const KeySym keysym = KeySymFor(c);
    const KeyCode keycode = XKeysymToKeycode(display, keysym);
    if (keycode == 0)
        return false;
    const bool shifted = XkbKeycodeToKeysym(display, keycode, 0, 0) != keysym;
    for (const int type : {KeyPress, KeyRelease}) {
        XKeyEvent event{};
        event.type = type;
        event.display = display;
        event.window = window;
        event.root = DefaultRootWindow(display);
        event.subwindow = None;
        event.time = CurrentTime;
        event.same_screen = True;
        event.keycode = keycode;
        event.state = shifted ? ShiftMask : 0;
        XSendEvent(display, window, True, type == KeyPress ? KeyPressMask : KeyReleaseMask,
                   reinterpret_cast<XEvent*>(&event));
        XFlush(display);
        Pause(20);
    }
    return true;
}

QImage GrabScreen(Display* display) {
    const Window root = DefaultRootWindow(display);
    XWindowAttributes attributes{};
    XGetWindowAttributes(display, root, &attributes);
    XImage* image = XGetImage(display, root, 0, 0, unsigned(attributes.width), unsigned(attributes.height),
                              AllPlanes, ZPixmap);
    QImage color(attributes.width, attributes.height, QImage::Format_RGB32);
    for (int y = 0; y < attributes.height; ++y) {
        for (int x = 0; x < attributes.width; ++x) {
            const unsigned long pixel = XGetPixel(image, x, y);
            const int r = int((pixel & image->red_mask) >> 16);
            const int g = int((pixel & image->green_mask) >> 8);
            const int b = int(pixel & image->blue_mask);
            color.setPixel(x, y, qRgb(r, g, b));
        }
    }
    XDestroyImage(image);
    return color;
}

void CloseWindow(Display* display, Window window) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    XFlush(display);
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s TYPED EXPECTED [SCREENSHOT.png]\n", argv[0]);
        return 2;
    }
    // A server under load may answer late: ask again for up to ten seconds.
    Display* display = XOpenDisplay(nullptr);
    for (int tries = 0; tries < 40 && !display; ++tries) {
        Pause(250);
        display = XOpenDisplay(nullptr);
    }
    if (!display) {
        std::fprintf(stderr, "app_x11_probe: cannot open the display '%s'\n", XDisplayName(nullptr));
        return 2;
    }
    Window window = 0;
    for (int tries = 0; tries < 200 && !window; ++tries) {
        window = FindByTitle(display, DefaultRootWindow(display));
        if (!window)
            Pause(50);
    }
    if (!window) {
        std::fprintf(stderr, "app_x11_probe: no window titled '%s'\n", kTitle);
        return 1;
    }
    // Mapped first (a loaded machine can take seconds), then painted once.
    for (int tries = 0; tries < 200; ++tries) {
        XWindowAttributes attributes{};
        if (XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable)
            break;
        Pause(50);
    }
    Pause(500);
    XSetInputFocus(display, window, RevertToParent, CurrentTime);
    XFlush(display);
    Pause(100);
    for (const char* c = argv[1]; *c; ++c) {
        if (!TypeChar(display, window, *c)) {
            std::fprintf(stderr, "app_x11_probe: no key for '%c'\n", *c);
            return 2;
        }
    }
    // The window redraws after the last key in its own time: read the screen
    // again until both decoders agree or ten seconds have passed, so that a
    // loaded machine (the sanitizer build) is not taken for a fault.
    const std::string expected = argv[2];
    int failures = 0;
    for (int attempt = 0; attempt < 40; ++attempt) {
        Pause(250);
        const QImage screenshot = GrabScreen(display);
        if (argc > 3)
            screenshot.save(QString::fromLocal8Bit(argv[3]), "PNG");
        const gridlet::test::GrayImage gray = gridlet::test::gray_image(screenshot);
        const bool last = attempt == 39;
        failures = 0;
        for (const auto& decoder : gridlet::test::decoders) {
            const auto decoded = decoder.decode(gray);
            if (!decoded || decoded->bytes != expected) {
                if (last)
                    std::fprintf(stderr, "app_x11_probe: %s read %s from the screen, expected '%s'\n", decoder.name,
                                 decoded ? ("'" + decoded->bytes + "'").c_str() : "nothing", expected.c_str());
                ++failures;
            }
        }
        if (failures == 0)
            break;
    }
    CloseWindow(display, window);
    XCloseDisplay(display);
    return failures == 0 ? 0 : 1;
}
