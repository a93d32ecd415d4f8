/* Asks every top-level window with the given title to close, as a window
 * manager's close button does (WM_DELETE_WINDOW). Used by the end-to-end run,
 * which has no window manager.
 *   x_close_window <title>      exit status 0 when a window was asked */
#include <stdio.h>
#include <string.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    Display* d = XOpenDisplay(NULL);
    if (!d) return 2;
    Atom protocols = XInternAtom(d, "WM_PROTOCOLS", False);
    Atom del = XInternAtom(d, "WM_DELETE_WINDOW", False);
    Window root, parent, *children = NULL;
    unsigned int n = 0;
    int asked = 0;
    XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &n);
    for (unsigned int i = 0; i < n; i++) {
        char* name = NULL;
        if (!XFetchName(d, children[i], &name) || !name) continue;
        int match = strcmp(name, argv[1]) == 0;
        XFree(name);
        Atom* supported = NULL;
        int count = 0;
        if (!match || !XGetWMProtocols(d, children[i], &supported, &count)) continue;
        for (int k = 0; k < count; k++) {
            if (supported[k] != del) continue;
            XEvent e;
            memset(&e, 0, sizeof e);
            e.xclient.type = ClientMessage;
            e.xclient.window = children[i];
            e.xclient.message_type = protocols;
            e.xclient.format = 32;
            e.xclient.data.l[0] = (long)del;
            e.xclient.data.l[1] = CurrentTime;
            XSendEvent(d, children[i], False, NoEventMask, &e);
            asked = 1;
        }
        XFree(supported);
    }
    if (children) XFree(children);
    XCloseDisplay(d);
    return asked ? 0 : 1;
}
