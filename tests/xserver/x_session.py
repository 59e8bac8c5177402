"""A real X server (Xvfb) with the Openbox window manager, the program started on it from a copy in
a drive of its own, and the means to watch and drive its windows as a user does: XTest key presses
and clicks through xdotool, window state through xdotool and xwininfo.

It is what the real-window tests share. It cleans up everything it started on every way out: a
normal end, a failure, an interrupt or the test runner's termination. It knows nothing of the
program's dialogs beyond their titles, which the tests give.
"""

import os
import shutil
import signal
import subprocess
import tempfile
import time

# How long a window may take to come up and take the focus before it counts as missing.
WINDOW_SECONDS = 4.0
POLL_SECONDS = 0.01


class Failure(Exception):
    pass


def _terminate_on_signal():
    # The test runner ends a test that runs too long with SIGTERM: that must clean up too.
    def handler(signum, frame):
        raise SystemExit(128 + signum)
    signal.signal(signal.SIGTERM, handler)
    signal.signal(signal.SIGHUP, handler)


class XSession:
    """Xvfb and Openbox on a display of their own, and one temporary directory for everything."""

    def __init__(self, program):
        _terminate_on_signal()
        self.program = program
        self.processes = []
        self.directory = tempfile.mkdtemp(prefix="parvolin-x.")
        self.display = None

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
        self._spawn(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24",
                     "-nolisten", "tcp"], pass_fds=(write_end,), stderr=subprocess.DEVNULL)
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
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline and openbox.poll() is None:
            if "window id" in self.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"]):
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
    # it keeps its settings.
    def start_program(self, drives):
        root = os.path.join(self.directory, "c")
        os.makedirs(root, exist_ok=True)
        shutil.copy(self.program, os.path.join(root, "PARVOLIN.EXE"))
        lines = ["C %s fixed" % root]
        for letter, (directory, capacity) in drives.items():
            os.makedirs(directory, exist_ok=True)
            lines.append("%s %s removable %d" % (letter, directory, capacity))
        map_file = os.path.join(self.directory, "drives.txt")
        with open(map_file, "w") as out:
            out.write("\n".join(lines) + "\n")
        env = dict(self.env, PARVOLIN_DRIVES=map_file, QT_QPA_PLATFORM="xcb")
        self.program_process = self._spawn([os.path.join(root, "PARVOLIN.EXE")], cwd=root, env=env,
                                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.main_window = self.wait_for_window("Parvolin").window
        return root

    def program_running(self):
        return self.program_process.poll() is None

    # Windows.
    def focused(self):
        """The window with the keyboard focus and the one the window manager calls active."""
        return (self.run(["xdotool", "getwindowfocus"]).strip() or None,
                self.run(["xdotool", "getactivewindow"]).strip() or None)

    def title(self, window):
        return self.run(["xdotool", "getwindowname", window]).rstrip("\n")

    def mapped(self, window):
        return "Map State: IsViewable" in self.run(["xwininfo", "-id", window])

    def windows_titled(self, title):
        """Every window of the program with this title, mapped or not."""
        out = self.run(["xdotool", "search", "--pid", str(self.program_process.pid), "--name",
                        "^%s$" % title])
        # The search ignores case; Qt's hidden group leader is called "parvolin".
        return [window for window in out.split() if self.title(window) == title]

    def wait_for_window(self, title, other_than=None, seconds=WINDOW_SECONDS):
        """Waits until a window with this title (not other_than) is mapped and has both the focus
        and the window manager's activation. Gives a WaitResult; .window is None when it did not
        come, and .stranded lists the windows of that title that exist but are not mapped."""
        deadline = time.monotonic() + seconds
        while True:
            focus, active = self.focused()
            if focus and focus == active and focus != other_than and self.title(focus) == title \
                    and self.mapped(focus):
                return WaitResult(focus, [])
            if time.monotonic() > deadline or not self.program_running():
                candidates = [w for w in self.windows_titled(title) if w != other_than]
                return WaitResult(None, [w for w in candidates if not self.mapped(w)])
            time.sleep(POLL_SECONDS)

    def popup_shown(self):
        """Whether a pop-up of the program (a menu) is on the screen."""
        out = self.run(["xdotool", "search", "--onlyvisible", "--pid", str(self.program_process.pid)])
        return any("Override Redirect State: yes" in self.run(["xwininfo", "-id", window])
                   for window in out.split())

    def menu_command(self, menu_key, item_key, seconds=WINDOW_SECONDS):
        """Opens a menu of the main window with its access key and picks an item. A disabled main
        window opens no menu; this tries until the menu opens, so it also waits for the window to
        take input again. False when it never did."""
        deadline = time.monotonic() + seconds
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
        self.xdotool("key", "--delay", "20", *names)

    def type(self, text):
        self.xdotool("type", "--delay", "1", text)

    def click_at(self, x, y):
        self.xdotool("mousemove", "--sync", str(x), str(y), "click", "1")


class WaitResult:
    def __init__(self, window, stranded):
        self.window = window
        self.stranded = stranded
