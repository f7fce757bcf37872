/* What a window manager asks of a window, through the WM_PROTOCOLS message:
   "close" sends WM_DELETE_WINDOW; "ping" sends _NET_WM_PING and waits up to
   ten seconds for the answer on the root window (exit status 0 when it came).
   And what any other program may do to it: "destroy" destroys it; "resize"
   resizes it back to back, between two sizes (400x300 and 480x360 unless
   given), for SECONDS (1 by default); with "sync" it waits for the server
   after each resize, else after every 64th.
   Usage: wm_request close|ping|destroy WINDOW-ID
          wm_request resize WINDOW-ID [SECONDS [WxH WxH [sync]]] */
#include <X11/Xlib.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/select.h>
#include <time.h>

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

static double Now(void) {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (double)now.tv_sec + (double)now.tv_nsec / 1e9;
}

static int g_gone = 0; /* the window is gone: the storm ends */

static int OnError(Display* display, XErrorEvent* error) {
    (void)display;
    g_gone = error->error_code == BadWindow;
    return 0;
}

/* As fast as the server takes them: each request is flushed at once, and a
   round trip after each (sync) or now and then keeps the connection from
   filling up. Ends early, with status 0, when the window goes. */
static int ResizeStorm(Display* display, Window window, double seconds, const unsigned sizes[4], int sync) {
    XSetErrorHandler(OnError);
    const double end = Now() + seconds;
    for (unsigned count = 0; Now() < end && !g_gone; ++count) {
        XResizeWindow(display, window, sizes[count % 2 * 2], sizes[count % 2 * 2 + 1]);
        XFlush(display);
        if (sync || count % 64 == 63) XSync(display, False);
    }
    XSync(display, False);
    return 0;
}

/* "WxH" into two numbers; false when it is not one. */
static int ReadSize(const char* text, unsigned* size) {
    return sscanf(text, "%ux%u", &size[0], &size[1]) == 2 && size[0] > 0 && size[1] > 0;
}

int main(int argc, char** argv) {
    const int resize = argc >= 3 && strcmp(argv[1], "resize") == 0;
    unsigned sizes[4] = {480, 360, 400, 300};
    const int sync = resize && argc == 7 && strcmp(argv[6], "sync") == 0;
    if (resize && argc >= 6 && (!ReadSize(argv[4], &sizes[0]) || !ReadSize(argv[5], &sizes[2]) || argc > 7 ||
                                (argc == 7 && !sync))) {
        fprintf(stderr, "wm_request: sizes are WxH, and the last word may be sync\n");
        return 2;
    }
    if (!(argc == 3 || (resize && (argc == 4 || argc == 6 || argc == 7))) ||
        (strcmp(argv[1], "close") != 0 && strcmp(argv[1], "ping") != 0 && strcmp(argv[1], "destroy") != 0 &&
         !resize)) {
        fprintf(stderr, "usage: wm_request close|ping|destroy WINDOW-ID, or resize WINDOW-ID [SECONDS [WxH WxH [sync]]]\n");
        return 2;
    }
    const int ping = strcmp(argv[1], "ping") == 0;
    Display* display = XOpenDisplay(NULL);
    if (!display) {
        fprintf(stderr, "wm_request: no X display\n");
        return 1;
    }
    const Window window = (Window)strtoul(argv[2], NULL, 0);
    if (resize) {
        const int failed = ResizeStorm(display, window, argc >= 4 ? atof(argv[3]) : 1.0, sizes, sync);
        XCloseDisplay(display);
        return failed;
    }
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
