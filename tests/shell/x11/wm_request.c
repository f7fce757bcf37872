/* What a window manager asks of a window, through the WM_PROTOCOLS message:
   "close" sends WM_DELETE_WINDOW; "ping" sends _NET_WM_PING and waits up to
   ten seconds for the answer on the root window (exit status 0 when it came).
   And what any other program may do to it: "destroy" destroys it.
   Usage: wm_request close|ping|destroy WINDOW-ID */
#include <X11/Xlib.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/select.h>

static int WaitForPong(Display* display, Window window, Atom protocols, long stamp) {
    for (int tick = 0; tick < 100; ++tick) { /* 100 x 100 ms */
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == ClientMessage && event.xclient.message_type == protocols &&
                event.xclient.data.l[1] == stamp && (Window)event.xclient.data.l[2] == window)
                return 0;
        }
        struct timeval wait = {0, 100000};
        fd_set fds;
        FD_ZERO(&fds);
        FD_SET(ConnectionNumber(display), &fds);
        select(ConnectionNumber(display) + 1, &fds, NULL, NULL, &wait);
    }
    return 1;
}

int main(int argc, char** argv) {
    if (argc != 3 || (strcmp(argv[1], "close") != 0 && strcmp(argv[1], "ping") != 0 &&
                      strcmp(argv[1], "destroy") != 0)) {
        fprintf(stderr, "usage: wm_request close|ping|destroy WINDOW-ID\n");
        return 2;
    }
    const int ping = strcmp(argv[1], "ping") == 0;
    Display* display = XOpenDisplay(NULL);
    if (!display) {
        fprintf(stderr, "wm_request: no X display\n");
        return 1;
    }
    const Window window = (Window)strtoul(argv[2], NULL, 0);
    if (strcmp(argv[1], "destroy") == 0) {
        XDestroyWindow(display, window);
        XSync(display, False);
        XCloseDisplay(display);
        return 0;
    }
    const Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
    /* The answer to a ping goes to the root window, as to a window manager. */
    if (ping) XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    const long stamp = 4242;
    XEvent event;
    memset(&event, 0, sizeof event);
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = protocols;
    event.xclient.format = 32;
    event.xclient.data.l[0] = (long)XInternAtom(display, ping ? "_NET_WM_PING" : "WM_DELETE_WINDOW", False);
    event.xclient.data.l[1] = ping ? stamp : CurrentTime;
    event.xclient.data.l[2] = (long)window;
    int failed = !XSendEvent(display, window, False, NoEventMask, &event);
    XSync(display, False);
    if (!failed && ping) failed = WaitForPong(display, window, protocols, stamp);
    XCloseDisplay(display);
    return failed;
}
