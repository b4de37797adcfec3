#!/usr/bin/env python3
# The real bar with the real desktop services on a private X display (run under xvfb-run)
# under openbox, driven with xdotool as a user drives it. One mode a run: MODE BUILD-FOLDER;
# exit status 77 means skipped.
#   bar          typed straight after start then Enter opens after the prompt; Tab to "Go" then
#                Enter opens at once; the login dialog filled and its OK pressed by Enter; the
#                bar above another window; the info dialog centred. The registered ftp://
#                handler gets each address unchanged, in the application directory. Run as
#                root, the pane's engine cannot start with its sandbox on: the pane stays blank.
#   pane         `cmake --install` lays out the program, its menu entry and icons, the program
#                without the browser engine linked; the bar shows both advertisement pages,
#                served on 127.0.0.1, and keeps one X window throughout.
#   filemanager  on a GNOME-style session with no ftp:// handler, "Go" hands the address to the
#                file manager on a private session bus (a stand-in recording ShowFolders); with a
#                handler registered, the handler gets it instead, and the file manager only the
#                sftp:// address after it.
#   wayland      on a Wayland desktop (headless weston with XWayland) the bar runs on X.
import contextlib
import functools
import glob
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
import types

TITLE = "Quaylink -- Freeware from www.tarnholt.example"
PANE = (178, 32)  # in the bar's client area
TYPED = "ftp://me:p;w&d@h st.example/a b 'c' \"d\" $e %20"


# A generous bound: on a loaded machine the program can take many seconds to start.
def waitfor(what, probe, timeout=60.0):
    deadline = time.monotonic() + timeout
    while not (result := probe()):
        if time.monotonic() > deadline:
            raise AssertionError(f"timed out after {timeout:.0f} s waiting for {what}")
        time.sleep(0.1)
    return result


# A private X display under openbox with no desktop for xdg-open to detect and no handlers
# but the ones a test registers; every process started in it ends with it.
class Session:
    def __init__(self, workdir):  # on the display xvfb-run made
        self.workdir, self.processes = workdir, []
        os.mkdir(os.path.join(workdir, "runtime"), 0o700)
        self.env = {name: os.environ[name] for name in ("PATH", "DISPLAY", "XAUTHORITY")}
        self.env.update(HOME=workdir, LC_ALL="C.UTF-8", XDG_RUNTIME_DIR=os.path.join(workdir, "runtime"),
                        DBUS_SESSION_BUS_ADDRESS="disabled:")  # no session bus started on the display's behalf
        for name in ("CONFIG_HOME", "DATA_HOME", "CONFIG_DIRS", "DATA_DIRS"):
            self.env["XDG_" + name] = os.path.join(workdir, name.lower())
        # The X server starts afresh whenever its last client leaves, and turns away whoever
        # connects meanwhile: openbox, connecting between two calls of a client that came and
        # went, was turned away and never came. So one client stays connected from before openbox
        # starts, and writes down each change on the root window, the window manager's sign too.
        self.processes.append(subprocess.Popen(["stdbuf", "-oL", "xprop", "-root", "-spy"], env=self.env,
                                               stdout=open(workdir + "/root", "w"), start_new_session=True))
        self.start(["openbox"], XDG_CONFIG_DIRS="/etc/xdg", XDG_DATA_DIRS="/usr/share")
        waitfor("openbox", lambda: "_NET_SUPPORTING_WM_CHECK(WINDOW)" in open(workdir + "/root").read())

    def start(self, argv, **env):
        log = open(os.path.join(self.workdir, "program.log"), "ab")
        self.processes.append(subprocess.Popen(argv, cwd=self.workdir, env=dict(self.env, **env), stdout=log,
                                               stderr=subprocess.STDOUT, start_new_session=True))
        return self.processes[-1]

    def run(self, *argv):
        return subprocess.run(argv, env=self.env, capture_output=True, text=True, timeout=60).stdout.strip()

    def window(self, title):
        found = self.run("xdotool", "search", "--sync", "--onlyvisible", "--name", f"^{re.escape(title)}$")
        return int(found.split()[0])

    def focus(self, title):  # the window, once it takes the keys: shown is not yet focused
        window = self.window(title)
        waitfor(f"{title} to take the keys", lambda: self.run("xdotool", "getactivewindow") == str(window))
        return window

    def origin(self, window):  # where the window's client area lies on the screen
        info = self.run("xwininfo", "-id", str(window))
        return tuple(int(re.search(f"Absolute upper-left {axis}: +(-?\\d+)", info)[1]) for axis in "XY")

    def keys(self, *keys):
        self.run("xdotool", "key", "--delay", "30", *keys)

    def type(self, text):
        self.run("xdotool", "type", "--delay", "5", text)

    def pixel(self, x, y):  # (-1, -1, -1) when the screen could not be read
        shot = self.run("import", "-window", "root", "-crop", f"1x1+{x}+{y}", "-depth", "8", "txt:-")
        value = re.search(r"#([0-9A-F]{6})", shot)
        return tuple(int(value[1][i:i + 2], 16) if value else -1 for i in (0, 2, 4))

    def close(self):
        for process in self.processes:
            os.killpg(process.pid, signal.SIGKILL)
            process.wait()
        for pid in filter(str.isdigit, os.listdir("/proc")):  # and what a private bus started for them
            with contextlib.suppress(OSError):
                if self.workdir.encode() in open(f"/proc/{pid}/environ", "rb").read():
                    os.kill(int(pid), signal.SIGKILL)


# The program where `cmake --install` puts it, with the book given; returns its folder.
def install(args, session, book):
    appdir = session.workdir + "/prefix/bin"
    subprocess.run(["cmake", "--install", args.build, "--prefix", os.path.dirname(appdir)], check=True,
                   stdout=subprocess.DEVNULL)
    args.plugin = glob.glob(os.path.dirname(appdir) + "/lib*/quaylink/*")
    with open(appdir + "/ftpurl.txt", "wb") as file:
        file.write(b"".join(entry.encode() + b"\r\n" for entry in book))
    return appdir


# Makes a recorder the desktop's ftp:// handler; returns a function giving its calls so far.
def registerhandler(session):
    records, recorder = session.workdir + "/records", session.workdir + "/record-ftp"
    with open(recorder, "w") as script:  # a line a call: the address, NUL, the working directory
        script.write(f"#!/bin/sh\nprintf '%s\\0%s\\n' \"$1\" \"$(pwd -P)\" >>'{records}'\n")
    os.chmod(recorder, 0o755)
    os.makedirs(session.workdir + "/data_home/applications")
    with open(session.workdir + "/data_home/applications/recorder.desktop", "w") as entry:
        entry.write(f"[Desktop Entry]\nType=Application\nName=Recorder\nExec={recorder} %u\n"
                    "MimeType=x-scheme-handler/ftp;\n")
    session.run("xdg-mime", "default", "recorder.desktop", "x-scheme-handler/ftp")
    return lambda: [tuple(line.split("\0")) for line in open(records).read().splitlines()] if os.path.exists(records) else []


def bar(args, session):
    appdir = install(args, session, [])
    calls, expected = registerhandler(session), []
    session.start([os.path.join(appdir, "quaylink")])
    bar = session.focus(TITLE)
    x, y = session.origin(bar)
    assert (x, y) == (372, 22), f"the bar's client area is at {(x, y)}"

    def opens(address, keys, prompt):
        session.keys(*keys)
        if prompt:  # Yes, its default
            session.focus("Warning")
            session.keys("Return")
        expected.append((address, os.path.realpath(appdir)))
        waitfor(f"{address} to open after {keys}", lambda: calls() == expected)

    session.type(TYPED)
    opens(TYPED, ["Return"], prompt=True)
    opens(TYPED, ["Tab", "Return"], prompt=False)  # "Go"
    session.keys("shift+Tab", "ctrl+a", "BackSpace", "Tab", "Return")  # "Go" with nothing: the login
    session.focus("Input")
    for field in ("u@x", "p", "h"):
        session.type(field)
        session.keys("Tab")
    opens("ftp://u%40x:p@h", ["Return"], prompt=True)  # OK

    tile = session.pixel(x, y + 10)
    session.start(["xmessage", "-geometry", "600x300+300+0", "cover"])
    session.run("xdotool", "windowactivate", "--sync", str(session.window("xmessage")))
    waitfor("xmessage to show below the bar", lambda: session.pixel(600, 200) == (255, 255, 255))
    assert session.pixel(x, y + 10) == tile, "the bar did not stay above the window activated over it"
    session.run("xdotool", "mousemove", "--window", str(bar), "340", "74", "click", "1")  # "?"
    info = session.origin(session.window("Info"))
    assert info == ((1024 - 567) // 2, (768 - 524) // 2), f"the info dialog is at {info}, not centred"
    if os.geteuid() == 0 and args.plugin:  # the engine cannot start with its sandbox on
        assert session.pixel(x + PANE[0], y + PANE[1]) == (255, 255, 255), "the pane is not blank"


def pane(args, session):
    appdir = install(args, session, ["ftp://saved.example/"])
    if not args.plugin:
        print("SKIP: Qt WebEngine is not installed, so there is no browser-pane plugin")
        return 77
    prefix = os.path.dirname(appdir)
    entry = open(prefix + "/share/applications/quaylink.desktop").read()
    assert f'Exec="{appdir}/quaylink"' in entry, "the menu entry does not start the installed program"
    assert len(glob.glob(prefix + "/share/icons/hicolor/*/apps/quaylink.png")) == 6, "icons are missing"
    assert "WebEngine" not in session.run("readelf", "-d", appdir + "/quaylink"), "the program links the engine"
    subprocess.run(["desktop-file-validate", prefix + "/share/applications/quaylink.desktop"], check=True)
    # Each advertisement page in a colour of its own, from a server on 127.0.0.1 that only the
    # two advertisement hosts lead to; root's engine starts only without its sandbox.
    pages = {"/ads.asp": (255, 128, 0), "/ads/ads.asp": (0, 160, 64)}
    for path, colour in pages.items():
        os.makedirs(os.path.dirname(session.workdir + "/pages" + path), exist_ok=True)
        open(session.workdir + "/pages" + path, "w").write('<body style="margin:0;background:#%02x%02x%02x">' % colour)
    http.server.SimpleHTTPRequestHandler.extensions_map[".asp"] = "text/html"
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), functools.partial(
        http.server.SimpleHTTPRequestHandler, directory=session.workdir + "/pages"))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    hosts = ",".join(f"MAP {host} 127.0.0.1:{server.server_port}" for host in ("ads.example.com", "www.tarnholt.example"))
    session.start([appdir + "/quaylink"], QTWEBENGINE_DISABLE_SANDBOX="1",
                  QTWEBENGINE_CHROMIUM_FLAGS=f'--host-resolver-rules="{hosts}"')
    bar = session.focus(TITLE)
    x, y = session.origin(bar)

    def shows(path):
        waitfor(f"{path} to show in the pane",
                lambda: all(abs(a - b) < 24 for a, b in zip(session.pixel(x + PANE[0], y + PANE[1]), pages[path])))
        assert session.window(TITLE) == bar, "the page made the bar's window anew"

    session.type("ftp://typed.example/")
    session.keys("Tab", "Return")
    shows("/ads.asp")
    session.keys("shift+Tab", "Down")
    session.focus("Warning")
    session.keys("Return")
    shows("/ads/ads.asp")
    server.shutdown()


# Owns the file manager's name on the session bus; writes each ShowFolders call's folders to
# the file it is given, one JSON line a call.
STANDIN = """import json, sys
from gi.repository import Gio, GLib
node = Gio.DBusNodeInfo.new_for_xml('<node><interface name="org.freedesktop.FileManager1"><method '
    'name="ShowFolders"><arg type="as" direction="in"/><arg type="s" direction="in"/></method></interface></node>')
def called(bus, sender, path, interface, method, parameters, invocation):
    open(sys.argv[1], "a").write(json.dumps(parameters.unpack()[0]) + "\\n")
    invocation.return_value(None)
Gio.bus_own_name(Gio.BusType.SESSION, "org.freedesktop.FileManager1", 0, lambda bus, name: bus.register_object(
    "/org/freedesktop/FileManager1", node.interfaces[0], called, None, None), lambda *a: open(sys.argv[1], "a"), None)
GLib.MainLoop().run()
"""
FOLDER = "ftp://us%40er:p%3Aw@127.0.0.1:2121/dir/"


def filemanager(args, session):
    appdir = install(args, session, [])
    bus, shown = session.workdir + "/bus", session.workdir + "/shown"
    session.env.update(DBUS_SESSION_BUS_ADDRESS="unix:path=" + bus, XDG_CURRENT_DESKTOP="GNOME")
    session.start(["dbus-daemon", "--session", "--nofork", "--address=unix:path=" + bus])
    waitfor("the session bus", lambda: os.path.exists(bus))
    session.start(["/usr/bin/python3", "-c", STANDIN, shown])  # the interpreter python3-gi is for
    waitfor("the stand-in file manager", lambda: os.path.exists(shown))
    bar = session.start([appdir + "/quaylink"])
    session.focus(TITLE)
    session.type(FOLDER)
    session.keys("Tab", "Return")
    waitfor("the file manager to get the address", lambda: os.path.getsize(shown))
    calls = registerhandler(session)
    session.keys("shift+Tab", "End")
    session.type("sub/")
    session.keys("Tab", "Return")
    waitfor("the handler to get the address", calls)
    # A wrong call to the file manager would follow the end of xdg-open; the next address, for
    # the file manager, comes after it on the same bus connection.
    waitfor("xdg-open to end", lambda: not session.run("pgrep", "-P", str(bar.pid), "xdg-open"))
    session.keys("shift+Tab", "ctrl+a")
    session.type("sftp://h/")
    session.keys("Tab", "Return")
    waitfor("the file manager to get the next address", lambda: len(open(shown).readlines()) == 2)
    got = ([json.loads(line) for line in open(shown)], calls())
    assert got == ([[FOLDER], ["sftp://h/"]], [(FOLDER + "sub/", os.path.realpath(appdir))]), \
        f"file manager, handler: {got!r}"


def wayland(args, session):
    if not shutil.which("weston") or not shutil.which("Xwayland"):
        print("SKIP: weston or Xwayland is not installed")
        return 77
    appdir, log = install(args, session, []), session.workdir + "/weston.log"
    session.start(["weston", "--backend=headless-backend.so", "--xwayland", "--socket=wl", "--log=" + log])
    display = waitfor("XWayland", lambda: os.path.exists(log) and re.search(r"listening on display (:\d+)",
                                                                            open(log).read()))
    session.env.update(WAYLAND_DISPLAY="wl", XDG_SESSION_TYPE="wayland", DISPLAY=display[1])
    session.start([appdir + "/quaylink"])
    session.window(TITLE)


def main():
    args = types.SimpleNamespace(mode=sys.argv[1], build=sys.argv[2])
    workdir = tempfile.mkdtemp(prefix="quaylink-e2e-")
    session, status = None, 1
    try:
        session = Session(workdir)
        status = globals()[args.mode](args, session) or 0
    except (AssertionError, subprocess.SubprocessError, IndexError) as problem:
        print(f"FAIL: {problem!r}\nprogram output:\n" + open(workdir + "/program.log", errors="replace").read()[-3000:])
    finally:
        if session:
            session.close()
        shutil.rmtree(workdir, ignore_errors=True)
    print({0: "PASS", 77: "SKIPPED"}.get(status, ""))
    return status


if __name__ == "__main__":
    sys.exit(main())
