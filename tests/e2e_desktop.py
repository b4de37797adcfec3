#!/usr/bin/env python3
"""End-to-end runs of the real bar on a virtual X display, with the real desktop services.

  shellopen  the ftp:// handler that xdg-open finds (registered in a temporary XDG home)
             receives the address unchanged, with the application directory as its working
             directory: picked with the arrow key after the go-online prompt, and typed then
             opened with "Go". No browser-pane plugin is present: the pane stays blank.
  pane       the advertisement pages, served on 127.0.0.1, really show in the browser pane:
             the first navigation ("Go") loads the plugin, the second (a pick) reuses it.
             --install puts the program where `cmake --install` does instead of copying it.
             --sandbox leaves the engine's sandbox on: run as root, the engine cannot start,
             and the pane must stay blank while the bar goes on opening sites.
  filemanager  on a GNOME-style session with no ftp:// handler, "Go" hands the address to the
             file manager on a private session bus (a stand-in that records ShowFolders);
             once a handler is registered, the handler gets the address instead.

Exit status 77 means skipped (no browser-pane plugin was built).
"""

import argparse
import http.server
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

SKIP = 77

# Places in the bar's client area, in pixels (the layout's twips / 15).
PANE_CENTRE = (2 + 352 // 2, 65 // 2)
GO_BUTTON = (1 + 53 // 2, 67 + 16 // 2)
COMBO_EDIT = (2 + 150, 82 + 21 // 2)

# Addresses with what a shell or a URL parser would trip over.
PICKED = "ftp://us er:pa ss@ftp.example.com/dir with spaces/ä;&$(true)'\"%41#x"
TYPED = "ftp://me:p;w&d@h st.example/a b 'c' \"d\" $e %20"

PAGES = {  # path: page colour
    "/ads.asp": (255, 128, 0),
    "/ads/ads.asp": (0, 160, 64),
}


class Failure(Exception):
    pass


def waitfor(what, probe, timeout=20.0, interval=0.2):
    """Polls `probe` until it returns something true; fails with `what` after `timeout`."""
    deadline = time.monotonic() + timeout
    while True:
        result = probe()
        if result:
            return result
        if time.monotonic() > deadline:
            raise Failure(f"timed out after {timeout:.0f} s waiting for {what}")
        time.sleep(interval)


class Session:
    """A private X display and the processes started on it, all ended on exit."""

    def __init__(self, workdir):
        self.workdir = workdir
        self.processes = []
        # A display number of its own, away from the low numbers that other sessions on this
        # machine pick by habit (and may clean up after); Xvfb reports when it is ready.
        number = ""
        for attempt in range(20):
            candidate = 200 + (os.getpid() * 7 + attempt * 13) % 700
            if os.path.exists(f"/tmp/.X{candidate}-lock"):
                continue
            reader, writer = os.pipe()
            self.xvfb = subprocess.Popen(
                ["Xvfb", f":{candidate}", "-displayfd", str(writer), "-screen", "0", "1024x768x24", "-nolisten", "tcp"],
                pass_fds=[writer], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            os.close(writer)
            with os.fdopen(reader) as numbers:
                number = numbers.readline().strip()
            if number:
                break
            self.xvfb.wait()
        if not number:
            raise Failure("Xvfb did not start")
        self.display = ":" + number
        runtime = os.path.join(workdir, "runtime")
        os.mkdir(runtime, 0o700)
        # A clean environment: no desktop session for xdg-open to detect, no proxies, no
        # handlers but the ones this test registers.
        self.env = {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "HOME": workdir,
            "DISPLAY": self.display,
            "LC_ALL": "C.UTF-8",
            "XDG_RUNTIME_DIR": runtime,
            "XDG_CONFIG_HOME": os.path.join(workdir, "config"),
            "XDG_DATA_HOME": os.path.join(workdir, "data"),
            "XDG_CONFIG_DIRS": os.path.join(workdir, "none"),
            "XDG_DATA_DIRS": os.path.join(workdir, "none"),
        }

    def start(self, argv, cwd, extraenv):
        env = dict(self.env, **extraenv)
        process = subprocess.Popen(argv, cwd=cwd, env=env, start_new_session=True,
                                   stdout=open(os.path.join(self.workdir, "program.log"), "ab"),
                                   stderr=subprocess.STDOUT)
        self.processes.append(process)
        return process

    def xdotool(self, *args):
        result = subprocess.run(["xdotool", *args], env=self.env, capture_output=True, text=True, timeout=15)
        if result.returncode != 0:
            raise Failure(f"xdotool {' '.join(args)}: {result.stderr.strip()}")
        return result.stdout.strip()

    def window(self, name):
        """The id of the visible window whose title matches `name`."""
        return int(self.xdotool("search", "--sync", "--onlyvisible", "--name", name).split()[0])

    def origin(self, window):
        values = dict(line.split("=", 1) for line in self.xdotool("getwindowgeometry", "--shell", str(window)).split())
        return int(values["X"]), int(values["Y"])

    def click(self, window, at):
        self.xdotool("mousemove", "--window", str(window), str(at[0]), str(at[1]), "click", "1")

    def focus(self, window):
        # No window manager: give the keyboard to the window directly.
        self.xdotool("windowfocus", "--sync", str(window))

    def pixel(self, x, y):
        shot = subprocess.run(["import", "-display", self.display, "-window", "root", "-crop", f"1x1+{x}+{y}",
                               "-depth", "8", "txt:-"], capture_output=True, text=True, timeout=15)
        hexes = [word for word in shot.stdout.split() if word.startswith("#") and len(word) >= 7]
        if not hexes:
            return None
        value = hexes[-1]
        return tuple(int(value[i:i + 2], 16) for i in (1, 3, 5))

    def close(self):
        for process in self.processes:
            if process.poll() is None:
                try:
                    os.killpg(process.pid, signal.SIGTERM)
                    process.wait(timeout=5)
                except (ProcessLookupError, subprocess.TimeoutExpired):
                    try:
                        os.killpg(process.pid, signal.SIGKILL)
                    except ProcessLookupError:
                        pass
        self.xvfb.terminate()
        self.xvfb.wait(timeout=5)


def near(colour, expected, tolerance=24):
    return colour is not None and all(abs(a - b) <= tolerance for a, b in zip(colour, expected))


def registerhandler(session, workdir):
    """Registers a recorder as the desktop's ftp:// handler; returns the directory of its records."""
    records = os.path.join(workdir, "records")
    os.mkdir(records)
    recorder = os.path.join(workdir, "record-ftp")
    with open(recorder, "w") as script:
        # One record per call: the argument, a NUL, the working directory. Written aside and
        # renamed, so the test never reads half a record.
        script.write("#!/bin/sh\n"
                     f"record=$(mktemp '{records}/call.XXXXXX')\n"
                     "printf '%s\\0%s' \"$1\" \"$(pwd -P)\" > \"$record.part\"\n"
                     "mv \"$record.part\" \"$record.done\"\n")
    os.chmod(recorder, 0o755)
    applications = os.path.join(session.env["XDG_DATA_HOME"], "applications")
    os.makedirs(applications)
    with open(os.path.join(applications, "quaylinktest-recorder.desktop"), "w") as entry:
        entry.write("[Desktop Entry]\nType=Application\nName=FTP recorder\n"
                    f"Exec={recorder} %u\nMimeType=x-scheme-handler/ftp;\nNoDisplay=true\n")
    os.makedirs(session.env["XDG_CONFIG_HOME"])
    with open(os.path.join(session.env["XDG_CONFIG_HOME"], "mimeapps.list"), "w") as mimeapps:
        mimeapps.write("[Default Applications]\nx-scheme-handler/ftp=quaylinktest-recorder.desktop\n")
    return records


def calls(records):
    found = []
    for name in sorted(os.listdir(records), key=lambda n: os.stat(os.path.join(records, n)).st_mtime_ns):
        if name.endswith(".done"):
            with open(os.path.join(records, name), "rb") as record:
                address, directory = record.read().decode("utf-8").split("\0")
            found.append((address, directory))
    return found


def writebook(appdir, entries):
    with open(os.path.join(appdir, "ftpurl.txt"), "wb") as book:
        book.write(b"".join(entry.encode("utf-8") + b"\r\n" for entry in entries))


def pick_first_entry(session, bar):
    """Arrow key onto the first entry, then Yes to the go-online prompt, all from the keyboard."""
    session.focus(bar)
    session.click(bar, COMBO_EDIT)
    session.xdotool("key", "Down")
    prompt = session.window("^Warning$")
    session.focus(prompt)
    session.xdotool("key", "Return")


def type_and_go(session, bar, address):
    session.focus(bar)
    session.click(bar, COMBO_EDIT)
    session.xdotool("key", "ctrl+a")
    session.xdotool("type", "--delay", "5", address)
    session.click(bar, GO_BUTTON)


def shellopen(args, workdir, session):
    appdir = os.path.join(workdir, "app")
    os.mkdir(appdir)
    shutil.copy2(args.exe, appdir)
    writebook(appdir, [PICKED])
    records = registerhandler(session, workdir)
    session.start([os.path.join(appdir, os.path.basename(args.exe))], workdir, {})
    bar = session.window("^Quaylink -- ")
    x, y = session.origin(bar)

    pick_first_entry(session, bar)
    waitfor("the handler to get the picked address", lambda: len(calls(records)) >= 1)
    type_and_go(session, bar, TYPED)
    waitfor("the handler to get the typed address", lambda: len(calls(records)) >= 2)

    expected = [(PICKED, os.path.realpath(appdir)), (TYPED, os.path.realpath(appdir))]
    got = calls(records)
    if got != expected:
        raise Failure(f"the handler got {got!r}, expected {expected!r}")
    # Both opens sent the pane somewhere; with no plugin it stays blank, and the bar lives on.
    colour = session.pixel(x + PANE_CENTRE[0], y + PANE_CENTRE[1])
    if not near(colour, (255, 255, 255), 0):
        raise Failure(f"the pane without a plugin shows {colour}, not blank white")
    if session.processes[0].poll() is not None:
        raise Failure("the program ended")


# A stand-in file manager: owns the file manager's name on the session bus and appends each
# ShowFolders call's folder list to the file it is given, as one JSON line.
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
bus.register_object("/org/freedesktop/FileManager1",
                    Gio.DBusNodeInfo.new_for_xml(XML).interfaces[0], called, None, None)
bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
              GLib.Variant("(su)", ("org.freedesktop.FileManager1", 4)), None, 0, -1, None)
open(sys.argv[1], "w").close()
GLib.MainLoop().run()
"""
FOLDER = "ftp://us%40er:p%3Aw@127.0.0.1:2121/dir/"


def filemanager(args, workdir, session):
    appdir = os.path.join(workdir, "app")
    os.mkdir(appdir)
    shutil.copy2(args.exe, appdir)
    writebook(appdir, [])
    bus = os.path.join(workdir, "bus")
    env = {"DBUS_SESSION_BUS_ADDRESS": "unix:path=" + bus, "XDG_CURRENT_DESKTOP": "GNOME"}
    session.start(["dbus-daemon", "--session", "--nofork", "--address=unix:path=" + bus], workdir, {})
    waitfor("the session bus", lambda: os.path.exists(bus))
    standin, shown = os.path.join(workdir, "filemanager.py"), os.path.join(workdir, "shown")
    with open(standin, "w") as script:
        script.write(FILEMANAGER)
    # The system's interpreter, for which python3-gi is installed.
    session.start(["/usr/bin/python3", standin, shown], workdir, env)
    waitfor("the stand-in file manager", lambda: os.path.exists(shown))
    session.start([os.path.join(appdir, "quaylink")], workdir, env)
    bar = session.window("^Quaylink -- ")
    folders = lambda: [json.loads(line) for line in open(shown)]

    type_and_go(session, bar, FOLDER)
    waitfor("the file manager to get the address", folders)
    records = registerhandler(session, workdir)
    type_and_go(session, bar, FOLDER + "sub/")
    waitfor("the handler to get the address", lambda: calls(records))
    time.sleep(1)  # time enough for a wrong call to the file manager to arrive
    got = (folders(), calls(records))
    expected = ([[FOLDER]], [(FOLDER + "sub/", os.path.realpath(appdir))])
    if got != expected:
        raise Failure(f"file manager and handler got {got!r}, expected {expected!r}")


class Pages(http.server.BaseHTTPRequestHandler):
    requests = []

    def do_GET(self):
        Pages.requests.append((self.headers.get("Host", ""), self.path))
        colour = PAGES.get(self.path)
        if colour is None:
            self.send_error(404)
            return
        body = ('<!DOCTYPE html><html><body style="margin:0;background:#%02x%02x%02x">'
                '</body></html>' % colour).encode()
        self.send_response(200)
        self.send_header("Content-Type", "text/html")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


def pane(args, workdir, session):
    if not args.plugin or not os.path.isfile(args.plugin):
        print("SKIP: Qt WebEngine is not installed, so there is no browser-pane plugin to show pages")
        return SKIP
    if args.install:
        prefix = os.path.join(workdir, "prefix")
        subprocess.run([args.cmake, "--install", args.install, "--prefix", prefix],
                       check=True, stdout=subprocess.DEVNULL, timeout=60)
        appdir = os.path.join(prefix, "bin")
        if os.path.exists(os.path.join(appdir, os.path.basename(args.plugin))):
            raise Failure("the install puts the plugin beside the executable: this run would not test the lookup")
    else:
        appdir = os.path.join(workdir, "app")
        os.mkdir(appdir)
        shutil.copy2(args.exe, appdir)
        shutil.copy2(args.plugin, appdir)
    writebook(appdir, ["ftp://ftp.example.com/"])
    records = registerhandler(session, workdir)

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Pages)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    port = server.server_address[1]
    engine = {
        # Only for this test: every host name leads to the local server.
        "QTWEBENGINE_CHROMIUM_FLAGS": f'--host-resolver-rules="MAP * 127.0.0.1:{port}"',
    }
    if args.sandbox:
        if os.geteuid() != 0:
            print("SKIP: not run as root, so the engine's sandbox does not stop it from starting")
            return SKIP
        return sandboxed(session, appdir, records, engine)
    # The engine, run as root here, refuses to start with its sandbox on.
    engine["QTWEBENGINE_DISABLE_SANDBOX"] = "1"
    try:
        session.start([os.path.join(appdir, "quaylink")], workdir, engine)
        bar = session.window("^Quaylink -- ")
        x, y = session.origin(bar)
        centre = (x + PANE_CENTRE[0], y + PANE_CENTRE[1])

        type_and_go(session, bar, "ftp://typed.example.com/")
        waitfor("the placeholder host's page to be asked for",
                lambda: ("ads.example.com", "/ads.asp") in Pages.requests, timeout=25)
        waitfor("the placeholder host's page to show in the pane",
                lambda: near(session.pixel(*centre), PAGES["/ads.asp"]), timeout=15)

        # The first page view turns the bar into an OpenGL window, which Qt does by making its
        # native window anew: the bar must come back where it was.
        bar = session.window("^Quaylink -- ")
        if session.origin(bar) != (x, y):
            raise Failure(f"the bar moved from {(x, y)} to {session.origin(bar)} when the pane loaded")
        pick_first_entry(session, bar)
        waitfor("the maker's page to be asked for",
                lambda: ("www.tarnholt.example", "/ads/ads.asp") in Pages.requests)
        waitfor("the maker's page to show in the pane",
                lambda: near(session.pixel(*centre), PAGES["/ads/ads.asp"]), timeout=15)
    finally:
        server.shutdown()
    return 0


def sandboxed(session, appdir, records, engine):
    session.start([os.path.join(appdir, "quaylink")], session.workdir, engine)
    bar = session.window("^Quaylink -- ")
    x, y = session.origin(bar)
    type_and_go(session, bar, "ftp://first.example.com/")
    waitfor("the handler to get the first address", lambda: len(calls(records)) >= 1)
    time.sleep(3)  # time enough for an engine to start, or to take the bar down with it
    if session.processes[0].poll() is not None:
        raise Failure("the bar ended when the engine could not start")
    colour = session.pixel(x + PANE_CENTRE[0], y + PANE_CENTRE[1])
    if not near(colour, (255, 255, 255), 0):
        raise Failure(f"the pane shows {colour}, not blank white")
    type_and_go(session, bar, "ftp://second.example.com/")
    waitfor("the handler to get the second address", lambda: len(calls(records)) >= 2)
    if Pages.requests:
        raise Failure(f"pages were asked for: {Pages.requests}")
    return 0


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("mode", choices=["shellopen", "pane", "filemanager"])
    parser.add_argument("--exe", required=True, help="the built quaylink executable")
    parser.add_argument("--plugin", default="", help="the built browser-pane plugin, if any")
    parser.add_argument("--install", default="", help="a build directory to `cmake --install` from")
    parser.add_argument("--cmake", default="cmake")
    parser.add_argument("--sandbox", action="store_true", help="leave the engine's sandbox on")
    args = parser.parse_args()

    workdir = tempfile.mkdtemp(prefix="quaylink-e2e-")
    session = None
    status = 1
    try:
        session = Session(workdir)
        run = {"shellopen": shellopen, "pane": pane, "filemanager": filemanager}[args.mode]
        status = run(args, workdir, session) or 0
    except (Failure, subprocess.SubprocessError) as problem:
        print(f"FAIL: {problem}")
        log = os.path.join(workdir, "program.log")
        if os.path.exists(log):
            with open(log, errors="replace") as text:
                print("program output:\n" + text.read()[-4000:])
    finally:
        if session:
            session.close()
        shutil.rmtree(workdir, ignore_errors=True)
    if status == 0:
        print("PASS")
    return status


if __name__ == "__main__":
    sys.exit(main())
