/*
 * Finds, captures, closes and resizes windows through Xlib, over one display connection opened in
 * the constructor and kept as an untyped pointer. Window ids come from a title search of the
 * window tree, and capture, close and resize then act on such an id, with 0 meaning no window
 * throughout. Those calls test the handle first, so a failed open gives an empty result instead of
 * passing a null display to Xlib. Writing the PNG needs no connection, only the pixels that
 * capture copied out.
 */
#include "xwindow.hpp"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cstring>
#include <thread>

#ifndef STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>
#endif

namespace tovra::xwin {

namespace {

Display* display(void* handle) {
    return static_cast<Display*>(handle);
}

// The match is exact and case-sensitive. Xlib allocates the name, so it is released here after the
// comparison.
bool titled(Display* dpy, Window window, const std::string& title) {
    char* name = nullptr;
    if (XFetchName(dpy, window, &name) == 0 || name == nullptr)
        return false;
    const bool same = title == name;
    XFree(name);
    return same;
}

// Depth-first, stopping at the first match. With depth 2 from the root it reaches children,
// grandchildren and great-grandchildren. A window with the right title that is not viewable is not
// returned, but its descendants are still searched.
Window search(Display* dpy, Window parent, const std::string& title, int depth) {
    Window root = 0;
    Window parentOut = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (XQueryTree(dpy, parent, &root, &parentOut, &children, &count) == 0)
        return 0;
    Window found = 0;
    for (unsigned i = 0; i < count && found == 0; ++i) {
        XWindowAttributes attributes{};
        if (titled(dpy, children[i], title) &&
            XGetWindowAttributes(dpy, children[i], &attributes) &&
            attributes.map_state == IsViewable)
            found = children[i];
        else if (depth > 0)
            found = search(dpy, children[i], title, depth - 1);
    }
    if (children != nullptr)
        XFree(children);
    return found;
}

// Counts the zero bits below a colour mask: 0xff00 gives 8. The zero test keeps an empty mask from
// looping forever.
int shiftOf(unsigned long mask) {
    int shift = 0;
    while (mask != 0 && (mask & 1UL) == 0) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

} // namespace

Connection::Connection(const char* name)
    : handle(XOpenDisplay(name)) {}

Connection::~Connection() {
    if (handle != nullptr)
        XCloseDisplay(display(handle));
}

unsigned long Connection::find(const std::string& title) const {
    if (handle == nullptr)
        return 0;
    Display* dpy = display(handle);
    return search(dpy, DefaultRootWindow(dpy), title, 2);
}

unsigned long Connection::waitFor(const std::string& title,
                                  std::chrono::milliseconds timeout) const {
    const auto end = std::chrono::steady_clock::now() + timeout;
    // The search runs before the clock is checked, so even a zero timeout gets one attempt.
    do {
        if (const unsigned long window = find(title); window != 0)
            return window;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (std::chrono::steady_clock::now() < end);
    return 0;
}

Image Connection::capture(unsigned long window) const {
    Image image;
    if (handle == nullptr || window == 0)
        return image;
    Display* dpy = display(handle);
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(dpy, window, &attributes) == 0)
        return image;
    XImage* shot = XGetImage(dpy, window, 0, 0, static_cast<unsigned>(attributes.width),
                             static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    if (shot == nullptr)
        return image;
    image.width = shot->width;
    image.height = shot->height;
    image.rgb.resize(static_cast<std::size_t>(image.width) * image.height * 3);
    const int redShift = shiftOf(shot->red_mask);
    const int greenShift = shiftOf(shot->green_mask);
    const int blueShift = shiftOf(shot->blue_mask);
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const unsigned long pixel = XGetPixel(shot, x, y);
            std::uint8_t* out =
                image.rgb.data() + (static_cast<std::size_t>(y) * image.width + x) * 3;
            // Masking isolates the channel and the shift brings it down to bit 0: with mask
            // 0xff0000, pixel 0x123456 yields 0x12.
            out[0] = static_cast<std::uint8_t>((pixel & shot->red_mask) >> redShift);
            out[1] = static_cast<std::uint8_t>((pixel & shot->green_mask) >> greenShift);
            out[2] = static_cast<std::uint8_t>((pixel & shot->blue_mask) >> blueShift);
        }
    }
    // Frees the pixel data too, so the masks and pixels must be read before this.
    XDestroyImage(shot);
    return image;
}

bool Connection::close(unsigned long window) const {
    if (handle == nullptr || window == 0)
        return false;
    Display* dpy = display(handle);
    XEvent event;
    std::memset(&event, 0, sizeof event);
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(dpy, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(dpy, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the server delivers to the client that created the window. True
    // means the event was sent, not that the window has closed.
    const bool sent = XSendEvent(dpy, window, False, NoEventMask, &event) != 0;
    // Xlib buffers requests; without the flush this one could sit unsent.
    XFlush(dpy);
    return sent;
}

bool Connection::resize(unsigned long window, int width, int height) const {
    // X rejects zero sizes, and a negative one would turn into a huge unsigned value.
    if (handle == nullptr || window == 0 || width <= 0 || height <= 0)
        return false;
    Display* dpy = display(handle);
    const bool sent = XResizeWindow(dpy, window, static_cast<unsigned>(width),
                                    static_cast<unsigned>(height)) != 0;
    XFlush(dpy);
    return sent;
}

bool writePng(const std::string& file, const Image& image) {
    // Catches the empty image that a failed capture returns.
    if (image.width <= 0 || image.height <= 0)
        return false;
    return stbi_write_png(file.c_str(), image.width, image.height, 3, image.rgb.data(),
                          image.width * 3) != 0;
}

} // namespace tovra::xwin
