/* The colours a window shows, read back from the X server: one line
   "RRGGBB" for each point, in the order given; or, with "-o FILE", the
   whole window as a binary PPM picture (P6, 8 bits a channel).
   Usage: window_pixels WINDOW-ID X Y [X Y ...]
          window_pixels WINDOW-ID -o FILE */
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* The 8-bit channel a mask of the visual selects. */
static unsigned Channel(unsigned long pixel, unsigned long mask) {
    if (!mask) return 0;
    int shift = 0;
    while (!(mask & 1)) {
        mask >>= 1;
        ++shift;
    }
    return (unsigned)(((pixel >> shift) & mask) * 255 / mask);
}

/* Every pixel of the image, top row first; 0 when written. */
static int WritePicture(XImage* image, const char* name) {
    FILE* file = fopen(name, "wb");
    if (!file) {
        perror(name);
        return 1;
    }
    fprintf(file, "P6\n%d %d\n255\n", image->width, image->height);
    for (int y = 0; y < image->height; ++y) {
        for (int x = 0; x < image->width; ++x) {
            const unsigned long pixel = XGetPixel(image, x, y);
            const unsigned char rgb[3] = {(unsigned char)Channel(pixel, image->red_mask),
                                          (unsigned char)Channel(pixel, image->green_mask),
                                          (unsigned char)Channel(pixel, image->blue_mask)};
            fwrite(rgb, 1, 3, file);
        }
    }
    return fclose(file) != 0;
}

int main(int argc, char** argv) {
    const int whole = argc == 4 && strcmp(argv[2], "-o") == 0;
    if (!whole && (argc < 4 || argc % 2 != 0)) {
        fprintf(stderr, "usage: window_pixels WINDOW-ID X Y [X Y ...] | WINDOW-ID -o FILE\n");
        return 2;
    }
    Display* display = XOpenDisplay(NULL);
    if (!display) {
        fprintf(stderr, "window_pixels: no X display\n");
        return 1;
    }
    const Window window = (Window)strtoul(argv[1], NULL, 0);
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes)) return 1;
    XImage* image = XGetImage(display, window, 0, 0, (unsigned)attributes.width, (unsigned)attributes.height,
                              AllPlanes, ZPixmap);
    if (!image) {
        fprintf(stderr, "window_pixels: the window's image cannot be read\n");
        return 1;
    }
    int status = 0;
    if (whole) {
        status = WritePicture(image, argv[3]);
    } else {
        for (int i = 2; i + 1 < argc; i += 2) {
            const int x = atoi(argv[i]), y = atoi(argv[i + 1]);
            if (x < 0 || y < 0 || x >= attributes.width || y >= attributes.height) {
                printf("outside\n");
                continue;
            }
            const unsigned long pixel = XGetPixel(image, x, y);
            printf("%02X%02X%02X\n", Channel(pixel, image->red_mask), Channel(pixel, image->green_mask),
                   Channel(pixel, image->blue_mask));
        }
    }
    XDestroyImage(image);
    XCloseDisplay(display);
    return status;
}
