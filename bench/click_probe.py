# Clicks into a window through the X server's test extension and times how
# long the window takes to show a change in a box of it: the time from the
# click to the first damage report (the server's note that the window was
# drawn) after which the box's pixels differ from those before the click.
#   python3 click_probe.py WINDOW CLICKS LEFT TOP WIDTH HEIGHT
# WINDOW is the window's id, the box is in its pixels; the pointer should be
# over the window. Prints one time in milliseconds per click, then nothing
# more; a click that showed no change within a second prints "none".
import ctypes
import random
import select
import sys
import time

x11 = ctypes.CDLL("libX11.so.6")
xtest = ctypes.CDLL("libXtst.so.6")
damage = ctypes.CDLL("libXdamage.so.1")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XConnectionNumber.argtypes = [ctypes.c_void_p]
x11.XPending.argtypes = [ctypes.c_void_p]
x11.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
x11.XFlush.argtypes = [ctypes.c_void_p]
x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
x11.XGetImage.restype = ctypes.c_void_p
x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                          ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
x11.XGetSubImage.restype = ctypes.c_void_p
x11.XGetSubImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                             ctypes.c_uint, ctypes.c_ulong, ctypes.c_int, ctypes.c_void_p, ctypes.c_int,
                             ctypes.c_int]
xtest.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
damage.XDamageQueryExtension.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_int),
                                         ctypes.POINTER(ctypes.c_int)]
damage.XDamageCreate.restype = ctypes.c_ulong
damage.XDamageCreate.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int]


class XImage(ctypes.Structure):  # the leading fields of Xlib's XImage
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int)]


ALL_PLANES, Z_PIXMAP, RAW_RECTANGLES = 0xFFFFFFFF, 2, 0
window, clicks = int(sys.argv[1], 0), int(sys.argv[2])
left, top, width, height = (int(v) for v in sys.argv[3:7])

display = x11.XOpenDisplay(None)
if not display:
    sys.exit("no X display")
event_base, error_base = ctypes.c_int(), ctypes.c_int()
if not damage.XDamageQueryExtension(display, ctypes.byref(event_base), ctypes.byref(error_base)):
    sys.exit("the X server has no damage extension")
damage.XDamageCreate(display, window, RAW_RECTANGLES)
image = x11.XGetImage(display, window, left, top, width, height, ALL_PLANES, Z_PIXMAP)
if not image:
    sys.exit("the box cannot be read")
fields = XImage.from_address(image)
box_bytes = fields.bytes_per_line * height
connection = x11.XConnectionNumber(display)
event = ctypes.create_string_buffer(192)  # an XEvent


def box():
    x11.XGetSubImage(display, window, left, top, width, height, ALL_PLANES, Z_PIXMAP, image, 0, 0)
    return ctypes.string_at(fields.data, box_bytes)


def damaged(deadline):
    """Waits for a damage report until deadline; true when one came."""
    while True:
        while x11.XPending(display):
            x11.XNextEvent(display, event)
            if ctypes.c_int.from_buffer(event).value == event_base.value:
                return True
        left_over = deadline - time.monotonic()
        if left_over <= 0:
            return False
        select.select([connection], [], [], left_over)


def drain():
    x11.XSync(display, 0)
    while x11.XPending(display):
        x11.XNextEvent(display, event)


for _ in range(clicks):
    time.sleep(random.uniform(0.25, 0.45))  # any phase of the engine's ticks
    drain()
    before = box()
    start = time.monotonic()
    xtest.XTestFakeButtonEvent(display, 1, 1, 0)
    xtest.XTestFakeButtonEvent(display, 1, 0, 0)
    x11.XFlush(display)
    shown = None
    while shown is None and damaged(start + 1.0):
        now = time.monotonic()
        if box() != before:
            shown = now
    print("none" if shown is None else "%.3f" % ((shown - start) * 1000), flush=True)
