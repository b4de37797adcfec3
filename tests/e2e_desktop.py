#!/usr/bin/env python3
"""The real bar with the real desktop services, on a private X display under openbox, driven
with xdotool as a user drives it.

  bar          typing straight after start then Enter opens after the prompt; Tab to "Go" then
               Enter opens at once; the login dialog is filled and its OK pressed by Enter; the
               bar stays above another window; the info dialog is centred. The address reaches
               the registered ftp:// handler unchanged, in the application directory. Run as
               root, the pane's engine cannot start with its sandbox on: the pane stays blank.
  pane         installed with `cmake --install`, the bar shows both advertisement pages, served
               on 127.0.0.1, in its pane, and keeps one X window throughout.
  filemanager  on a GNOME-style session with no ftp:// handler, "Go" hands the address to the
               file manager on a private session bus (a stand-in that records ShowFolders);
               with a handler registered, the handler gets it instead.
  wayland      on a Wayland desktop (weston, headless, with XWayland) the bar runs on X.

Exit status 77 means skipped.
"""

import argparse
import http.server
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

SKIP = 77
# Places in the bar's client area, in pixels.
PANE = (178, 32)
INFO = (340, 74)
TYPED = "ftp://me:p;w&d@h st.example/a b 'c' \"d\" $e %20"


class Failure(Exception):
    pass


def waitfor(what, probe, timeout=20.0):
    deadline = time.monotonic() + timeout
    while not (result := probe()):
        if time.monotonic() > deadline:
            raise Failure(f"timed out after {timeout:.0f} s waiting for {what}")
        time.sleep(0.1)
    return result


class Session:
    """A private X display under openbox, a clean desktop environment, and the processes
    started in it, all ended on exit."""

    def __init__(self, workdir):
        self.workdir, self.processes = workdir, []
        reader, writer = os.pipe()
        self.xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(writer), "-screen", "0", "1024x768x24",
                                      "-nolisten", "tcp"], pass_fds=[writer], stderr=subprocess.DEVNULL)
        os.close(writer)
        with os.fdopen(reader) as numbers:
            number = numbers.readline().strip()
        if not number:
            raise Failure("Xvfb did not start")
        os.mkdir(os.path.join(workdir, "runtime"), 0o700)
        # No desktop for xdg-open to detect, no handlers but the ones a test registers.
        self.env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": workdir, "DISPLAY": ":" + number,
                    "LC_ALL": "C.UTF-8", "XDG_RUNTIME_DIR": os.path.join(workdir, "runtime")}
        for name, folder in (("CONFIG_HOME", "config"), ("DATA_HOME", "data"), ("CONFIG_DIRS", "none"),
                             ("DATA_DIRS", "none")):
            self.env["XDG_" + name] = os.path.join(workdir, folder)
        self.start(["openbox"], XDG_CONFIG_DIRS="/etc/xdg", XDG_DATA_DIRS="/usr/share")
        waitfor("openbox", lambda: "window id" in self.run("xprop", "-root", "_NET_SUPPORTING_WM_CHECK"))

    def start(self, argv, **env):
        log = open(os.path.join(self.workdir, "program.log"), "ab")
        process = subprocess.Popen(argv, cwd=self.workdir, env=dict(self.env, **env), start_new_session=True,
                                   stdout=log, stderr=subprocess.STDOUT)
        self.processes.append(process)
        return process

    def run(self, *argv):
        result = subprocess.run(argv, env=self.env, capture_output=True, text=True, timeout=20)
        if result.returncode != 0 and argv[0] != "xprop":
            raise Failure(f"{' '.join(argv)}: {result.stderr.strip()}")
        return result.stdout.strip()

    def window(self, title):
        """The id of the visible window with this title."""
        return int(self.run("xdotool", "search", "--sync", "--onlyvisible", "--name", f"^{title}$").split()[0])

    def origin(self, window):
        """Where the window's client area lies on the screen."""
        info = dict(line.strip().split(": ", 1) for line in self.run("xwininfo", "-id", str(window)).splitlines()
                    if ": " in line)
        return int(info["Absolute upper-left X"]), int(info["Absolute upper-left Y"])

    def click(self, window, at):
        self.run("xdotool", "mousemove", "--window", str(window), str(at[0]), str(at[1]), "click", "1")

    def keys(self, *keys):
        self.run("xdotool", "key", "--delay", "30", *keys)

    def type(self, text):
        self.run("xdotool", "type", "--delay", "5", text)

    def pixel(self, x, y):
        shot = self.run("import", "-window", "root", "-crop", f"1x1+{x}+{y}", "-depth", "8", "txt:-")
        value = shot.split()[-2] if "#" in shot else "#000000"
        return tuple(int(value[i:i + 2], 16) for i in (1, 3, 5))

    def close(self):
        for process in self.processes:
            try:
                os.killpg(process.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            process.wait()
        self.xvfb.terminate()
        self.xvfb.wait()


def near(colour, expected, tolerance=24):
    return all(abs(a - b) <= tolerance for a, b in zip(colour, expected))


def install(args, workdir, book):
    """Puts the program where `cmake --install` would, or a copy of it with its plugin."""
    if args.install:
        prefix = os.path.join(workdir, "prefix")
        subprocess.run([args.cmake, "--install", args.install, "--prefix", prefix], check=True,
                       stdout=subprocess.DEVNULL, timeout=60)
        appdir = os.path.join(prefix, "bin")
    else:
        appdir = os.path.join(workdir, "app")
        os.mkdir(appdir)
        for built in (args.exe, args.plugin):
            if built:
                shutil.copy2(built, appdir)
    with open(os.path.join(appdir, "ftpurl.txt"), "wb") as file:
        file.write(b"".join(entry.encode() + b"\r\n" for entry in book))
    return appdir, os.path.join(appdir, "quaylink")


def registerhandler(session):
    """Registers a recorder as the desktop's ftp:// handler; returns what it has recorded so far."""
    records = os.path.join(session.workdir, "records")
    os.makedirs(records, exist_ok=True)
    recorder = os.path.join(session.workdir, "record-ftp")
    with open(recorder, "w") as script:
        # The address, a NUL, the working directory; written aside and renamed, never read half done.
        script.write(f"#!/bin/sh\nrecord=$(mktemp '{records}/call.XXXXXX')\n"
                     "printf '%s\\0%s' \"$1\" \"$(pwd -P)\" > \"$record.part\" && mv \"$record.part\" \"$record\"\n")
    os.chmod(recorder, 0o755)
    applications = os.path.join(session.env["XDG_DATA_HOME"], "applications")
    os.makedirs(applications, exist_ok=True)
    with open(os.path.join(applications, "recorder.desktop"), "w") as entry:
        entry.write(f"[Desktop Entry]\nType=Application\nName=Recorder\nExec={recorder} %u\n"
                    "MimeType=x-scheme-handler/ftp;\n")
    os.makedirs(session.env["XDG_CONFIG_HOME"], exist_ok=True)
    with open(os.path.join(session.env["XDG_CONFIG_HOME"], "mimeapps.list"), "w") as mimeapps:
        mimeapps.write("[Default Applications]\nx-scheme-handler/ftp=recorder.desktop\n")

    def calls():
        found = []
        for name in sorted(os.listdir(records), key=lambda n: os.stat(os.path.join(records, n)).st_mtime_ns):
            if not name.endswith(".part"):
                with open(os.path.join(records, name), "rb") as record:
                    found.append(tuple(record.read().decode().split("\0")))
        return found
    return calls


def bar(args, workdir, session):
    appdir, exe = install(args, workdir, ["ftp://saved.example/"])
    calls = registerhandler(session)
    program = session.start([exe])
    bar = session.window("Quaylink -- Freeware from www.tarnholt.example")
    x, y = session.origin(bar)
    if (x, y) != (372, 22):
        raise Failure(f"the bar's client area is at {(x, y)}, not (372, 22)")
    expected = []

    def opened(address, what):
        expected.append((address, os.path.realpath(appdir)))
        waitfor(what, lambda: calls() == expected)

    # Typed straight after start, opened with Enter after the prompt's Yes (its default).
    session.type(TYPED)
    session.keys("Return")
    session.window("Warning")
    session.keys("Return")
    opened(TYPED, "the typed address to open after Enter")
    # "Go" from the keyboard opens at once, with no prompt to answer.
    session.keys("Tab", "Return")
    opened(TYPED, "the typed address to open after Tab and Enter on Go")
    # An empty box: "Go" asks for a login, whose OK is pressed by Enter after Tab.
    session.keys("shift+Tab", "ctrl+a", "BackSpace", "Tab", "Return")
    session.window("Input")
    session.type("u@x")
    session.keys("Tab")
    session.type("p")
    session.keys("Tab")
    session.type("h")
    session.keys("Tab", "Return")
    session.window("Warning")
    session.keys("Return")
    opened("ftp://u%40x:p@h", "the composed address to open")

    # Kept above a window activated over it.
    tile = session.pixel(x, y + 10)
    session.start(["xmessage", "-geometry", "600x300+300+0", "cover"])
    session.run("xdotool", "windowactivate", "--sync", str(session.window("xmessage")))
    if session.pixel(x, y + 10) != tile:
        raise Failure("another window covers the bar")
    session.click(bar, INFO)
    info = session.window("Info")
    if session.origin(info) != ((1024 - 567) // 2, (768 - 524) // 2):
        raise Failure(f"the info dialog's client area is at {session.origin(info)}, not centred")
    if os.geteuid() == 0 and args.plugin and session.pixel(x + PANE[0], y + PANE[1]) != (255, 255, 255):
        raise Failure("the pane is not blank although its engine could not start")
    if program.poll() is not None:
        raise Failure("the program ended")


class Pages(http.server.BaseHTTPRequestHandler):
    colours = {"/ads.asp": (255, 128, 0), "/ads/ads.asp": (0, 160, 64)}
    requests = []

    def do_GET(self):
        Pages.requests.append((self.headers.get("Host", ""), self.path))
        body = ('<html><body style="margin:0;background:#%02x%02x%02x"></body></html>'
                % self.colours.get(self.path, (0, 0, 0))).encode()
        self.send_response(200)
        self.send_header("Content-Type", "text/html")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


def pane(args, workdir, session):
    if not args.plugin:
        print("SKIP: Qt WebEngine is not installed, so there is no browser-pane plugin")
        return SKIP
    appdir, exe = install(args, workdir, ["ftp://saved.example/"])
    if os.path.exists(os.path.join(appdir, os.path.basename(args.plugin))):
        raise Failure("the plugin is installed beside the executable: the lookup goes untested")
    registerhandler(session)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Pages)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    # Only for this test: every host name leads to the local server; and root's engine
    # starts only without its sandbox.
    session.start([exe], QTWEBENGINE_DISABLE_SANDBOX="1",
                  QTWEBENGINE_CHROMIUM_FLAGS=f'--host-resolver-rules="MAP * 127.0.0.1:{server.server_address[1]}"')
    title = "Quaylink -- Freeware from www.tarnholt.example"
    bar = session.window(title)
    x, y = session.origin(bar)
    def shows(host, path):
        waitfor(f"{path} to be asked for", lambda: (host, path) in Pages.requests)
        waitfor(f"{path} to show in the pane",
                lambda: near(session.pixel(x + PANE[0], y + PANE[1]), Pages.colours[path]))
        if session.window(title) != bar:
            raise Failure("the page made the bar's window anew")

    try:
        session.type("ftp://typed.example/")
        session.keys("Tab", "Return")
        shows("ads.example.com", "/ads.asp")
        session.keys("shift+Tab", "Down")
        session.window("Warning")
        session.keys("Return")
        shows("www.tarnholt.example", "/ads/ads.asp")
    finally:
        server.shutdown()


# A stand-in file manager: owns its name on the session bus and writes each ShowFolders
# call's folder list to the file it is given, as one JSON line.
FILEMANAGER = """
import json, sys
from gi.repository import Gio, GLib
XML = ('<node><interface name="org.freedesktop.FileManager1"><method name="ShowFolders">'
       '<arg type="as" direction="in"/><arg type="s" direction="in"/></method></interface></node>')
def called(bus, sender, path, interface, method, parameters, invocation):
    with open(sys.argv[1], "a") as log:
        log.write(json.dumps(parameters.unpack()[0]) + "\\n")
    invocation.return_value(None)
bus = Gio.bus_get_sync(Gio.BusType.SESSION)
bus.register_object("/org/freedesktop/FileManager1", Gio.DBusNodeInfo.new_for_xml(XML).interfaces[0],
                    called, None, None)
bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
              GLib.Variant("(su)", ("org.freedesktop.FileManager1", 4)), None, 0, -1, None)
open(sys.argv[1], "w").close()
GLib.MainLoop().run()
"""
FOLDER = "ftp://us%40er:p%3Aw@127.0.0.1:2121/dir/"


def filemanager(args, workdir, session):
    appdir, exe = install(args, workdir, [])
    bus = os.path.join(workdir, "bus")
    session.env.update(DBUS_SESSION_BUS_ADDRESS="unix:path=" + bus, XDG_CURRENT_DESKTOP="GNOME")
    session.start(["dbus-daemon", "--session", "--nofork", "--address=unix:path=" + bus])
    waitfor("the session bus", lambda: os.path.exists(bus))
    standin, shown = os.path.join(workdir, "filemanager.py"), os.path.join(workdir, "shown")
    with open(standin, "w") as script:
        script.write(FILEMANAGER)
    session.start(["/usr/bin/python3", standin, shown])  # the interpreter python3-gi is for
    waitfor("the stand-in file manager", lambda: os.path.exists(shown))
    session.start([exe])
    session.window("Quaylink -- Freeware from www.tarnholt.example")
    folders = lambda: [json.loads(line) for line in open(shown)]

    session.type(FOLDER)
    session.keys("Tab", "Return")
    waitfor("the file manager to get the address", folders)
    calls = registerhandler(session)
    session.keys("shift+Tab", "End")
    session.type("sub/")
    session.keys("Tab", "Return")
    waitfor("the handler to get the address", calls)
    time.sleep(1)  # time enough for a wrong call to the file manager to arrive
    got, expected = (folders(), calls()), ([[FOLDER]], [(FOLDER + "sub/", os.path.realpath(appdir))])
    if got != expected:
        raise Failure(f"file manager and handler got {got!r}, expected {expected!r}")


def wayland(args, workdir, session):
    if not shutil.which("weston") or not shutil.which("Xwayland"):
        print("SKIP: weston or Xwayland is not installed")
        return SKIP
    _, exe = install(args, workdir, [])
    log = os.path.join(workdir, "weston.log")
    session.start(["weston", "--backend=headless-backend.so", "--xwayland", "--socket=quaylink-e2e",
                   "--log=" + log])
    xdisplay = waitfor("XWayland", lambda: os.path.exists(log) and re.search(r"listening on display (:\d+)",
                                                                              open(log).read()))
    session.env.update(WAYLAND_DISPLAY="quaylink-e2e", XDG_SESSION_TYPE="wayland", DISPLAY=xdisplay[1])
    session.start([exe])
    session.window("Quaylink -- Freeware from www.tarnholt.example")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("mode", choices=["bar", "pane", "filemanager", "wayland"])
    parser.add_argument("--exe", required=True, help="the built quaylink executable")
    parser.add_argument("--plugin", default="", help="the built browser-pane plugin, if any")
    parser.add_argument("--install", default="", help="a build directory to `cmake --install` from")
    parser.add_argument("--cmake", default="cmake")
    args = parser.parse_args()
    workdir = tempfile.mkdtemp(prefix="quaylink-e2e-")
    session, status = None, 1
    try:
        session = Session(workdir)
        status = globals()[args.mode](args, workdir, session) or 0
    except (Failure, subprocess.SubprocessError) as problem:
        print(f"FAIL: {problem}")
        with open(os.path.join(workdir, "program.log"), errors="replace") as log:
            print("program output:\n" + log.read()[-3000:])
    finally:
        if session:
            session.close()
        shutil.rmtree(workdir, ignore_errors=True)
    print("PASS" if status == 0 else "SKIPPED" if status == SKIP else "")
    return status


if __name__ == "__main__":
    sys.exit(main())
