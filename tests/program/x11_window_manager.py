#!/usr/bin/env python3
"""What a window manager does to a window, for the window tests' displays,
which run none:

  x11_window_manager.py iconify WINDOW_ID   a window mapped with the iconic
                                            initial state is shown as an icon:
                                            its WM_STATE becomes IconicState
  x11_window_manager.py restore WINDOW_ID   the user restores it from its icon:
                                            its WM_STATE becomes NormalState
  x11_window_manager.py close WINDOW_ID     the user clicks its close box: the
                                            WM_DELETE_WINDOW message

The display is $DISPLAY. Only libX11 is needed (through ctypes).
"""
import ctypes
import sys

NORMAL_STATE = 1
ICONIC_STATE = 3
CLIENT_MESSAGE = 33
CURRENT_TIME = 0


class XClientMessageEvent(ctypes.Structure):
    _fields_ = [
        ("type", ctypes.c_int),
        ("serial", ctypes.c_ulong),
        ("send_event", ctypes.c_int),
        ("display", ctypes.c_void_p),
        ("window", ctypes.c_ulong),
        ("message_type", ctypes.c_ulong),
        ("format", ctypes.c_int),
        ("data", ctypes.c_long * 5),
    ]


class XEvent(ctypes.Union):
    _fields_ = [("xclient", XClientMessageEvent), ("pad", ctypes.c_long * 24)]


def main(argv):
    if len(argv) != 3 or argv[1] not in ("iconify", "restore", "close"):
        sys.stderr.write(__doc__)
        return 2
    action, window = argv[1], int(argv[2], 0)

    x = ctypes.CDLL("libX11.so.6")
    x.XOpenDisplay.restype = ctypes.c_void_p
    x.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x.XInternAtom.restype = ctypes.c_ulong
    x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x.XChangeProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_ulong,
                                  ctypes.c_int, ctypes.c_int, ctypes.c_void_p, ctypes.c_int]
    x.XSendEvent.restype = ctypes.c_int
    x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                             ctypes.POINTER(XEvent)]
    x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    x.XCloseDisplay.argtypes = [ctypes.c_void_p]

    display = x.XOpenDisplay(None)
    if not display:
        sys.stderr.write("x11_window_manager: cannot open the display\n")
        return 1
    try:
        if action in ("iconify", "restore"):
            # The property is of type WM_STATE: the state, then the icon window.
            wm_state = x.XInternAtom(display, b"WM_STATE", 0)
            state = ICONIC_STATE if action == "iconify" else NORMAL_STATE
            data = (ctypes.c_long * 2)(state, 0)
            x.XChangeProperty(display, window, wm_state, wm_state, 32, 0, data, 2)
        else:
            event = XEvent()
            event.xclient.type = CLIENT_MESSAGE
            event.xclient.window = window
            event.xclient.message_type = x.XInternAtom(display, b"WM_PROTOCOLS", 0)
            event.xclient.format = 32
            event.xclient.data[0] = x.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
            event.xclient.data[1] = CURRENT_TIME
            if not x.XSendEvent(display, window, 0, 0, ctypes.byref(event)):
                sys.stderr.write("x11_window_manager: the message could not be sent\n")
                return 1
        x.XSync(display, 0)
    finally:
        x.XCloseDisplay(display)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
