#!/usr/bin/env python3
# The real bar with the real desktop services on a private X display (run under xvfb-run)
# under openbox, driven with xdotool as a user drives it. One mode a run: MODE BUILD-FOLDER;
# exit status 77 means skipped.
#   pane         `cmake --install` lays out the program and its menu entry, the program without
#                the browser engine linked; "Go" hands the address to xdg-open before the engine
#                starts, and the registered ftp:// handler gets it unchanged, in the application
#                directory, and a failure names the stage it stopped at (the keys, the address, the
#                engine's start, the page asked for, the page shown); the bar shows both
#                advertisement pages, served on 127.0.0.1, and keeps one X window throughout; what
#                is typed after a click into the page's field goes to the page, not to the address
#                box; a page that cannot load leaves the pane blank.
#   filemanager  on a GNOME-style session with no ftp:// handler, "Go" logs in through GVfs, and
#                the advertisement page shows while the log-in waits for a site that does not
#                answer; then the file manager on a private session bus (a stand-in recording
#                ShowFolders) gets the address; with a handler registered, the handler gets it
#                instead, and the file manager only the sftp:// address after it.
#   twostarts    the bar at its place under a real window manager, above another window activated
#                over it; a second start on the same book brings the running bar forward and
#                ends, and the bar's saves go on; the lock left by a killed bar does not stop a
#                start.
#   lastwindow   the login dialog's site opened after the bar has closed, its fields filled and
#                its OK pressed by Enter: with no handler the program lives on through a slow
#                log-in until the file manager has the address, then ends, having started no
#                engine for the closed bar's page; with a handler that takes the address only
#                after the program has ended, it still gets that address, composed by the dialog.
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

    def desktop(self):  # a bus that starts GVfs, and the stand-in desktop on it
        self.bus(XDG_DATA_DIRS="/usr/share")  # GVfs reads the system's GSettings schemas
        self.start(["/usr/bin/python3", "-c", STANDIN, self.workdir + "/shown"])  # the python3-gi interpreter
        waitfor("the stand-in desktop", lambda: len(self.heard("owned")) == 2)

    def heard(self, method):  # the arguments of each call or signal the stand-in desktop heard, in order
        lines = open(self.workdir + "/shown") if os.path.exists(self.workdir + "/shown") else []
        return [values for name, values in map(json.loads, lines) if name == method]

    def filemanager(self):  # the stand-in desktop; the folders of each call to its file manager so far
        self.desktop()
        return lambda: [folders for folders, _ in self.heard("ShowFolders")]

    def site(self, kind, user, password, root, *more):  # a server of siteservers.py on 127.0.0.1: its port, its log
        log = f"{self.workdir}/{kind}.log"
        self.start(["/usr/bin/python3", os.path.dirname(os.path.abspath(__file__)) + "/siteservers.py", kind, user,
                    password, root, log, *more])
        port = lambda: os.path.exists(log) and re.search(r"port (\d+)", open(log).read())
        return waitfor(f"the {kind} server", port)[1], log

    def drag(self, start, end, *then):  # pressed at `start`, on to `end` in small steps as a hand moves, then `then`
        self.run("xdotool", "mousemove", *map(str, start), "mousedown", "1", *(word for i in range(1, 41) for word in (
            "mousemove", *(str(a + (b - a) * i // 40) for a, b in zip(start, end)), "sleep", "0.02")), *then)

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


# Stands in for the desktop on the session bus: its file manager and notification service, each call
# written to the file given as one JSON line [method, arguments], and its taskbar entries' updates
# as [signal, arguments]. Each name it owns is noted as ["owned", name].
STANDIN = """import json, sys
from gi.repository import Gio, GLib
note = lambda *line: open(sys.argv[1], "a").write(json.dumps(line) + "\\n")
def serve(name, method, args, reply):
    xml = f'<node><interface name="org.freedesktop.{name}"><method name="{method}">' + "".join(
        f'<arg type="{t}"/>' for t in args) + reply + "</method></interface></node>"
    def called(bus, sender, path, interface, method, values, invocation):
        note(method, values.unpack())
        invocation.return_value(GLib.Variant("(u)", (1,)) if reply else None)
    Gio.bus_own_name(Gio.BusType.SESSION, "org.freedesktop." + name, 0, lambda bus, _: (bus.register_object(
        "/org/freedesktop/" + name, Gio.DBusNodeInfo.new_for_xml(xml).interfaces[0], called, None, None),
        note("owned", name)), None, None)
serve("FileManager1", "ShowFolders", ["as", "s"], "")
serve("Notifications", "Notify", ["s", "u", "s", "s", "s", "as", "a{sv}", "i"], '<arg type="u" direction="out"/>')
Gio.bus_get_sync(Gio.BusType.SESSION).signal_subscribe(None, "com.canonical.Unity.LauncherEntry", "Update", None,
    None, 0, lambda bus, sender, path, interface, signal, values: note(signal, values.unpack()))
GLib.MainLoop().run()
"""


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


ADCOLOURS = {"/ads.asp": (255, 128, 0), "/ads/ads.asp": (0, 160, 64)}


# Serves `pages` (path: HTML) on 127.0.0.1, where both advertisement hosts lead: by default each advertisement
# page in a colour of its own, with a field that tells the server what is typed, drawn only once the server
# has answered for a script (none) that the page's process asks for. Root's engine starts only
# without its sandbox; each load's end is logged. Returns the bar's environment, the paths asked for, the server.
def adserver(session, pages=None):
    asked = []
    for path, page in (pages or {path: '<script src="/hold.js"></script><body style="margin:0;background:#%02x%02x%02x">'
                                 '<input style="width:60px" '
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
    calls = registerhandler(session)  # which takes no focus
    # The engine's page process dies as the first page waits for its script, before it can draw it: the pane
    # loads the page again.
    logged = http.server.SimpleHTTPRequestHandler.log_message
    http.server.SimpleHTTPRequestHandler.log_message = lambda handler, *args: (
        handler.path == "/hold.js" and "/hold.js" not in asked and subprocess.run(
            ["pkill", "-KILL", "-s", str(program.pid), "-f", "--", "--type=renderer"]), logged(handler, *args))
    program, bar = session.startbar(appdir + "/quaylink", **env)
    # The first page waits for the address to go out: where the time went, if it does not show.
    session.go(TYPED)
    first = lambda program: min((tick for name, tick in started() if name == program), default=None)
    waitfor("the keys to reach Go: the address handed to xdg-open", lambda: first("xdg-open"))
    waitfor("the engine to start", lambda: first("QtWebEngineProcess"))
    waitfor("the engine to ask for /ads.asp", lambda: "/ads.asp" in asked)
    waitfor("/ads.asp to show in the pane", lambda: onscreen(session, "/ads.asp", bar))
    assert first("xdg-open") < first("QtWebEngineProcess"), f"the engine started before xdg-open: {started()}"
    assert calls() == [(TYPED, os.path.realpath(appdir))], f"the handler got {calls()}"
    assert asked.count("/ads.asp") == 2, f"the pages asked for: {asked}"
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


def filemanager(args, session):
    appdir = install(args, session, [])
    session.env.update(XDG_CURRENT_DESKTOP="GNOME")
    shown, (env, _, _), site = session.filemanager(), adserver(session), socket.create_server(("127.0.0.1", 0))
    bar, window = session.startbar(appdir + "/quaylink", **env)
    # No handler, as on today's desktops: the log-in comes first, and the page does not wait for it. The site
    # takes the connection and never answers: the log-in waits until it is closed.
    folder = f"ftp://us%40er:p%3Aw@127.0.0.1:{site.getsockname()[1]}/dir/"
    session.go(folder)
    waitfor("the log-in to reach the site", lambda: select.select([site], [], [], 0)[0])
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


def twostarts(args, session):
    appdir = install(args, session, ["ftp://old.example/"])
    crashed, _ = session.startbar(appdir + "/quaylink")  # killed, it leaves its lock behind
    os.kill(crashed.pid, signal.SIGKILL)
    crashed.wait()
    _, bar = session.startbar(appdir + "/quaylink")
    x, y = session.origin(bar)
    assert (x, y) == (372, 22), f"the bar's client area is at {(x, y)}"
    tile = session.pixel(x, y + 10)
    session.start(["xmessage", "-geometry", "600x300+300+0", "cover"])
    session.run("xdotool", "windowactivate", "--sync", str(session.window("xmessage")))
    waitfor("xmessage to show below the bar", lambda: session.pixel(600, 200) == (255, 255, 255))
    assert session.pixel(x, y + 10) == tile, "the bar did not stay above the window activated over it"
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
    waitfor("the log-in to reach the site", lambda: select.select([site], [], [], 0)[0])
    site.close()  # and the log-in with it
    waitfor("the file manager to get the address", shown)
    waitfor("the program to end", lambda: program.poll() is not None)
    # A handler that takes the address only once the program has ended.
    calls = registerhandler(session, wait=session.workdir + "/ended")
    program = lateopen("h")
    waitfor("the program to end while its handler waits", lambda: program.poll() is not None)
    open(session.workdir + "/ended", "w").close()
    waitfor("the handler to get the address after the program ended", calls)
    assert calls() == [("ftp://u:@h", os.path.realpath(appdir))], f"the handler got {calls()}"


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
