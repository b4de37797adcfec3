#!/usr/bin/env python3
# The real bar with the real desktop services on a private X display (run under xvfb-run)
# under openbox, driven with xdotool as a user drives it. One mode a run: MODE BUILD-FOLDER;
# exit status 77 means skipped.
#   bar          typed straight after start then Enter opens after the prompt; the login dialog
#                filled and its OK pressed by Enter; the bar above another window. The registered
#                ftp:// handler gets each address unchanged, in the application directory. Run as
#                root, the pane's engine cannot start with its sandbox on: the pane stays blank.
#   pane         `cmake --install` lays out the program and its menu entry, the program without
#                the browser engine linked; "Go" hands the address to xdg-open before the engine
#                starts, and a failure names the stage it stopped at (the keys, the address, the
#                engine's start, the page asked for, the page shown); the bar shows both
#                advertisement pages, served on 127.0.0.1, and keeps one X window throughout; what
#                is typed after a click into the page's field goes to the page, not to the address
#                box; a page that cannot load leaves the pane blank.
#   filemanager  on a GNOME-style session with no ftp:// handler, "Go" logs in through GVfs, and
#                the advertisement page shows while the log-in waits for a site that does not
#                answer; then the file manager on a private session bus (a stand-in recording
#                ShowFolders) gets the address; with a handler registered, the handler gets it
#                instead, and the file manager only the sftp:// address after it.
#   wayland      on a Wayland desktop (headless weston with XWayland) the bar runs on X.
#   drop         a file dragged from the upload pane into a GTK 4 drop target that reads it while
#                the drag moves, as GNOME Files does, reaches the target and is dropped.
#   twostarts    a second start on the same book brings the running bar forward and ends,
#                and the bar's saves go on; the lock left by a killed bar does not stop a start.
#   lastwindow   the login dialog's site opened after the bar has closed: with no handler the
#                program lives on through a slow log-in until the file manager has the address,
#                then ends, having started no engine for the closed bar's page; with a handler
#                that takes the address only after the program has ended, it still gets it.
import contextlib
import glob
import http.server
import json
import os
import re
import select
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time
import types

TITLE = "Quaylink -- Freeware from www.tarnholt.example"
PANE = (178, 32)  # in the bar's client area
ENGINE = "/usr/lib/qt6/libexec/QtWebEngineProcess"  # the web engine's helper, the first thing its start starts
GVFS = os.path.exists("/usr/libexec/gvfsd-ftp")  # GIO's FTP client
TYPED = "ftp://me:p;w&d@h st.example/a b 'c' \"d\" $e %20"


# A generous bound: on a loaded machine the program can take many seconds to start. Each wait is
# noted with its length, so that a failed run's output says where its time went.
def waitfor(what, probe, timeout=60.0):
    begun = time.monotonic()
    while not (result := probe()):
        if time.monotonic() > begun + timeout:
            raise AssertionError(f"timed out after {timeout:.0f} s waiting for {what}")
        time.sleep(0.1)
    print(f"{time.monotonic() - begun:5.1f} s waiting for {what}", flush=True)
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

    def window(self, title):  # a search that meets a window as it goes fails with no output: it looks again
        found = waitfor(f"a window {title}", lambda: self.run("xdotool", "search", "--sync", "--onlyvisible",
                                                               "--name", f"^{re.escape(title)}$"))
        return int(found.split()[0])

    def focus(self, title):  # the window, once it takes the keys: shown is not yet focused
        window = self.window(title)
        waitfor(f"{title} to take the keys", lambda: self.run("xdotool", "getactivewindow") == str(window))
        return window

    def startbar(self, *argv, **env):  # its process, and its window once that takes the keys
        process = self.start(list(argv), **env)
        return process, self.focus(TITLE)

    def bus(self, **env):  # a private session bus for what starts after it
        path = self.workdir + "/bus"
        self.start(["dbus-daemon", "--session", "--nofork", "--address=unix:path=" + path], **env)
        waitfor("the session bus", lambda: os.path.exists(path))
        self.env["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=" + path

    def filemanager(self):  # a bus that starts GVfs, and the stand-in file manager on it: its calls so far
        self.bus(XDG_DATA_DIRS="/usr/share")  # GVfs reads the system's GSettings schemas
        self.start(["/usr/bin/python3", "-c", STANDIN, self.workdir + "/shown"])  # the python3-gi interpreter
        waitfor("the stand-in file manager", lambda: os.path.exists(self.workdir + "/shown"))
        return lambda: [json.loads(line) for line in open(self.workdir + "/shown")]

    def spy(self, *programs):  # stand-ins for the engine and programs, noting each start: [(name, tick)]
        os.mkdir(folder := self.workdir + "/spies")
        for real in (ENGINE,) + programs:  # the clock tick since boot at which the stand-in's process forked
            open(f"{folder}/{os.path.basename(real)}", "w").write(
                f"#!/bin/sh\necho $0 $(cut -d' ' -f22 /proc/$$/stat) >>{folder}/started\nexec {real} \"$@\"\n")
            os.chmod(f"{folder}/{os.path.basename(real)}", 0o755)
        self.env.update(PATH=f"{folder}:{self.env['PATH']}", QTWEBENGINEPROCESS_PATH=f"{folder}/QtWebEngineProcess")
        return lambda: [(os.path.basename(name), int(tick)) for name, tick in map(
            str.split, open(folder + "/started") if os.path.exists(folder + "/started") else [])]

    def answer(self):  # Yes, the question's default
        self.focus("Warning")
        self.keys("Return")

    def login(self, *fields, closing=None):  # "Go" with nothing, [the bar window `closing` closed,] the login
        self.keys("Tab", "Return")  # dialog's fields, its OK by Enter, then Yes
        if closing:  # by its close box: with no notes it closes, and the dialog stays
            self.run("xdotool", "windowactivate", "--sync", str(closing), "key", "alt+F4", "windowactivate", "--sync",
                     str(self.window("Input")))
        self.focus("Input")
        for field in fields:
            self.type(field)
            self.keys("Tab")
        self.keys("Return")
        self.answer()

    def go(self, text, *before):  # the text typed into the address box after the keys before, then "Go"
        if before:
            self.keys(*before)
        self.type(text)
        self.keys("Tab", "Return")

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
            with contextlib.suppress(ProcessLookupError):  # ended on its own
                os.killpg(process.pid, signal.SIGKILL)
            process.wait()
        for pid in filter(str.isdigit, os.listdir("/proc")):  # and what a private bus started for them
            with contextlib.suppress(OSError):
                if self.workdir.encode() in open(f"/proc/{pid}/environ", "rb").read():
                    os.kill(int(pid), signal.SIGKILL)


def skipped(reason):  # the exit status that CTest takes for "skipped"
    print("SKIP: " + reason)
    return 77


# The program where `cmake --install` puts it, with the book given; returns its folder.
def install(args, session, book):
    prefix = session.workdir + "/prefix"
    subprocess.run(["cmake", "--install", args.build, "--prefix", prefix], check=True, stdout=subprocess.DEVNULL)
    args.plugin = glob.glob(prefix + "/lib*/**/quaylink/*", recursive=True)
    open(prefix + "/bin/ftpurl.txt", "wb").write(b"".join(entry.encode() + b"\r\n" for entry in book))
    return prefix + "/bin"


# Makes a recorder the desktop's ftp:// handler; returns a function giving its calls so far. A
# recorder given a file to wait for takes the address only once that file is there.
def registerhandler(session, wait=None):
    records, recorder = session.workdir + "/records", session.workdir + "/record-ftp"
    # A line a call: the address, NUL, the working directory.
    open(recorder, "w").write("#!/bin/sh\n" + (f"while [ ! -e '{wait}' ]; do sleep 0.05; done\n" if wait else "")
                              + f"printf '%s\\0%s\\n' \"$1\" \"$(pwd -P)\" >>'{records}'\n")
    os.chmod(recorder, 0o755)
    os.makedirs(session.workdir + "/data_home/applications")
    open(session.workdir + "/data_home/applications/recorder.desktop", "w").write(
        f"[Desktop Entry]\nType=Application\nName=Recorder\nExec={recorder} %u\nMimeType=x-scheme-handler/ftp;\n")
    session.run("xdg-mime", "default", "recorder.desktop", "x-scheme-handler/ftp")
    open(records, "w").close()
    return lambda: [tuple(line.split("\0")) for line in open(records).read().splitlines()]


def bar(args, session):
    appdir = install(args, session, [])
    calls, expected = registerhandler(session), []
    _, bar = session.startbar(appdir + "/quaylink")
    x, y = session.origin(bar)
    assert (x, y) == (372, 22), f"the bar's client area is at {(x, y)}"

    def opens(address, how, folder=os.path.realpath(appdir)):
        expected.append((address, folder))
        waitfor(f"{address} to open after {how}", lambda: calls() == expected)

    session.type(TYPED)
    session.keys("Return")
    session.answer()
    opens(TYPED, "Enter")
    session.keys("ctrl+a", "BackSpace")
    shutil.rmtree(os.path.dirname(appdir))
    session.login("u@x", "p", "h")
    opens("ftp://u%40x:p@h", "the login", folder=session.workdir)

    tile = session.pixel(x, y + 10)
    session.start(["xmessage", "-geometry", "600x300+300+0", "cover"])
    session.run("xdotool", "windowactivate", "--sync", str(session.window("xmessage")))
    waitfor("xmessage to show below the bar", lambda: session.pixel(600, 200) == (255, 255, 255))
    assert session.pixel(x, y + 10) == tile, "the bar did not stay above the window activated over it"
    if os.geteuid() == 0 and args.plugin:  # the engine cannot start with its sandbox on
        assert session.pixel(x + PANE[0], y + PANE[1]) == (255, 255, 255), "the pane is not blank"


ADCOLOURS = {"/ads.asp": (255, 128, 0), "/ads/ads.asp": (0, 160, 64)}


# Serves `pages` (path: HTML) on 127.0.0.1, where both advertisement hosts lead: by default each advertisement
# page in a colour of its own, with a field that tells the server what is typed. Root's engine starts only
# without its sandbox; each load's end is logged. Returns the bar's environment, the paths asked for, the server.
def adserver(session, pages=None):
    asked = []
    for path, page in (pages or {path: '<body style="margin:0;background:#%02x%02x%02x"><input style="width:60px" '
                                 % colour + 'onfocus="fetch(\'/focused\')" oninput="fetch(\'/typed?\' + this.value)">'
                                 for path, colour in ADCOLOURS.items()}).items():
        os.makedirs(os.path.dirname(session.workdir + "/pages" + path), exist_ok=True)
        open(session.workdir + "/pages" + path, "w").write(page)
    http.server.SimpleHTTPRequestHandler.extensions_map[".asp"] = "text/html"
    http.server.SimpleHTTPRequestHandler.log_message = lambda handler, *args: asked.append(handler.path)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), lambda *request: http.server.SimpleHTTPRequestHandler(
        *request, directory=session.workdir + "/pages"))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    hosts = ",".join(f"MAP {name} 127.0.0.1:{server.server_port}" for name in ("ads.example.com", "*.tarnholt.example"))
    return dict(QTWEBENGINE_DISABLE_SANDBOX="1", QTWEBENGINE_CHROMIUM_FLAGS=f'--host-resolver-rules="{hosts}"',
                QT_LOGGING_RULES="quaylink.pane.info=true"), asked, server


def onscreen(session, path, window):  # whether the pane of the bar's `window` shows the page at `path`
    x, y = session.origin(window)
    return all(abs(a - b) < 24 for a, b in zip(session.pixel(x + PANE[0], y + PANE[1]), ADCOLOURS[path]))


def pane(args, session):
    appdir = install(args, session, ["ftp://saved.example/"])
    if not args.plugin:
        return skipped("Qt WebEngine is not installed, so there is no browser-pane plugin")
    entry = open(os.path.dirname(appdir) + "/share/applications/quaylink.desktop").read()
    assert f'Exec="{appdir}/quaylink"' in entry, "the menu entry does not start the installed program"
    assert "WebEngine" not in session.run("readelf", "-d", appdir + "/quaylink"), "the program links the engine"
    (env, asked, server), started = adserver(session), session.spy(shutil.which("xdg-open"))
    registerhandler(session)  # which takes no focus
    _, bar = session.startbar(appdir + "/quaylink", **env)
    # The first page waits for the address to go out: where the time went, if it does not show.
    session.go("ftp://typed.example/")
    first = lambda program: min((tick for name, tick in started() if name == program), default=None)
    waitfor("the keys to reach Go: the address handed to xdg-open", lambda: first("xdg-open"))
    waitfor("the engine to start", lambda: first("QtWebEngineProcess"))
    waitfor("the engine to ask for /ads.asp", lambda: "/ads.asp" in asked)
    waitfor("/ads.asp to show in the pane", lambda: onscreen(session, "/ads.asp", bar))
    assert first("xdg-open") < first("QtWebEngineProcess"), f"the engine started before xdg-open: {started()}"
    session.keys("shift+Tab", "Down")
    session.answer()
    waitfor("/ads/ads.asp to show in the pane", lambda: onscreen(session, "/ads/ads.asp", bar))
    assert session.window(TITLE) == bar, "a page made the bar's window anew"
    x, y = session.origin(bar)
    # The engine takes clicks only some time after the page shows: click until its field has the focus.
    session.run("xdotool", "mousemove", "--window", str(bar), "20", "10")
    waitfor("the page's field to take the focus", lambda: "/focused" in asked or session.run("xdotool", "click", "1"))
    session.type("page")
    waitfor("the page to get the keys", lambda: "/typed?page" in asked)
    session.run("xdotool", "mousemove", "--window", str(bar), "242", "74", "click", "1")  # Save Url
    waitfor("the address saved", lambda: open(appdir + "/ftpurl.txt", "rb").read() == b"ftp://saved.example/\r\n" * 2)
    server.shutdown()
    server.server_close()  # the next page cannot load: the pane goes blank, every pixel white
    blank = lambda: set(re.findall(r"#([0-9A-F]{6})", session.run(
        "import", "-window", "root", "-crop", f"352x65+{x + 2}+{y}", "-depth", "8", "txt:-"))) == {"FFFFFF"}
    session.run("xdotool", "mousemove", "--window", str(bar), "100", "92", "click", "1", "type", "ftp://x/")
    session.run("xdotool", "mousemove", "--window", str(bar), "20", "74", "click", "1")  # "Go"
    waitfor("the pane to stay blank after a page that could not load", lambda: all(blank() for _ in range(5)))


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
def filemanager(args, session):
    appdir = install(args, session, [])
    session.env.update(XDG_CURRENT_DESKTOP="GNOME")
    shown, (env, _, _), site = session.filemanager(), adserver(session), socket.create_server(("127.0.0.1", 0))
    bar, window = session.startbar(appdir + "/quaylink", **env)
    # No handler, as on today's desktops: the log-in comes first, and the page does not wait for it. The site
    # takes the connection and never answers: the log-in waits until it is closed.
    folder = f"ftp://us%40er:p%3Aw@127.0.0.1:{site.getsockname()[1]}/dir/"
    session.go(folder)
    waitfor("the log-in to reach the site", lambda: select.select([site], [], [], 0)[0] or not GVFS)
    waitfor("/ads.asp to show in the pane while the log-in waits",
            lambda: not args.plugin or onscreen(session, "/ads.asp", window))
    site.close()  # and the log-in with it
    waitfor("the file manager to get the address after the log-in", shown)
    calls = registerhandler(session)
    session.go("sub/", "shift+Tab", "End")
    waitfor("the handler to get the address", calls)
    # A wrong call to the file manager would follow the end of xdg-open; the next address, for
    # the file manager, comes after it on the same bus connection.
    waitfor("xdg-open to end", lambda: not session.run("pgrep", "-P", str(bar.pid), "xdg-open"))
    session.go("sftp://127.0.0.1:1/", "shift+Tab", "ctrl+a")  # refused at once
    waitfor("the file manager to get the next address", lambda: len(shown()) == 2)
    got = (shown(), calls())
    assert got == ([[folder], ["sftp://127.0.0.1:1/"]], [(folder + "sub/", os.path.realpath(appdir))]), \
        f"file manager, handler: {got!r}"


def wayland(args, session):
    if not shutil.which("weston") or not shutil.which("Xwayland"):
        return skipped("weston or Xwayland is not installed")
    appdir, log = install(args, session, []), session.workdir + "/weston.log"
    session.start(["weston", "--backend=headless-backend.so", "--xwayland", "--socket=wl", "--log=" + log])
    display = waitfor("XWayland", lambda: os.path.exists(log) and re.search(r"listening on display (:\d+)",
                                                                            open(log).read()))
    session.env.update(WAYLAND_DISPLAY="wl", XDG_SESSION_TYPE="wayland", DISPLAY=display[1])
    session.start([appdir + "/quaylink"])
    session.window(TITLE)


# A GTK 4 drop target that reads the files while the drag moves, as GNOME Files does, first in the
# formats of a file-transfer portal that it serves itself; prints each value read and each drop.
DROPTARGET = """import gi
from gi.repository import Gio, GLib
bus = Gio.bus_get_sync(Gio.BusType.SESSION)
bus.register_object("/org/freedesktop/portal/documents", Gio.DBusNodeInfo.new_for_xml('<node><interface name="org.'
    'freedesktop.portal.FileTransfer"><property name="version" type="u" access="read"/></interface></node>')
    .interfaces[0], None, lambda *a: GLib.Variant("u", 1), None)
bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
              GLib.Variant("(su)", ("org.freedesktop.portal.Documents", 0)), None, 0, -1, None)
gi.require_version("Gtk", "4.0")
from gi.repository import Gtk, Gdk  # GTK looks for the portal as it starts
window, target = Gtk.Window(title="Drop here"), Gtk.DropTarget.new(Gdk.FileList, Gdk.DragAction.COPY)
target.set_preload(True)
say = lambda word, files: print(word, *(file.get_uri() for file in files.get_files()), flush=True) or True
target.connect("notify::value", lambda target, _: target.get_value() and say("value", target.get_value()))
target.connect("drop", lambda target, value, x, y: say("drop", value))
window.add_controller(target)
window.present()
GLib.MainLoop().run()
"""
FILEROW = (150, 70)  # the first file listed in the upload pane, in its client area


def drop(args, session):
    appdir, folder = install(args, session, []), session.workdir + "/up"
    os.mkdir(folder)
    open(folder + "/upload.txt", "w").close()
    session.bus()  # starting no services
    # The pane lists no files without the desktop's shared data (the file types).
    session.env.update(GSK_RENDERER="cairo", XDG_DATA_DIRS="/usr/share")
    session.start(["/usr/bin/python3", "-c", DROPTARGET])  # printing to the program log
    target = session.window("Drop here")
    session.run("xdotool", "windowmove", "--sync", str(target), "100", "480")
    session.start(["env", "-C", folder, appdir + "/quaylink"])  # the pane opens in the bar's working folder
    session.run("xdotool", "mousemove", "--window", str(session.window(TITLE)), "94", "75", "click", "1")
    start = [a + b for a, b in zip(session.origin(session.window("Open")), FILEROW)]
    end = [a + 80 for a in session.origin(target)]
    # Pressed on the file, then on to the target in small steps, as a hand moves.
    session.run("xdotool", "mousemove", *map(str, start), "mousedown", "1", *(word for i in range(1, 41) for word in (
        "mousemove", *(str(a + (b - a) * i // 40) for a, b in zip(start, end)), "sleep", "0.02")))
    said = lambda line: line in open(session.workdir + "/program.log").read().splitlines()
    uri = "file://" + folder + "/upload.txt"
    waitfor("the target to read the file while the drag lingers over it", lambda: session.run(
        "xdotool", "mousemove_relative", "--", "3", "0", "sleep", "0.05", "mousemove_relative", "--", "-3", "0")
        or said("value " + uri), 4)
    session.run("xdotool", "mouseup", "1")
    waitfor("the target to take the drop of the file", lambda: said("drop " + uri), 4)


def twostarts(args, session):
    appdir = install(args, session, ["ftp://old.example/"])
    crashed, _ = session.startbar(appdir + "/quaylink")  # killed, it leaves its lock behind
    os.kill(crashed.pid, signal.SIGKILL)
    crashed.wait()
    _, bar = session.startbar(appdir + "/quaylink")
    session.start(["xmessage", "-geometry", "600x300+300+0", "cover"])
    session.run("xdotool", "windowactivate", "--sync", str(session.window("xmessage")))
    # It ends well, and made no window that stays.
    subprocess.run([appdir + "/quaylink"], env=session.env, cwd=session.workdir, timeout=10, check=True)
    waitfor("the running bar to come forward", lambda: session.run("xdotool", "getactivewindow") == str(bar), 5)
    session.type("ftp://new.example/")
    session.run("xdotool", "mousemove", "--window", str(bar), "242", "75", "click", "1")  # "Save Url"
    book = b"ftp://old.example/\r\nftp://new.example/\r\n"
    waitfor("the save", lambda: open(appdir + "/ftpurl.txt", "rb").read() == book)


def lastwindow(args, session):
    appdir = install(args, session, [])

    def lateopen(site):  # the login dialog's site opened once the bar has closed: the program's process
        program, bar = session.startbar(appdir + "/quaylink", QTWEBENGINE_DISABLE_SANDBOX="1")
        session.login("u", "", site, closing=bar)  # the dialog sends the closed bar's pane to a page too
        return program

    # No handler: the program lives on through a log-in that takes its time, until the file manager has the
    # address; then it ends, having started no engine for the closed bar's page (whose window would keep it).
    shown, site = session.filemanager(), socket.create_server(("127.0.0.1", 0))  # a site that never answers
    program = lateopen(f"127.0.0.1:{site.getsockname()[1]}")
    waitfor("the log-in to reach the site", lambda: select.select([site], [], [], 0)[0] or not GVFS)
    site.close()  # and the log-in with it
    waitfor("the file manager to get the address", shown)
    waitfor("the program to end", lambda: program.poll() is not None)
    # A handler that takes the address only once the program has ended.
    calls = registerhandler(session, wait=session.workdir + "/ended")
    program = lateopen("h")
    waitfor("the program to end while its handler waits", lambda: program.poll() is not None)
    open(session.workdir + "/ended", "w").close()
    waitfor("the handler to get the address after the program ended", calls)


# Other end-to-end files keep their modes apart and share this run: `main(globals())`.
def main(modes=None):
    args = types.SimpleNamespace(mode=sys.argv[1], build=sys.argv[2])
    workdir = tempfile.mkdtemp(prefix="quaylink-e2e-")
    session, status = None, 1
    try:
        session = Session(workdir)
        status = (modes or globals())[args.mode](args, session) or 0
    except (AssertionError, subprocess.SubprocessError, IndexError) as problem:
        print(f"FAIL: {problem!r}\nprogram output:\n" + open(workdir + "/program.log", errors="replace").read()[-3000:])
        # What the screen showed, kept beside the build's test logs for whoever looks into it.
        shot = os.path.join(args.build, "Testing", f"e2e_{args.mode}-failed.png")
        if session:
            session.run("import", "-window", "root", shot)
            print("the screen as the mode failed: " + shot if os.path.exists(shot) else "no screenshot")
    finally:
        if session:
            session.close()
        shutil.rmtree(workdir, ignore_errors=True)
    print({0: "PASS", 77: "SKIPPED"}.get(status, ""))
    return status


if __name__ == "__main__":
    sys.exit(main())
