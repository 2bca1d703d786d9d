#!/usr/bin/python3
"""Checks km-config from outside its process, on the accessibility bus, as a screen reader
sees it: it starts the program twice, goes through the wizard (serial, then network) by the
controls' accessible names and actions, and checks names and label relations of every control of the method
dialog, the three pages and the four module dialogs, the current page, that Tab leaves the
layout grid, that the hidden grid does not claim to be showing, that the fields' texts come in
one attribute run, and that a change of the connection is announced.

    check_bus.py KM_CONFIG      (inside scripts/ns-run, under X, on a private session bus)
"""
import os
import subprocess
import sys
import time

import pyatspi
from gi.repository import GLib

# The page buttons are push buttons, checked while their page is shown.
PAGE_BUTTON = pyatspi.ROLE_PUSH_BUTTON

CONTROL_ROLES = {
    pyatspi.ROLE_PUSH_BUTTON, PAGE_BUTTON, pyatspi.ROLE_RADIO_BUTTON,
    pyatspi.ROLE_CHECK_BOX, pyatspi.ROLE_COMBO_BOX, pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY,
    pyatspi.ROLE_PASSWORD_TEXT, pyatspi.ROLE_TABLE, pyatspi.ROLE_SPIN_BUTTON,
}

failures = []
events = []  # (kind, role, name)


def fail(message):
    failures.append(message)
    print("FAIL: " + message, flush=True)


def note(message):
    print(message, flush=True)


def on_event(event):
    try:
        source = event.source
        events.append((event.type, source.getRole(), source.name, event.detail1))
    except Exception:  # the object may be gone already
        pass


# How many objects went away under walks of the tree so far: a dialog that closes, a widget
# rebuilt. The walk skips them, and the query walks again.
vanished = [0]


def is_gone(error):
    """True when the bus says that the object asked about no longer exists."""
    text = str(error)
    return isinstance(error, GLib.Error) and (
        "No such object" in text or "UnknownObject" in text or "defunct" in text)


def query(walk, tries=5):
    """Runs walk() (which walks the tree and returns what it found) again when an object went
    away under it: with an error, or with nothing found while something vanished."""
    for attempt in range(tries):
        before = vanished[0]
        last = attempt == tries - 1
        try:
            result = walk()
        except GLib.Error as error:
            if not is_gone(error) or last:
                raise
            note("an object went away under the walk (%s); walking again" % error)
            time.sleep(0.1)
            continue
        if result or vanished[0] == before or last:
            return result
        time.sleep(0.1)
    return None


def states(obj):
    obj.clearCache()
    return obj.getState()


def showing(obj):
    return states(obj).contains(pyatspi.STATE_SHOWING)


def children(obj, only_showing=True):
    """The children that are there, with their roles; one that goes away is skipped."""
    try:
        count = obj.childCount
    except GLib.Error as error:
        if not is_gone(error):
            raise
        vanished[0] += 1
        return
    for i in range(count):
        try:
            child = obj.getChildAtIndex(i)
            if child is None:
                continue
            if only_showing and not showing(child):
                continue
            role = child.getRole()
        except GLib.Error as error:
            if not is_gone(error):
                raise
            vanished[0] += 1
            continue
        yield child, role


def descendants(obj, only_showing=True):
    for child, role in children(obj, only_showing):
        yield child
        # A table's cells and a combo box's list speak through their own texts.
        if role not in (pyatspi.ROLE_TABLE, pyatspi.ROLE_COMBO_BOX):
            yield from descendants(child, only_showing)


def all_of(root, roles, only_showing=True):
    """Every object under root with one of the roles, from one walk that saw no object go."""
    return query(lambda: [o for o in descendants(root, only_showing) if o.getRole() in roles]) \
        or []


def labelled_by(obj):
    names = []
    for relation in obj.getRelationSet():
        if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY:
            for i in range(relation.getNTargets()):
                names.append(relation.getTarget(i).name)
    return names


def check_names(window, where):
    """Every control that shows has a name; a combo box, which the bridge names by its value,
    has a label relation."""
    def walk():
        found = []
        for obj in descendants(window):
            role = obj.getRole()
            if role not in CONTROL_ROLES:
                continue
            labels = [n for n in labelled_by(obj) if n.strip()]
            if role == pyatspi.ROLE_COMBO_BOX:
                if not labels:
                    found.append("%s: the list showing %r has no label relation"
                                 % (where, obj.name))
            elif not obj.name.strip() and not labels:
                found.append("%s: a %s without a name" % (where, obj.getRoleName()))
            found.append(None)
        return found

    found = query(walk) or []
    for problem in found:
        if problem is not None:
            fail(problem)
    count = found.count(None)
    note("%s: %d controls" % (where, count))
    return count


def find(root, role, name=None, only_showing=True):
    def walk():
        for obj in descendants(root, only_showing):
            if obj.getRole() == role and (name is None or obj.name == name):
                return obj
        return None
    return query(walk)


def press(obj):
    action = obj.queryAction()
    names = [action.getName(i) for i in range(action.nActions)]
    action.doAction(names.index("Press") if "Press" in names else 0)


def application(name):
    desktop = pyatspi.Registry.getDesktop(0)
    return query(lambda: next(
        (app for app, _ in children(desktop, only_showing=False) if app.name == name), None))


def window_named(app, title):
    return query(lambda: next((w for w, _ in children(app) if w.name == title), None))


def window_holding(app, role, name=None, title=None):
    """The showing window (with that title, when given) that holds a control of that role and
    name."""
    def walk():
        for w, _ in children(app):
            if (title is None or w.name == title) and find(w, role, name):
                return w
        return None
    return query(walk)


def wait_window(app, role, name, tries=100):
    """The showing window that holds a control of that role and name (all the dialogs share
    one title); None when none appears."""
    for _ in range(tries):
        w = window_holding(app, role, name)
        if w is not None:
            return w
        yield 100
    fail("no window with the %s %r appeared" % (pyatspi.Atspi.Role.get_name(role), name))
    return None


def wait_enabled(window, role, name, tries=150):
    """The control once it is enabled: the module dialogs keep their buttons disabled while an
    operation (a search, a login, a read) is under way."""
    for _ in range(tries):
        obj = find(window, role, name)
        if obj is not None and states(obj).contains(pyatspi.STATE_ENABLED):
            return obj
        yield 100
    fail("the %s %r never became enabled" % (pyatspi.Atspi.Role.get_name(role), name))
    return None


def type_into(entry, text):
    entry.queryEditableText().setTextContents(text)


def find_app():
    for _ in range(100):
        app = application("km-config")
        if app is not None and query(lambda: app.childCount):
            return app
        yield 100
    fail("the program never appeared on the accessibility bus")
    return None


def check_notice_follows_burst(notice, when):
    """The notice comes after the burst of events that the change brought, its focus and
    window changes included: a screen reader that falls behind prunes its queue at such an
    event, and drops the notices queued before it."""
    shown = [i for i, (kind, role, name, detail) in enumerate(events)
             if kind == "object:state-changed:showing" and detail == 1 and
             role == pyatspi.ROLE_NOTIFICATION and name == notice]
    if not shown:
        fail("%s: %r was not announced" % (when, notice))
        return
    later = [(kind, name) for kind, role, name, detail in events[shown[-1] + 1:]
             if kind.startswith("focus:") or kind.startswith("window:activate") or
             (kind.startswith("object:state-changed:focused") and detail == 1)]
    if later:
        fail("%s: %r came before %s" % (when, notice, later))
    else:
        note("%s: %r after the burst" % (when, notice))


def network_scenario():
    """The module dialogs of the network method, against the simulated module."""
    app = yield from find_app()
    if app is None:
        return
    method = yield from wait_window(app, pyatspi.ROLE_RADIO_BUTTON, "TCP/IP (Network)")
    press(find(method, pyatspi.ROLE_RADIO_BUTTON, "TCP/IP (Network)"))
    yield 200
    press(find(method, pyatspi.ROLE_PUSH_BUTTON, "Continue"))
    hardware = yield from wait_window(app, pyatspi.ROLE_COMBO_BOX, None, tries=150)
    if hardware is None:
        return
    if (yield from wait_enabled(hardware, pyatspi.ROLE_PUSH_BUTTON, "Continue")) is None:
        return
    yield 300
    check_names(hardware, "module selection dialog")
    modules = find(hardware, pyatspi.ROLE_COMBO_BOX)
    if "Discovery of Hardware (Select One)" not in labelled_by(modules):
        fail("the module list is not labelled by its heading: %r" % labelled_by(modules))
    press(find(hardware, pyatspi.ROLE_PUSH_BUTTON, "Continue"))
    login = yield from wait_window(app, pyatspi.ROLE_PASSWORD_TEXT, None)
    if login is None:
        return
    yield 300
    check_names(login, "login dialog")
    entries = all_of(login, (pyatspi.ROLE_TEXT, pyatspi.ROLE_PASSWORD_TEXT))
    for entry in entries:
        if not labelled_by(entry):
            fail("login dialog: the %s %r has no label relation" % (entry.getRoleName(), entry.name))
    type_into(next(o for o in entries if o.getRole() == pyatspi.ROLE_TEXT), "admin")
    type_into(find(login, pyatspi.ROLE_PASSWORD_TEXT), "admin")
    press(find(login, pyatspi.ROLE_PUSH_BUTTON, "Continue"))
    ip = yield from wait_window(app, pyatspi.ROLE_PUSH_BUTTON, "Apply IP", tries=150)
    if ip is None:
        return
    if (yield from wait_enabled(ip, pyatspi.ROLE_PUSH_BUTTON, "Connect")) is None:
        return
    yield 300
    check_names(ip, "IP settings dialog")
    for entry in all_of(ip, (pyatspi.ROLE_TEXT,)):
        if not labelled_by(entry):
            fail("IP settings dialog: the field %r has no label relation" % entry.name)
        # Screen readers join the attribute runs into the text they speak: one run, all of it.
        text = entry.queryText()
        count = text.characterCount
        runs = {tuple(text.getAttributeRun(k)[1:]) for k in range(count)}
        if count and runs != {(0, count)}:
            fail("IP settings dialog: the field %r has the attribute runs %s"
                 % (entry.name, sorted(runs)))
    del events[:]
    press(find(ip, pyatspi.ROLE_PUSH_BUTTON, "Connect"))
    main = yield from wait_window(app, pyatspi.ROLE_PUSH_BUTTON, "Admin Settings", tries=150)
    if main is None:
        return
    yield 5000
    check_notice_follows_burst("Connected", "the first network start")
    press(find(main, pyatspi.ROLE_PUSH_BUTTON, "Admin Settings"))
    admin = yield from wait_window(app, pyatspi.ROLE_PUSH_BUTTON, "Apply", tries=150)
    if admin is None:
        return
    yield 300
    check_names(admin, "admin settings dialog")
    for entry in all_of(admin, (pyatspi.ROLE_TEXT, pyatspi.ROLE_PASSWORD_TEXT)):
        if not labelled_by(entry):
            fail("admin settings dialog: the field %r has no label relation" % entry.name)


def scenario():
    """Steps as a generator: each yield is a wait in ms for the main loop (events arrive
    meanwhile)."""
    title = "Quorin® Pylora Utility"
    app = yield from find_app()
    if app is None:
        return

    method = None
    for _ in range(50):
        method = window_named(app, title)
        if method is not None and find(method, pyatspi.ROLE_RADIO_BUTTON, "RS232 (Serial)"):
            break
        yield 100
    check_names(method, "connection method dialog")
    press(find(method, pyatspi.ROLE_RADIO_BUTTON, "RS232 (Serial)"))
    yield 200
    press(find(method, pyatspi.ROLE_PUSH_BUTTON, "Continue"))

    main = None
    for _ in range(100):
        main = window_holding(app, PAGE_BUTTON, "Configuration", title) or main
        if main is not None:
            off = find(main, pyatspi.ROLE_PUSH_BUTTON, "Off")
            if off is not None and states(off).contains(pyatspi.STATE_ENABLED):
                break
        yield 100
    if main is None:
        for w, _ in children(app, only_showing=False):
            note("window %r showing=%s" % (w.name, showing(w)))
            for o in all_of(w, CONTROL_ROLES):
                note("  %s %r" % (o.getRoleName(), o.name))
        fail("the main window did not appear")
        return
    yield 1500  # the full update after the device's replies

    pages = ["Configuration", "Mouse Speed Settings", "Layout"]
    for page, button_name in enumerate(pages):
        press(find(main, PAGE_BUTTON, button_name))
        yield 300
        check_names(main, "%s page" % button_name.lower())
        checked = [n for n in pages
                   if states(find(main, PAGE_BUTTON, n)).contains(
                       pyatspi.STATE_CHECKED)]
        if checked != [button_name]:
            fail("on the %s page the checked page buttons are %s" % (button_name, checked))
        table = find(main, pyatspi.ROLE_TABLE, "Layout grid", only_showing=False)
        cells = query(lambda: [(c, showing(c)) for c, role in children(table, only_showing=False)
                               if role == pyatspi.ROLE_TABLE_CELL]) or []
        shown = sum(1 for _, cell_showing in cells if cell_showing)
        if shown != (len(cells) if page == 2 else 0):
            fail("on the %s page %d of the grid's %d cells claim to be showing"
                 % (button_name, shown, len(cells)))
        if page == 1:
            lists = all_of(main, (pyatspi.ROLE_COMBO_BOX,))
            tied = sum((labelled_by(o) for o in lists), [])
            if not {"Resolution of channel %d" % n for n in range(1, 5)} <= set(tied):
                fail("the resolution lists are labelled by %s" % tied)

    # Focus order: a click into an empty cell of the grid (through the X server) gives it the
    # focus; Tab from there, a real key press, goes on to Submit.
    table = find(main, pyatspi.ROLE_TABLE, "Layout grid")
    cell = table.queryTable().getAccessibleAt(3, 3)
    x, y, w, h = cell.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    del events[:]
    pyatspi.Registry.generateMouseEvent(x + w // 2, y + h // 2, "b1c")
    yield 500
    del events[:]
    pyatspi.Registry.generateKeyboardEvent(0xff09, None, pyatspi.KEY_SYM)  # Tab
    yield 400
    focused = [name for kind, role, name, detail in events
               if kind.startswith("object:state-changed:focused") and detail == 1]
    note("Tab from the grid: the focus went to %s" % focused)
    if focused[-1:] != ["Submit"]:
        fail("Tab from the grid focused %s, not Submit" % focused)

    # A change of the connection is announced as a notification that appears.
    press(find(main, PAGE_BUTTON, "Configuration"))
    yield 300
    del events[:]
    press(find(main, pyatspi.ROLE_PUSH_BUTTON, "Off"))
    yield 1500  # a notice of the connection waits for the burst of changes to pass
    press(find(main, pyatspi.ROLE_PUSH_BUTTON, "On"))
    yield 2500
    heard = [name for kind, role, name, detail in events
             if kind == "object:state-changed:showing" and detail == 1 and
             role == pyatspi.ROLE_NOTIFICATION]
    if heard[:2] != ["Not connected", "Connected"]:
        fail("the connection changes were announced as %s" % heard)
    else:
        note("announced: %s" % heard[:2])


def run(program, scenario_steps):
    """Starts the program and runs the steps next to it; False on a failure."""
    before = len(failures)
    proc = subprocess.Popen([program], env=dict(os.environ))
    loop = GLib.MainLoop()
    steps = scenario_steps()

    def next_step():
        try:
            wait = next(steps)
        except StopIteration:
            loop.quit()
            return False
        except Exception as error:  # a missing object ends the run as a failure
            fail("%s: %s" % (type(error).__name__, error))
            loop.quit()
            return False
        GLib.timeout_add(wait, next_step)
        return False

    GLib.timeout_add(200, next_step)
    timeout = GLib.timeout_add(90000, lambda: (fail("timed out"), loop.quit()))
    loop.run()
    GLib.source_remove(timeout)
    proc.terminate()
    try:
        proc.wait(10)
    except subprocess.TimeoutExpired:
        proc.kill()
    return len(failures) == before


def main():
    program = sys.argv[1]
    for kind in ("object:state-changed:showing", "object:state-changed:focused",
                 "object:state-changed:checked", "focus:", "window:activate"):
        pyatspi.Registry.registerEventListener(on_event, kind)
    note("serial method: the three pages")
    run(program, scenario)
    note("network method: the module dialogs")
    run(program, network_scenario)
    print("%d failures" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
