/*
 * Looks through the direct children of the root window for the first viewable one that belongs to
 * the given process and carries a matching title, and sends it the close message. The X connection
 * is opened for this one call, and the result tells that the message was sent, not that the window
 * has closed.
 */
#include "window_manager_close.h"

#include <X11/Xlib.h>

#include <string>

namespace {

// The process that owns the window by its _NET_WM_PID property; -1 when it has none.
long WindowPid(Display* display, Window window) {
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, left = 0;
    unsigned char* data = nullptr;
    long pid = -1;
    const Atom property = XInternAtom(display, "_NET_WM_PID", False);
    // Xlib hands format 32 items back as C longs, 8 bytes each on 64-bit Linux, hence the read
    // through long*. A window without the property yields zero items and pid stays -1.
    if (XGetWindowProperty(display, window, property, 0, 1, False, AnyPropertyType, &type, &format, &items, &left,
                           &data) == Success &&
        data && items == 1 && format == 32)
        pid = *reinterpret_cast<long*>(data);
    if (data) XFree(data);
    return pid;
}

}  // namespace

bool CloseWindowLikeAWindowManager(long pid, const char* titlePrefix) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return false;
    bool sent = false;
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) {
        for (unsigned i = 0; i < count && !sent; ++i) {
            char* name = nullptr;
            XWindowAttributes attributes;
            if (XGetWindowAttributes(display, children[i], &attributes) && attributes.map_state == IsViewable &&
                WindowPid(display, children[i]) == pid &&
                XFetchName(display, children[i], &name) && name && std::string(name).rfind(titlePrefix, 0) == 0) {
                XEvent event{};
                event.xclient.type = ClientMessage;
                event.xclient.window = children[i];
                event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
                event.xclient.format = 32;
                event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
                event.xclient.data.l[1] = CurrentTime;
                // With an empty event mask the server delivers the event to the client that
                // created the window.
                sent = XSendEvent(display, children[i], False, NoEventMask, &event) != 0;
            }
            if (name) XFree(name);
        }
        if (children) XFree(children);
    }
    XFlush(display);
    XCloseDisplay(display);
    return sent;
}

