#!/usr/bin/python3
"""Checks km-config from outside its process, on the accessibility bus, as a screen reader
sees it: it starts the program twice, goes through the wizard (serial, then network) by the
controls' accessible names and actions, and checks names and label relations of every control of the method
dialog, the three pages and the four module dialogs, the current page, that Tab leaves the
layout grid, that the hidden grid does not claim to be showing, and that a change of the connection is announced.

    check_bus.py KM_CONFIG      (inside scripts/ns-run, under X, on a private session bus)
"""
import os
import subprocess
import sys
import time

import pyatspi
from gi.repository import GLib

# The bridge gives a checkable push button the check box role.
PAGE_BUTTON = pyatspi.ROLE_CHECK_BOX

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


def states(obj):
    obj.clearCache()
    return obj.getState()


def showing(obj):
    return states(obj).contains(pyatspi.STATE_SHOWING)


def descendants(obj, only_showing=True):
    for i in range(obj.childCount):
        child = obj.getChildAtIndex(i)
        if child is None:
            continue
        if only_showing and not showing(child):
            continue
        yield child
        # A table's cells and a combo box's list speak through their own texts.
        if child.getRole() not in (pyatspi.ROLE_TABLE, pyatspi.ROLE_COMBO_BOX):
            yield from descendants(child, only_showing)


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
    count = 0
    for obj in descendants(window):
        role = obj.getRole()
        if role not in CONTROL_ROLES:
            continue
        count += 1
        labels = [n for n in labelled_by(obj) if n.strip()]
        if role == pyatspi.ROLE_COMBO_BOX:
            if not labels:
                fail("%s: the list showing %r has no label relation" % (where, obj.name))
        elif not obj.name.strip() and not labels:
            fail("%s: a %s without a name" % (where, obj.getRoleName()))
    note("%s: %d controls" % (where, count))
    return count


def find(root, role, name=None, only_showing=True):
    for obj in descendants(root, only_showing):
        if obj.getRole() == role and (name is None or obj.name == name):
            return obj
    return None


def press(obj):
    action = obj.queryAction()
    names = [action.getName(i) for i in range(action.nActions)]
    action.doAction(names.index("Press") if "Press" in names else 0)


def application(name):
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is not None and app.name == name:
            return app
    return None


def window_named(app, title):
    for i in range(app.childCount):
        w = app.getChildAtIndex(i)
        if w is not None and w.name == title and showing(w):
            return w
    return None


def wait_window(app, role, name, tries=100):
    """The showing window that holds a control of that role and name (all the dialogs share
    one title); None when none appears."""
    for _ in range(tries):
        for i in range(app.childCount):
            w = app.getChildAtIndex(i)
            if w is not None and showing(w) and find(w, role, name):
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
        if app is not None and app.childCount:
            return app
        yield 100
    fail("the program never appeared on the accessibility bus")
    return None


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
    entries = [o for o in descendants(login)
               if o.getRole() in (pyatspi.ROLE_TEXT, pyatspi.ROLE_PASSWORD_TEXT)]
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
    for entry in (o for o in descendants(ip) if o.getRole() == pyatspi.ROLE_TEXT):
        if not labelled_by(entry):
            fail("IP settings dialog: the field %r has no label relation" % entry.name)
    press(find(ip, pyatspi.ROLE_PUSH_BUTTON, "Connect"))
    main = yield from wait_window(app, pyatspi.ROLE_PUSH_BUTTON, "Admin Settings", tries=150)
    if main is None:
        return
    yield 1500
    press(find(main, pyatspi.ROLE_PUSH_BUTTON, "Admin Settings"))
    admin = yield from wait_window(app, pyatspi.ROLE_PUSH_BUTTON, "Apply", tries=150)
    if admin is None:
        return
    yield 300
    check_names(admin, "admin settings dialog")
    for entry in (o for o in descendants(admin)
                  if o.getRole() in (pyatspi.ROLE_TEXT, pyatspi.ROLE_PASSWORD_TEXT)):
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
        for i in range(app.childCount):
            w = app.getChildAtIndex(i)
            if w is not None and w.name == title and showing(w) and \
                    find(w, PAGE_BUTTON, "Configuration"):
                main = w
        if main is not None:
            off = find(main, pyatspi.ROLE_PUSH_BUTTON, "Off")
            if off is not None and states(off).contains(pyatspi.STATE_ENABLED):
                break
        yield 100
    if main is None:
        for i in range(app.childCount):
            w = app.getChildAtIndex(i)
            note("window %r showing=%s" % (w.name, showing(w)))
            for o in descendants(w):
                if o.getRole() in CONTROL_ROLES:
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
        cells = [table.getChildAtIndex(i) for i in range(table.childCount)]
        cells = [c for c in cells if c is not None and c.getRole() == pyatspi.ROLE_TABLE_CELL]
        shown = sum(1 for c in cells if showing(c))
        if shown != (len(cells) if page == 2 else 0):
            fail("on the %s page %d of the grid's %d cells claim to be showing"
                 % (button_name, shown, len(cells)))
        if page == 1:
            lists = [o for o in descendants(main) if o.getRole() == pyatspi.ROLE_COMBO_BOX]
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
    yield 500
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
                 "object:state-changed:checked", "focus:"):
        pyatspi.Registry.registerEventListener(on_event, kind)
    note("serial method: the three pages")
    run(program, scenario)
    note("network method: the module dialogs")
    run(program, network_scenario)
    print("%d failures" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
