/* Plays pointer and key input into the X server as a person would give it
 * (XTest), in order. Used by the end-to-end run.
 *   x_input move X Y | down BUTTON | up BUTTON | key KEYSYM[+KEYSYM...] ...
 * e.g. "x_input move 40 300 down 3 up 3" is a right click at (40, 300).
 * Exit status 0 when every step was sent. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

int main(int argc, char** argv) {
    Display* d = XOpenDisplay(NULL);
    if (!d) return 2;
    int event, error, major, minor;
    if (!XTestQueryExtension(d, &event, &error, &major, &minor)) return 2;
    for (int i = 1; i < argc; i++) {
        const char* step = argv[i];
        if (strcmp(step, "move") == 0 && i + 2 < argc) {
            XTestFakeMotionEvent(d, -1, atoi(argv[i + 1]), atoi(argv[i + 2]), CurrentTime);
            i += 2;
        } else if ((strcmp(step, "down") == 0 || strcmp(step, "up") == 0) && i + 1 < argc) {
            XTestFakeButtonEvent(d, (unsigned)atoi(argv[i + 1]), step[0] == 'd', CurrentTime);
            i += 1;
        } else if (strcmp(step, "key") == 0 && i + 1 < argc) {
            /* Keys held together are joined by "+", e.g. Alt_L+s; released in reverse. */
            KeyCode codes[8];
            int n = 0;
            char keys[256];
            snprintf(keys, sizeof keys, "%s", argv[i + 1]);
            for (char* name = strtok(keys, "+"); name; name = strtok(NULL, "+")) {
                KeySym sym = XStringToKeysym(name);
                KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(d, sym);
                if (!code || n == 8) {
                    fprintf(stderr, "x_input: no key %s\n", argv[i + 1]);
                    return 2;
                }
                codes[n++] = code;
            }
            for (int k = 0; k < n; k++) XTestFakeKeyEvent(d, codes[k], True, CurrentTime);
            for (int k = n - 1; k >= 0; k--) XTestFakeKeyEvent(d, codes[k], False, CurrentTime);
            i += 1;
        } else {
            fprintf(stderr, "x_input: cannot read step %s\n", step);
            return 2;
        }
        XSync(d, False);
    }
    XCloseDisplay(d);
    return 0;
}
