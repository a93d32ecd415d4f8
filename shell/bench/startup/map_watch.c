/* Prints when top-level windows with the given title are mapped: one line
 * "mapped <wall-clock ms>" per map, after a first line "watching" once it
 * listens. Used by the start-up benchmark, which has no window manager, so
 * a top-level window is a child of the root window.
 *   map_watch <title> */
#include <stdio.h>
#include <string.h>
#include <time.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

static long long wall_ms(void) {
    struct timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    return (long long)ts.tv_sec * 1000 + ts.tv_nsec / 1000000;
}

/* A window gone before its name was read is no error of the watch. */
static int ignore_errors(Display* d, XErrorEvent* e) {
    (void)d;
    (void)e;
    return 0;
}

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    Display* d = XOpenDisplay(NULL);
    if (!d) return 2;
    XSetErrorHandler(ignore_errors);
    XSelectInput(d, DefaultRootWindow(d), SubstructureNotifyMask);
    XSync(d, False);
    printf("watching\n");
    fflush(stdout);
    for (;;) {
        XEvent e;
        XNextEvent(d, &e);
        if (e.type != MapNotify) continue;
        long long at = wall_ms();
        char* name = NULL;
        if (!XFetchName(d, e.xmap.window, &name) || !name) continue;
        int match = strcmp(name, argv[1]) == 0;
        XFree(name);
        if (!match) continue;
        printf("mapped %lld\n", at);
        fflush(stdout);
    }
}
