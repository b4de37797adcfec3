#!/usr/bin/env python3
# Files dragged between a GTK 4 program and the real bar, on a private X display under openbox,
# with xdotool moving the pointer as a hand does. One mode a run: MODE BUILD-FOLDER.
#   upload   with an ftp:// address of a local server with one user, slowed, a file dropped on
#            the page "Go" shows, two files (one named with "é" and a space) dropped on "Upload
#            Files" and a folder with a subfolder dropped on the address box while they go up
#            arrive byte for byte in the address's folder; the end is said
#            once per drop by the desktop's notification service, and the taskbar entry's progress
#            is published on the session bus and cleared. Then a file dragged from the upload pane
#            into a GTK 4 drop target that reads it while the drag moves, as GNOME Files does,
#            reaches the target and is dropped.
import json, os, re, subprocess, sys, urllib.parse  # noqa: E401
from e2e_desktop import PANE, install, main, registerhandler, waitfor

# A GTK 4 window as GNOME Files and other GTK 4 programs make them. Its rows are drag sources, each
# offering its own files as a Gdk.FileList and their paths as text, as many file managers do (a text
# box would take those), printing "end ROW ACTION" as a drag ends; then a drop target that reads the
# files while the drag moves, first in the formats of a file-transfer portal that it serves itself,
# printing "value URI..." for each value read and "drop URI..." for the drop.
GTK = """import gi, json, sys
from gi.repository import Gio, GLib
bus = Gio.bus_get_sync(Gio.BusType.SESSION)
bus.register_object("/org/freedesktop/portal/documents", Gio.DBusNodeInfo.new_for_xml('<node><interface name="org.'
    'freedesktop.portal.FileTransfer"><property name="version" type="u" access="read"/></interface></node>')
    .interfaces[0], None, lambda *a: GLib.Variant("u", 1), None)
bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
              GLib.Variant("(su)", ("org.freedesktop.portal.Documents", 0)), None, 0, -1, None)
gi.require_version("Gtk", "4.0")
from gi.repository import Gdk, Gtk  # GTK looks for the portal as it starts
window, rows = Gtk.Window(title="Drag and drop", decorated=False), Gtk.Box(orientation=Gtk.Orientation.VERTICAL)
say = lambda *words: print(*words, flush=True) or True
for row, paths in enumerate(json.loads(sys.argv[1]) + [None]):
    label = Gtk.Label(label=f"row {row}")
    label.set_size_request(300, 80)
    rows.append(label)
    if paths is None:
        break
    source, values = Gtk.DragSource(actions=Gdk.DragAction.COPY | Gdk.DragAction.MOVE), [
        Gdk.FileList.new_from_list([Gio.File.new_for_path(p) for p in paths]), "\\n".join(paths)]
    source.connect("prepare", lambda s, x, y, values=values: Gdk.ContentProvider.new_union(
        [Gdk.ContentProvider.new_for_value(value) for value in values]))
    source.connect("drag-end", lambda s, drag, delete, row=row: say(
        "end", row, (drag.get_selected_action().value_nicks or ["none"])[0]))
    label.add_controller(source)
uris = lambda files: [file.get_uri() for file in files.get_files()]
target = Gtk.DropTarget.new(Gdk.FileList, Gdk.DragAction.COPY)
target.set_preload(True)
target.connect("notify::value", lambda target, _: target.get_value() and say("value", *uris(target.get_value())))
target.connect("drop", lambda target, value, x, y: say("drop", *uris(value)))
label.add_controller(target)
window.set_child(rows)
window.present()
GLib.MainLoop().run()
"""
UPLOADBUTTON, ADDRESSBOX = (94, 74), (178, 92)  # in the bar's client area
FILEROW = (150, 70)  # the first file listed in the upload pane, in its client area


def drag(session, row, to):
    # Pressed on the source's row, on to the target in small steps, a linger with small wiggles
    # so the target answers, then released. Returns the action the drag ended with.
    source = session.origin(session.window("Drag and drop"))
    start, ended = (source[0] + 150, source[1] + 40 + 80 * row), session.workdir + "/gtk.log"
    before = open(ended).read().count("end ")
    session.drag(start, to, *["mousemove_relative", "--", "3", "0", "sleep", "0.05", "mousemove_relative", "--", "-3",
                              "0", "sleep", "0.05"] * 10, "mouseup", "1")
    waitfor(f"the drag of row {row} to end", lambda: open(ended).read().count("end ") > before, 10)
    return re.findall(rf"^end {row} (\w+)$", open(ended).read(), re.M)[-1]


def upload(args, session):
    appdir, work = install(args, session, []), session.workdir
    # What is dropped: two files, one with "é" and a space in its name, and a folder with a subfolder.
    local, site = work + "/local", work + "/site"
    os.makedirs(local + "/folder/sub")
    os.makedirs(site + "/up")
    contents = {"été 1.txt": os.urandom(70000), "plain.bin": os.urandom(300000), "folder/a": b"a\n",
                "folder/sub/b c": os.urandom(5000), "page.txt": b"not for the page\n"}
    for name, data in contents.items():
        open(os.path.join(local, name), "wb").write(data)
    port, _ = session.site("ftp", "me", "pa ss", site, "100000")
    address = f"ftp://me:pa%20ss@127.0.0.1:{port}/up/"

    session.desktop()  # its notifications and taskbar, and GVfs
    # The upload pane lists no files without the desktop's shared data (the file types).
    session.env.update(GSK_RENDERER="cairo", XDG_DATA_DIRS="/usr/share")
    sources = [[local + "/été 1.txt", local + "/plain.bin"], [local + "/folder"], [local + "/page.txt"]]
    session.processes.append(subprocess.Popen(["/usr/bin/python3", "-c", GTK, json.dumps(sources)], env=session.env,
                                              stdout=open(work + "/gtk.log", "w"), start_new_session=True))
    gtk = session.window("Drag and drop")
    session.run("xdotool", "windowmove", "--sync", str(gtk), "100", "400")
    # Started where its upload pane opens on the folder that holds one file.
    _, bar = session.startbar("env", "-C", local + "/folder/sub", appdir + "/quaylink", QTWEBENGINE_DISABLE_SANDBOX="1")
    x, y = session.origin(bar)
    at = lambda place: (x + place[0], y + place[1])
    # The address typed into the box, clicked into. (A drop the bar refuses is the unit test's: the
    # same files and their paths as text, sent to the control under the point.)
    session.run("xdotool", "mousemove", *map(str, at(ADDRESSBOX)), "click", "1")
    waitfor("the bar to take the keys", lambda: session.run("xdotool", "getactivewindow") == str(bar))
    session.type(address)

    # Taken: a file onto the page "Go" shows (its window of its own inside the bar), the files onto
    # "Upload Files", then, queued behind them, the folder onto the address box.
    registerhandler(session)  # which "Go" hands the address to, rather than a file manager
    session.keys("Tab", "Return")
    waitfor("the page's window", lambda: "1 child" in session.run("xwininfo", "-children", "-id", str(bar)))
    assert drag(session, 2, at(PANE)) == "copy", "the bar did not take the file dropped on the page"
    assert drag(session, 0, at(UPLOADBUTTON)) == "copy", "the bar did not take the files"
    assert drag(session, 1, at(ADDRESSBOX)) == "copy", "the bar did not take the folder"
    said = lambda: [summary for _, _, _, summary, *_ in session.heard("Notify")]
    waitfor("the drops' ends", lambda: len(said()) == 3)
    assert said() == [f"{n} uploaded to ftp://127.0.0.1:{port}/up/" for n in ("1 file", "2 files", "2 files")], said()
    for name, data in contents.items():  # arrived whole, and the local copy unchanged
        assert open(f"{site}/up/{name}", "rb").read() == data == open(f"{local}/{name}", "rb").read(), name

    signals = session.heard("Update")  # up to full, then cleared
    assert ["application://quaylink.desktop", {"progress-visible": True, "progress": 1.0}] in signals \
        and signals[-1][1] == {"progress-visible": False}, signals

    # The other way: a file of the upload pane dragged onto the window's drop target, which reads it while
    # the drag lingers over it, and dropped.
    session.run("xdotool", "mousemove", *map(str, at(UPLOADBUTTON)), "click", "1")
    session.drag([a + b for a, b in zip(session.origin(session.window("Open")), FILEROW)],
                 [a + b for a, b in zip(session.origin(gtk), (150, 280))])
    said = lambda line: line in open(work + "/gtk.log").read().splitlines()
    uri = "file://" + urllib.parse.quote(local + "/folder/sub/b c")
    waitfor("the target to read the file while the drag lingers over it", lambda: session.run(
        "xdotool", "mousemove_relative", "--", "3", "0", "sleep", "0.05", "mousemove_relative", "--", "-3", "0")
        or said("value " + uri), 4)
    session.run("xdotool", "mouseup", "1")
    waitfor("the target to take the drop of the file", lambda: said("drop " + uri), 4)


if __name__ == "__main__":
    sys.exit(main(globals()))
