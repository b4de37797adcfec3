#!/usr/bin/env python3
# The real bar with the real desktop services on a private X display (run under xvfb-run)
# under openbox, driven with xdotool as a user drives it. One mode a run: MODE BUILD-FOLDER;
# exit status 77 means skipped.
#   bar          typed straight after start then Enter opens after the prompt; Tab to "Go" then
#                Enter opens at once; the login dialog filled and its OK pressed by Enter; the
#                bar above another window. The registered ftp://
#                handler gets each address unchanged, in the application directory. Run as
#                root, the pane's engine cannot start with its sandbox on: the pane stays blank.
#   pane         `cmake --install` lays out the program, its menu entry and icons, the program
#                without the browser engine linked; the bar shows both advertisement pages,
#                served on 127.0.0.1, and keeps one X window throughout; what is typed after a
#                click into the page's field goes to the page, not to the address box.
#   filemanager  on a GNOME-style session with no ftp:// handler, "Go" hands the address to the
#                file manager on a private session bus (a stand-in recording ShowFolders); with a
#                handler registered, the handler gets it instead.
#   wayland      on a Wayland desktop (headless weston with XWayland) the bar runs on X.
#   access       as a screen reader (AT-SPI) sees the three windows: every control that takes the
#                focus named in words, no two text boxes alike, no window a filler; info centred.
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


def waitfor(what, probe, timeout=20.0):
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
        self.start(["openbox"], XDG_CONFIG_DIRS="/etc/xdg", XDG_DATA_DIRS="/usr/share")
        waitfor("openbox", lambda: "window id" in self.run("xprop", "-root", "_NET_SUPPORTING_WM_CHECK"))

    def start(self, argv, **env):
        log = open(os.path.join(self.workdir, "program.log"), "ab")
        self.processes.append(subprocess.Popen(argv, cwd=self.workdir, env=dict(self.env, **env), stdout=log,
                                               stderr=subprocess.STDOUT, start_new_session=True))
        return self.processes[-1]

    def run(self, *argv):
        return subprocess.run(argv, env=self.env, capture_output=True, text=True, timeout=20).stdout.strip()

    def window(self, title):
        found = self.run("xdotool", "search", "--sync", "--onlyvisible", "--name", f"^{re.escape(title)}$")
        return int(found.split()[0])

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
    bar = session.window(TITLE)
    x, y = session.origin(bar)
    assert (x, y) == (372, 22), f"the bar's client area is at {(x, y)}"

    def opens(address, keys, prompt):
        session.keys(*keys)
        if prompt:  # Escape does not answer it; Yes, its default, does
            session.window("Warning")
            session.keys("Escape")
            session.window("Warning")
            session.keys("Return")
        expected.append((address, os.path.realpath(appdir)))
        waitfor(f"{address} to open after {keys}", lambda: calls() == expected)

    session.type(TYPED)
    opens(TYPED, ["Return"], prompt=True)
    opens(TYPED, ["Tab", "Return"], prompt=False)  # "Go"
    session.keys("shift+Tab", "ctrl+a", "BackSpace", "Tab", "Return")  # "Go" with nothing: the login
    session.window("Input")
    for field in ("u@x", "p", "h"):
        session.type(field)
        session.keys("Tab")
    opens("ftp://u%40x:p@h", ["Return"], prompt=True)  # OK

    tile = session.pixel(x, y + 10)
    session.start(["xmessage", "-geometry", "600x300+300+0", "cover"])
    session.run("xdotool", "windowactivate", "--sync", str(session.window("xmessage")))
    waitfor("the bar to stay above the window activated over it", lambda: session.pixel(x, y + 10) == tile, 3)
    if os.geteuid() == 0 and args.plugin:  # the engine cannot start with its sandbox on
        assert session.pixel(x + PANE[0], y + PANE[1]) == (255, 255, 255), "the pane is not blank"


def pane(args, session):
    appdir, _ = install(args, session, ["ftp://saved.example/"]), registerhandler(session)  # none takes the focus
    if not args.plugin:
        print("SKIP: Qt WebEngine is not installed, so there is no browser-pane plugin")
        return 77
    prefix = os.path.dirname(appdir)
    entry = open(prefix + "/share/applications/quaylink.desktop").read()
    assert f'Exec="{appdir}/quaylink"' in entry, "the menu entry does not start the installed program"
    assert len(glob.glob(prefix + "/share/icons/hicolor/*/apps/quaylink.png")) == 6, "icons are missing"
    assert "WebEngine" not in session.run("readelf", "-d", appdir + "/quaylink"), "the program links the engine"
    subprocess.run(["desktop-file-validate", prefix + "/share/applications/quaylink.desktop"], check=True)
    # Each advertisement page in a colour of its own, from a server on 127.0.0.1 that only the two advertisement
    # hosts lead to; root's engine starts only without its sandbox. A field in it tells the server what is typed.
    pages, asked = {"/ads.asp": (255, 128, 0), "/ads/ads.asp": (0, 160, 64)}, []
    for path, colour in pages.items():
        os.makedirs(os.path.dirname(session.workdir + "/pages" + path), exist_ok=True)
        open(session.workdir + "/pages" + path, "w").write(
            '<body style="margin:0;background:#%02x%02x%02x"><input style="width:60px" ' % colour
            + 'onfocus="fetch(\'/focused\')" oninput="fetch(\'/typed?\' + this.value)">')
    http.server.SimpleHTTPRequestHandler.extensions_map[".asp"] = "text/html"
    http.server.SimpleHTTPRequestHandler.log_message = lambda handler, *args: asked.append(handler.path)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), functools.partial(
        http.server.SimpleHTTPRequestHandler, directory=session.workdir + "/pages"))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    hosts = ",".join(f"MAP {host} 127.0.0.1:{server.server_port}" for host in ("ads.example.com", "www.tarnholt.example"))
    session.start([appdir + "/quaylink"], QTWEBENGINE_DISABLE_SANDBOX="1",
                  QTWEBENGINE_CHROMIUM_FLAGS=f'--host-resolver-rules="{hosts}"')
    bar = session.window(TITLE)
    x, y = session.origin(bar)

    def shows(path):
        waitfor(f"{path} to show in the pane",
                lambda: all(abs(a - b) < 24 for a, b in zip(session.pixel(x + PANE[0], y + PANE[1]), pages[path])))
        assert session.window(TITLE) == bar, "the page made the bar's window anew"

    session.type("ftp://typed.example/")
    session.keys("Tab", "Return")
    shows("/ads.asp")
    session.keys("shift+Tab", "Down")
    session.window("Warning")
    session.keys("Return")
    shows("/ads/ads.asp")
    # The engine takes clicks only some time after the page shows: click until its field has the focus.
    session.run("xdotool", "mousemove", "--window", str(bar), "20", "10")
    waitfor("the page's field to take the focus", lambda: "/focused" in asked or session.run("xdotool", "click", "1"))
    session.type("page")
    waitfor("the page to get the keys", lambda: "/typed?page" in asked)
    session.run("xdotool", "mousemove", "--window", str(bar), "242", "74", "click", "1")  # Save Url
    waitfor("the address saved", lambda: open(appdir + "/ftpurl.txt", "rb").read() == b"ftp://saved.example/\r\n" * 2)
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
    session.start([appdir + "/quaylink"])
    session.window(TITLE)
    session.type(FOLDER)
    session.keys("Tab", "Return")
    waitfor("the file manager to get the address", lambda: os.path.getsize(shown))
    calls = registerhandler(session)
    session.keys("shift+Tab", "End")
    session.type("sub/")
    session.keys("Tab", "Return")
    waitfor("the handler to get the address", calls)
    time.sleep(1)  # time enough for a wrong call to the file manager to arrive
    got = ([json.loads(line) for line in open(shown)], calls())
    assert got == ([[FOLDER]], [(FOLDER + "sub/", os.path.realpath(appdir))]), f"file manager, handler: {got!r}"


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


# Run by the interpreter python3-pyatspi is for; prints what a screen reader could not tell apart.
READER = """import pyatspi, re, time
while not (apps := [a for a in pyatspi.Registry.getDesktop(0) if a and a.name == "Quaylink" and len(a) == 3]):
    time.sleep(0.1)
for window in apps[0]:
    tree = [window] + pyatspi.findAllDescendants(window, lambda node: True)
    boxes = [n.name for n in tree if n.getRole() == pyatspi.ROLE_TEXT]
    print(*[f"{window.name}: {n.getRoleName()} {n.name!r} has no name" for n in tree
            if n.getState().contains(pyatspi.STATE_FOCUSABLE) and not re.search("[a-zA-Z]", n.name)],
          *[f"{window.name}: text boxes share the name {b!r}" for b in set(boxes) if boxes.count(b) > 1],
          *[f"{window.name}: a filler" for _ in [1] if window.getRole() == pyatspi.ROLE_FILLER], sep=chr(10))
print("read")
"""


def access(args, session):
    appdir, bus = install(args, session, ["ftp://saved.example/"]), session.workdir + "/bus"
    session.env.update(DBUS_SESSION_BUS_ADDRESS="unix:path=" + bus, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
    # The accessibility bus it starts reads its settings' schemas from the system's folders.
    session.start(["dbus-daemon", "--session", "--nofork", "--address=unix:path=" + bus], XDG_DATA_DIRS="/usr/share")
    waitfor("the session bus", lambda: os.path.exists(bus))
    session.start([appdir + "/quaylink"])
    bar = session.window(TITLE)
    session.keys("Tab", "Return")  # "Go" with nothing: the login dialog
    session.window("Input")
    session.run("xdotool", "mousemove", "--window", str(bar), "340", "74", "click", "1")  # "?"
    info = session.origin(session.window("Info"))
    assert info == ((1024 - 567) // 2, (768 - 524) // 2), f"the info dialog is at {info}, not centred"
    assert (faults := session.run("/usr/bin/python3", "-c", READER)) == "read", faults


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
