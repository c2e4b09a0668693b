#!/usr/bin/python3
"""The moving test picture of bench/e2e: a full-screen window repainted at 30 fps.

Each paint carries its number as a code of black and white blocks in the top-left corner: a row
of 16 blocks (bit i of the number in block i, white = 1) and below it the same row inverted, so
a reader can tell a whole code from a torn or blurred one. The rest of the screen moves (scrolling
stripes and bouncing panels) so that an encoder has real work. After each paint has reached the
X server, one line "<number> <CLOCK_MONOTONIC seconds>" goes to the paint log.

Usage: e2e_picture.py <paint log> [frame rate]   (DISPLAY names the screen)
"""
import ctypes
import signal
import sys
import time

WIDTH, HEIGHT = 1920, 1080
BITS = 16
BLOCK = 96  # 64 pixels on the 1280x720 outputs; the code spans 1536x192 here, 1024x128 there
STRIPE = 80

x11 = ctypes.CDLL("libX11.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XDefaultScreen.argtypes = [ctypes.c_void_p]
x11.XRootWindow.restype = ctypes.c_ulong
x11.XRootWindow.argtypes = [ctypes.c_void_p, ctypes.c_int]
x11.XCreateSimpleWindow.restype = ctypes.c_ulong
x11.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong] + [ctypes.c_int] * 2 + [ctypes.c_uint] * 3 + [
    ctypes.c_ulong] * 2
x11.XCreatePixmap.restype = ctypes.c_ulong
x11.XCreatePixmap.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_uint, ctypes.c_uint, ctypes.c_uint]
x11.XCreateGC.restype = ctypes.c_void_p
x11.XCreateGC.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_void_p]
x11.XSetForeground.argtypes = [ctypes.c_void_p, ctypes.c_void_p, ctypes.c_ulong]
x11.XFillRectangle.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_void_p, ctypes.c_int, ctypes.c_int,
                               ctypes.c_uint, ctypes.c_uint]
x11.XCopyArea.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_void_p] + [ctypes.c_int] * 2 + [
    ctypes.c_uint] * 2 + [ctypes.c_int] * 2
x11.XMapRaised.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x11.XRaiseWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x11.XStoreName.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_char_p]
x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]


def colour(r, g, b):
    return (r << 16) | (g << 8) | b


STRIPE_COLOURS = [colour((i * 53) % 256, (i * 97 + 60) % 256, (i * 151 + 120) % 256) for i in range(32)]
PANELS = [  # x, y, width, height, dx, dy, colour
    [100 + 137 * i, 260 + 61 * i, 120 + 23 * i, 90 + 17 * i, 7 + i, 5 + (i % 4), colour(255 - 20 * i, 40 * i % 256, 200)]
    for i in range(10)
]


def main():
    log = open(sys.argv[1], "w", buffering=1)
    rate = float(sys.argv[2]) if len(sys.argv) > 2 else 30.0
    running = [True]
    signal.signal(signal.SIGTERM, lambda *_: running.__setitem__(0, False))
    signal.signal(signal.SIGINT, lambda *_: running.__setitem__(0, False))

    # The server may still be settling its display number: try for a few seconds.
    dpy = None
    for _ in range(50):
        dpy = x11.XOpenDisplay(None)
        if dpy:
            break
        time.sleep(0.1)
    if not dpy:
        sys.exit("e2e_picture: cannot open the display")
    root = x11.XRootWindow(dpy, x11.XDefaultScreen(dpy))
    win = x11.XCreateSimpleWindow(dpy, root, 0, 0, WIDTH, HEIGHT, 0, 0, 0)
    x11.XStoreName(dpy, win, b"e2e picture")
    back = x11.XCreatePixmap(dpy, win, WIDTH, HEIGHT, 24)
    gc = x11.XCreateGC(dpy, win, 0, None)
    x11.XMapRaised(dpy, win)
    x11.XSync(dpy, 0)

    def fill(rgb, x, y, w, h):
        x11.XSetForeground(dpy, gc, rgb)
        x11.XFillRectangle(dpy, back, gc, x, y, w, h)

    start = time.monotonic()
    number = 0
    while running[0]:
        due = start + number / rate
        delay = due - time.monotonic()
        if delay > 0:
            time.sleep(delay)
        elif delay < -1.0 / rate:
            # Behind by more than a frame: skip the numbers whose time has passed.
            number = int((time.monotonic() - start) * rate)
        shift = (number * 8) % STRIPE
        for i in range(-1, WIDTH // STRIPE + 1):
            fill(STRIPE_COLOURS[(i + number * 8 // STRIPE) % 32], i * STRIPE - shift + STRIPE, 0, STRIPE, HEIGHT)
        for p in PANELS:
            p[0] += p[4]
            p[1] += p[5]
            if p[0] < 0 or p[0] + p[2] > WIDTH:
                p[4] = -p[4]
            if p[1] < 2 * BLOCK or p[1] + p[3] > HEIGHT:
                p[5] = -p[5]
            fill(p[6], p[0], p[1], p[2], p[3])
        code = number % (1 << BITS)
        for bit in range(BITS):
            on = (code >> bit) & 1
            fill(0xFFFFFF if on else 0, bit * BLOCK, 0, BLOCK, BLOCK)
            fill(0 if on else 0xFFFFFF, bit * BLOCK, BLOCK, BLOCK, BLOCK)
        # One copy request: a grab between requests never sees half a picture.
        x11.XCopyArea(dpy, back, win, gc, 0, 0, WIDTH, HEIGHT, 0, 0)
        # Anything the program under test shows stays beneath the picture.
        x11.XRaiseWindow(dpy, win)
        x11.XSync(dpy, 0)
        log.write("%d %.6f\n" % (number, time.monotonic()))
        number += 1


if __name__ == "__main__":
    main()
