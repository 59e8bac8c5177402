"""A real X server (Xvfb) with the Openbox window manager, the program started on it from a copy in
a drive of its own, and the means to watch and drive its windows as a user does: XTest key presses
and clicks through xdotool, window state through xdotool and xwininfo.

It is what the real-window tests share. It cleans up everything it started on every way out: a
normal end, a failure, an interrupt or the test runner's termination. It knows nothing of the
program's dialogs beyond their titles, which the tests give.
"""

import ctypes
import os
import shutil
import signal
import subprocess
import tempfile
import time

# How long a window may take to come up and take the focus before it counts as missing, on an idle
# machine: generous, since a wait that is met ends at once, and longer on a loaded one (scaled).
WINDOW_SECONDS = 20.0
POLL_SECONDS = 0.005


def scaled(seconds):
    """A deadline's length now: seconds times the machine's load per processor, at least once. A
    loaded machine (other builds, a stress run) slows the server, the window manager and the
    program alike, so a fixed deadline would fail there for no fault of the program."""
    return seconds * max(1.0, os.getloadavg()[0] / (os.cpu_count() or 1))


class Failure(Exception):
    pass


def _terminate_on_signal():
    # The test runner ends a test that runs too long with SIGTERM: that must clean up too.
    def handler(signum, frame):
        raise SystemExit(128 + signum)
    signal.signal(signal.SIGTERM, handler)
    signal.signal(signal.SIGHUP, handler)


class _WindowAttributes(ctypes.Structure):
    _fields_ = [("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int),
                ("height", ctypes.c_int), ("border_width", ctypes.c_int), ("depth", ctypes.c_int),
                ("visual", ctypes.c_void_p), ("root", ctypes.c_ulong), ("class_", ctypes.c_int),
                ("bit_gravity", ctypes.c_int), ("win_gravity", ctypes.c_int),
                ("backing_store", ctypes.c_int), ("backing_planes", ctypes.c_ulong),
                ("backing_pixel", ctypes.c_ulong), ("save_under", ctypes.c_int),
                ("colormap", ctypes.c_ulong), ("map_installed", ctypes.c_int),
                ("map_state", ctypes.c_int), ("all_event_masks", ctypes.c_long),
                ("your_event_mask", ctypes.c_long), ("do_not_propagate_mask", ctypes.c_long),
                ("override_redirect", ctypes.c_int), ("screen", ctypes.c_void_p)]


_IS_VIEWABLE = 2
_ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)


class _ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
                ("message_type", ctypes.c_ulong), ("format", ctypes.c_int),
                ("data", ctypes.c_long * 5)]


class _Event(ctypes.Union):
    # Xlib's XEvent is 24 longs whatever the kind.
    _fields_ = [("client", _ClientMessage), ("pad", ctypes.c_long * 24)]


_CLIENT_MESSAGE = 33
_SUBSTRUCTURE_REDIRECT_AND_NOTIFY = (1 << 20) | (1 << 19)
_NET_WM_STATE_ADD = 1


class _Watcher:
    """Reads window state straight from the X server through Xlib: polling through a process per
    question would be slower than the program's windows are quick. It only reads; XTest input goes
    through xdotool."""

    def __init__(self, display):
        self.x = ctypes.CDLL("libX11.so.6")
        x = self.x
        x.XOpenDisplay.restype = ctypes.c_void_p
        x.XDefaultRootWindow.restype = ctypes.c_ulong
        x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        x.XInternAtom.restype = ctypes.c_ulong
        x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        x.XGetWindowProperty.argtypes = [
            ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_long, ctypes.c_long,
            ctypes.c_int, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_int),
            ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_ulong),
            ctypes.POINTER(ctypes.c_void_p)]
        x.XGetWindowAttributes.argtypes = [ctypes.c_void_p, ctypes.c_ulong,
                                           ctypes.POINTER(_WindowAttributes)]
        x.XGetInputFocus.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_ulong),
                                     ctypes.POINTER(ctypes.c_int)]
        x.XQueryTree.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                                 ctypes.POINTER(ctypes.c_ulong),
                                 ctypes.POINTER(ctypes.POINTER(ctypes.c_ulong)),
                                 ctypes.POINTER(ctypes.c_uint)]
        x.XFree.argtypes = [ctypes.c_void_p]
        x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                                 ctypes.POINTER(_Event)]
        x.XFlush.argtypes = [ctypes.c_void_p]
        # A window that goes while it is looked at is an answer ("gone"), not the end of the test.
        self._ignore_errors = _ERROR_HANDLER(lambda display, event: 0)
        x.XSetErrorHandler(self._ignore_errors)
        self.display = x.XOpenDisplay(display.encode())
        if not self.display:
            raise Failure("cannot open the display " + display)
        self.root = x.XDefaultRootWindow(self.display)
        self.atoms = {}

    def close(self):
        self.x.XCloseDisplay(ctypes.c_void_p(self.display))

    def atom(self, name):
        if name not in self.atoms:
            self.atoms[name] = self.x.XInternAtom(self.display, name.encode(), 0)
        return self.atoms[name]

    def property(self, window, name):
        """The property's bytes and format, or (None, 0) when the window has none."""
        kind, form, count, rest = ctypes.c_ulong(), ctypes.c_int(), ctypes.c_ulong(), ctypes.c_ulong()
        data = ctypes.c_void_p()
        status = self.x.XGetWindowProperty(self.display, window, self.atom(name), 0, 1 << 16, 0, 0,
                                           ctypes.byref(kind), ctypes.byref(form), ctypes.byref(count),
                                           ctypes.byref(rest), ctypes.byref(data))
        if status != 0 or not data.value or kind.value == 0:
            if data.value:
                self.x.XFree(data)
            return None, 0
        # Xlib hands format-32 items as longs.
        size = {8: 1, 16: 2, 32: ctypes.sizeof(ctypes.c_long)}[form.value] * count.value
        raw = ctypes.string_at(data.value, size)
        self.x.XFree(data)
        return raw, form.value

    def first_long(self, window, name):
        raw, form = self.property(window, name)
        if raw is None or form != 32 or not raw:
            return None
        return ctypes.c_ulong.from_buffer_copy(raw[:ctypes.sizeof(ctypes.c_ulong)]).value

    def title(self, window):
        raw, _ = self.property(window, "_NET_WM_NAME")
        if raw is None:
            raw, _ = self.property(window, "WM_NAME")
        return raw.decode("utf-8", "replace") if raw is not None else None

    def attributes(self, window):
        attributes = _WindowAttributes()
        if self.x.XGetWindowAttributes(self.display, window, ctypes.byref(attributes)) == 0:
            return None
        return attributes

    def mapped(self, window):
        attributes = self.attributes(window)
        return attributes is not None and attributes.map_state == _IS_VIEWABLE

    def children(self, window):
        root, parent = ctypes.c_ulong(), ctypes.c_ulong()
        children, count = ctypes.POINTER(ctypes.c_ulong)(), ctypes.c_uint()
        if self.x.XQueryTree(self.display, window, ctypes.byref(root), ctypes.byref(parent),
                             ctypes.byref(children), ctypes.byref(count)) == 0:
            return [], None
        found = [children[i] for i in range(count.value)]
        if children:
            self.x.XFree(children)
        return found, parent.value

    def focus(self):
        """The client window with the keyboard focus: the focus window, or the nearest ancestor of
        it that the window manager manages (it has WM_STATE)."""
        window, revert = ctypes.c_ulong(), ctypes.c_int()
        self.x.XGetInputFocus(self.display, ctypes.byref(window), ctypes.byref(revert))
        current = window.value
        while current and current != self.root:
            if self.property(current, "WM_STATE")[0] is not None:
                return current
            current = self.children(current)[1]
        return None

    def active(self):
        return self.first_long(self.root, "_NET_ACTIVE_WINDOW")

    def add_state(self, window, state):
        """Asks the window manager to add a _NET_WM_STATE (a pager's or a key binding's request)."""
        event = _Event()
        event.client.type = _CLIENT_MESSAGE
        event.client.window = window
        event.client.message_type = self.atom("_NET_WM_STATE")
        event.client.format = 32
        event.client.data[0] = _NET_WM_STATE_ADD
        event.client.data[1] = self.atom(state)
        self.x.XSendEvent(self.display, self.root, 0, _SUBSTRUCTURE_REDIRECT_AND_NOTIFY,
                          ctypes.byref(event))
        self.x.XFlush(self.display)

    def popups(self):
        """The pop-ups (menus) on the screen: mapped override-redirect windows, each with the
        process id it names (None for the window manager's own)."""
        found = []
        for window in self.children(self.root)[0]:
            attributes = self.attributes(window)
            if attributes is not None and attributes.override_redirect and \
                    attributes.map_state == _IS_VIEWABLE:
                found.append((window, self.first_long(window, "_NET_WM_PID")))
        return found


class XSession:
    """Xvfb and Openbox on a display of their own, and one temporary directory for everything."""

    def __init__(self, program):
        _terminate_on_signal()
        self.program = program
        self.processes = []
        self.directory = tempfile.mkdtemp(prefix="parvolin-x.")
        self.display = None
        self.watcher = None
        self.main_window = None

    def __enter__(self):
        try:
            self._start_server()
            self._start_window_manager()
        except BaseException:
            self.close()
            raise
        return self

    def __exit__(self, *exc):
        self.close()
        return False

    def close(self):
        if self.watcher is not None:
            self.watcher.close()
            self.watcher = None
        for process in reversed(self.processes):
            if process.poll() is None:
                os.killpg(process.pid, signal.SIGTERM)
                try:
                    process.wait(timeout=3)
                except subprocess.TimeoutExpired:
                    os.killpg(process.pid, signal.SIGKILL)
                    process.wait()
        self.processes.clear()
        shutil.rmtree(self.directory, ignore_errors=True)

    def _spawn(self, arguments, **options):
        process = subprocess.Popen(arguments, start_new_session=True, **options)
        self.processes.append(process)
        return process

    def _start_server(self):
        # Xvfb picks a free display itself and writes its number to the pipe.
        read_end, write_end = os.pipe()
        # -noreset: without it the server resets whenever its last client leaves, and a poll of
        # ours that ends while Openbox or the program is still connecting would drop them.
        self._spawn(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24",
                     "-nolisten", "tcp", "-noreset"], pass_fds=(write_end,), stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end) as pipe:
            number = pipe.readline().strip()
        if not number:
            raise Failure("Xvfb did not start")
        self.display = ":" + number
        self.env = dict(os.environ, DISPLAY=self.display, HOME=os.path.join(self.directory, "home"),
                        XDG_CONFIG_HOME=os.path.join(self.directory, "home", ".config"),
                        XDG_RUNTIME_DIR=os.path.join(self.directory, "runtime"))
        self.env.pop("QT_QPA_PLATFORM", None)
        for name in ("home", "runtime"):
            os.makedirs(os.path.join(self.directory, name), mode=0o700)

    def _start_window_manager(self):
        log = os.path.join(self.directory, "openbox.log")
        with open(log, "w") as out:
            openbox = self._spawn(["openbox"], env=self.env, stdout=out, stderr=out)
        deadline = time.monotonic() + scaled(30)
        while time.monotonic() < deadline and openbox.poll() is None:
            if "window id" in self.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"]):
                self.watcher = _Watcher(self.display)
                return
            time.sleep(0.05)
        with open(log) as out:
            raise Failure("Openbox did not take the screen %s: %s" % (self.display, out.read().strip()))

    def run(self, arguments, check=False):
        result = subprocess.run(arguments, env=self.env, capture_output=True, text=True)
        if check and result.returncode != 0:
            raise Failure(" ".join(arguments) + ": " + result.stderr.strip())
        return result.stdout

    def xdotool(self, *arguments):
        return self.run(["xdotool", *arguments], check=True)

    # The program: drives as a map, the executable copied onto the fixed drive C, which is where
    # it keeps its settings. Each drive is (directory, capacity) or (directory, capacity, words),
    # the words ("stack") standing before the capacity on the drive's line.
    def start_program(self, drives, environment=None):
        root = os.path.join(self.directory, "c")
        os.makedirs(root, exist_ok=True)
        shutil.copy(self.program, os.path.join(root, "PARVOLIN.EXE"))
        # The English catalogue, where the program looks for it beside itself.
        catalogue = os.path.join("share", "locale", "en", "LC_MESSAGES", "parvolin.mo")
        os.makedirs(os.path.dirname(os.path.join(root, catalogue)), exist_ok=True)
        shutil.copy(os.path.join(os.path.dirname(self.program), catalogue), os.path.join(root, catalogue))
        lines = ["C %s fixed" % root]
        for letter, (directory, capacity, *words) in drives.items():
            os.makedirs(directory, exist_ok=True)
            lines.append(" ".join([letter, directory, "removable", *words, str(capacity)]))
        map_file = os.path.join(self.directory, "drives.txt")
        with open(map_file, "w") as out:
            out.write("\n".join(lines) + "\n")
        env = dict(self.env, PARVOLIN_DRIVES=map_file, QT_QPA_PLATFORM="xcb")
        env.update(environment or {})
        self.program_process = self._spawn([os.path.join(root, "PARVOLIN.EXE")], cwd=root, env=env,
                                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.main_window = self.wait_for_window("Parvolin").window
        return root

    def program_running(self):
        return self.program_process.poll() is None

    # Windows.
    def focused(self):
        """The window with the keyboard focus and the one the window manager calls active."""
        focus, active = self.watcher.focus(), self.watcher.active()
        return (str(focus) if focus else None, str(active) if active else None)

    def title(self, window):
        return self.watcher.title(int(window))

    def mapped(self, window):
        return self.watcher.mapped(int(window))

    def windows_titled(self, title):
        """Every window of the program with this title, mapped or not."""
        out = self.run(["xdotool", "search", "--pid", str(self.program_process.pid), "--name",
                        "^%s$" % title])
        # The search ignores case; Qt's hidden group leader is called "parvolin".
        return [window for window in out.split() if self.title(window) == title]

    def wait_for_window(self, title, other_than=None, seconds=WINDOW_SECONDS):
        """Waits until a window with this title (not other_than) is mapped and has both the focus
        and the window manager's activation. Gives a WaitResult; .window is None when it did not
        come, and .stranded lists the windows of that title that exist but are not mapped.

        A wait for the main window's title, with no other_than, waits for the main window itself:
        the message boxes carry its title, and one that a key has just answered keeps the focus
        until the program has taken the key, which takes longer on a loaded machine."""
        deadline = time.monotonic() + scaled(seconds)
        wanted = None
        if other_than is None and self.main_window is not None and title == self.title(self.main_window):
            wanted = self.main_window
        while True:
            focus, active = self.focused()
            if focus and focus == active and focus != other_than and self.title(focus) == title \
                    and self.mapped(focus) and wanted in (None, focus):
                return WaitResult(focus, [])
            if time.monotonic() > deadline or not self.program_running():
                candidates = [w for w in self.windows_titled(title) if w != other_than]
                return WaitResult(None, [w for w in candidates if not self.mapped(w)])
            time.sleep(POLL_SECONDS)

    def add_state(self, window, state):
        self.watcher.add_state(int(window), state)

    def popup_shown(self):
        """Whether a pop-up of the program (a menu) is on the screen."""
        return any(pid == self.program_process.pid for _, pid in self.watcher.popups())

    def window_menu(self):
        """Opens the window manager's menu of the focused window (Alt+Space); False when it did not
        come up."""
        self.keys("alt+space")
        deadline = time.monotonic() + scaled(WINDOW_SECONDS)
        while time.monotonic() < deadline:
            if any(pid != self.program_process.pid for _, pid in self.watcher.popups()):
                return True
            time.sleep(POLL_SECONDS)
        return False

    def menu_command(self, menu_key, item_key, seconds=WINDOW_SECONDS):
        """Opens a menu of the main window with its access key and picks an item. A disabled main
        window opens no menu; this tries until the menu opens, so it also waits for the window to
        take input again. False when it never did."""
        deadline = time.monotonic() + scaled(seconds)
        while time.monotonic() < deadline:
            self.keys(menu_key)
            shown = time.monotonic() + 0.3
            while time.monotonic() < shown:
                if self.popup_shown():
                    self.keys(item_key)
                    return True
                time.sleep(POLL_SECONDS)
        return False

    def describe(self):
        """What is on the screen now, for a failure's message."""
        focus, active = self.focused()
        lines = ["focus %s (%s), active %s" % (focus, focus and self.title(focus), active)]
        out = self.run(["xdotool", "search", "--pid", str(self.program_process.pid), "--name", "."])
        for window in out.split():
            lines.append("  window %s %r %s" % (window, self.title(window),
                                                 "mapped" if self.mapped(window) else "unmapped"))
        return "\n".join(lines)

    def frame_of(self, window):
        """The window manager's frame around a client window: its top-level ancestor."""
        tree = self.run(["xwininfo", "-children", "-id", window])
        for line in tree.splitlines():
            line = line.strip()
            if line.startswith("Parent window id:"):
                parent = line.split()[3]
                if "(the root window)" in line:
                    return window
                return self.frame_of(parent)
        return window

    def geometry(self, window):
        values = {}
        for line in self.run(["xwininfo", "-id", window]).splitlines():
            key, _, value = line.strip().partition(":")
            values[key] = value.strip()
        return (int(values["Absolute upper-left X"]), int(values["Absolute upper-left Y"]),
                int(values["Width"]), int(values["Height"]))

    def keys(self, *names):
        self.xdotool("key", "--delay", "8", *names)

    def type(self, text):
        self.xdotool("type", "--delay", "0", text)

    def click_at(self, x, y):
        self.xdotool("mousemove", "--sync", str(x), str(y), "click", "1")


class WaitResult:
    def __init__(self, window, stranded):
        self.window = window
        self.stranded = stranded
