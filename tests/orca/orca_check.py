#!/usr/bin/python3
"""Checks what Orca says about km-config: Orca and the program run in the same session, the
keys are real X key presses, and what Orca says is read from its debug log.

Serial method (KM_ORCA_RUNS=serial): the page buttons, the lists (label and value on focus,
the value after a change), the hotkey and the saved custom settings with their captions, the
buzzer's buttons, a soft reset, Refresh, the event terminal (read line by line), the
connection state after Off and On, the custom setting's fields with their whole values and its
submit, a move in the layout grid, and the connection after Connection Settings.
Network method (KM_ORCA_RUNS=network): the module search and a step in its list, a refused
login, the password field (no character of it in Orca's speech or in the field's bus events
or texts), the IP settings' fields with their whole values, the connection after the first
start and after Connection Settings, the module's address and name, the wait of an admin
change, a DHCP module's address, and the wait after On that ends in the warning.
Each notice is said alone, not after its dialog's description; the connections are heard
also when Orca falls behind in the burst that they bring.

    orca_check.py KM_CONFIG   (from run_orca_check.sh: inside scripts/ns-run, under X, on a
                               private session bus, in a PID namespace of its own)
"""
import json
import os
import pty
import re
import shutil
import signal
import subprocess
import sys
import threading
import time
import tty

WORK = os.environ["KM_ORCA_WORK"]
SPEECH_LOG = os.path.join(WORK, "orca.log")
SIM_CONTROL = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts",
                           "sim-control")
# Of characters that nothing else said meanwhile contains.
PASSWORD = os.environ.get("KM_ORCA_PASSWORD", "Zq7Xj")

failures = []
orca_process = []  # the running orca


def fail(message):
    failures.append(message)
    print("FAIL: " + message, flush=True)


def note(message):
    print(message, flush=True)


class Speech:
    """What Orca has said, from its debug log, line by line since the last mark."""

    pattern = re.compile(r"SPEECH OUTPUT: '(.*)' ?\{")

    def __init__(self):
        self.lines = []
        self.offset = 0
        self.start = 0

    def read(self):
        try:
            with open(SPEECH_LOG, encoding="utf-8", errors="replace") as log:
                log.seek(self.offset)
                text = log.read()
        except FileNotFoundError:
            return
        # Only whole lines: the last may still be being written.
        end = text.rfind("\n") + 1
        self.offset += len(text[:end].encode("utf-8"))
        for line in text[:end].splitlines():
            match = self.pattern.search(line)
            if match:
                said = match.group(1)
                self.lines.append(said)
                note("  orca: %s" % said)

    def mark(self):
        self.read()
        self.start = len(self.lines)

    def since_mark(self):
        self.read()
        return " | ".join(self.lines[self.start:])

    def wait_for(self, regex, timeout=6.0):
        """True once something said since the mark matches regex."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if re.search(regex, self.since_mark()):
                return True
            time.sleep(0.1)
        return False

    def settle(self, quiet=1.5, timeout=20.0):
        """Waits until Orca's log has not grown for quiet seconds: keys pressed while Orca is
        busy reach the program only once Orca answers for them."""
        deadline = time.monotonic() + timeout
        size, since = -1, time.monotonic()
        while time.monotonic() < deadline:
            now = os.path.getsize(SPEECH_LOG) if os.path.exists(SPEECH_LOG) else 0
            if now != size:
                size, since = now, time.monotonic()
            elif time.monotonic() - since >= quiet:
                return
            time.sleep(0.1)

    def everything(self):
        self.read()
        return self.lines


speech = Speech()


def key(*names, pause=0.6):
    for name in names:
        subprocess.run(["xdotool", "key", name], check=True)
        time.sleep(pause)


def type_text(text):
    subprocess.run(["xdotool", "type", "--delay", "120", text], check=True)
    time.sleep(0.5)


def expect(what, regex, timeout=12.0):
    """Checks that Orca said something matching regex since the last mark."""
    if speech.wait_for(regex, timeout):
        note("ok: %s" % what)
        return True
    fail("%s: Orca said %r, expected /%s/" % (what, speech.since_mark(), regex))
    return False


def press_to_open(what, regex):
    """Presses space on the focused button and waits until Orca speaks the dialog it opens."""
    speech.mark()
    key("space")
    if speech.wait_for(regex, 15):
        return True
    fail("%s was not spoken: %r" % (what, speech.since_mark()))
    return False


def tab_to(regex, keys=("Tab",), tries=40):
    """Presses the keys until Orca speaks something matching regex; the speech of that stop."""
    for _ in range(tries):
        speech.mark()
        key(*keys, pause=0.1)
        if speech.wait_for(regex, 1.5):
            speech.settle(quiet=0.8)
            return speech.since_mark()
    fail("Tab never reached /%s/" % regex)
    return None


def start_orca():
    prefs = os.path.join(WORK, "orca")
    os.makedirs(prefs, exist_ok=True)
    # A fresh profile: no synthesizer (what Orca says goes to its debug log all the same).
    with open(os.path.join(prefs, "user-settings.conf"), "w") as conf:
        json.dump({"general": {"speechServerFactory": "", "enableTutorialMessages": False},
                   "keybindings": {}, "pronunciations": {},
                   "profiles": {"default": {"profile": ["Default", "default"]}}}, conf)
    # Orca writes its debug file through a buffer, unless the file is a terminal: there it
    # writes each line as it goes. A pseudo-terminal it is, copied into the log.
    master, slave = pty.openpty()
    tty.setraw(slave)
    orca = subprocess.Popen(["orca", "-u", prefs, "--debug-file", os.ttyname(slave)],
                            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)

    def copy():
        with open(SPEECH_LOG, "ab") as log:
            while True:
                try:
                    chunk = os.read(master, 65536)
                except OSError:
                    return
                if not chunk:
                    return
                log.write(chunk)
                log.flush()

    threading.Thread(target=copy, daemon=True).start()
    orca_process[:] = [orca]
    if not speech.wait_for("Screen reader on", 30):
        fail("Orca did not start")
    speech.settle(quiet=2)
    return orca


def orca_falls_behind(seconds=2.5):
    """Orca stops taking events for a while, as on a slow machine in a burst of them: what the
    program sends meanwhile waits in Orca's queue, which Orca then prunes as a flood."""
    orca = orca_process[0]

    def hold():
        os.kill(orca.pid, signal.SIGSTOP)
        try:
            time.sleep(seconds)
        finally:
            os.kill(orca.pid, signal.SIGCONT)

    thread = threading.Thread(target=hold)
    thread.start()
    return thread


def sim(request):
    subprocess.run([SIM_CONTROL, request], check=True, stdout=subprocess.DEVNULL)


# Two sets of device settings: the device is changed between connections (by its own keys, or
# another program), so that the update after each fills the pages anew, as the first one on a
# device that is not at its defaults does.
DEVICE_SETTINGS = (
    ("km 2", "usb 3", "mouse_mode relative", "rolling on", "port_limit 3",
     "layout FF01B01FF02B02FF03B05FF04B06", "resolution 1 3", "resolution 2 C2",
     "resolution 3 5", "resolution 4 C4", "slot 1 120 130 QUICK", "slot 2 90 95 CALM"),
    ("km 1", "usb 1", "mouse_mode absolute", "rolling off", "port_limit 4",
     "layout FF01B01FF02B02FF03B03FF04B04", "resolution 1 1", "resolution 2 1",
     "resolution 3 1", "resolution 4 1", "slot 1 50 50 SLOW", "slot 2 100 100 MEDIUM"),
)
device_settings_used = [0]


def change_device_settings():
    device_settings_used[0] += 1
    for setting in DEVICE_SETTINGS[device_settings_used[0] % 2]:
        sim("set " + setting)


def connect_behind():
    """Presses the key that connects, with the device's settings changed and Orca falling
    behind: the burst of the pages' updates waits in Orca's queue."""
    change_device_settings()
    speech.mark()
    key("space", pause=0.05)
    orca_falls_behind()


def start_program(program):
    output = open(os.path.join(WORK, "program.log"), "a")
    return subprocess.Popen([program], stdin=subprocess.DEVNULL, stdout=output, stderr=output)


def stop(proc):
    proc.terminate()
    try:
        proc.wait(10)
    except subprocess.TimeoutExpired:
        proc.kill()


def choose_method(label, then_behind=False):
    """The method dialog: Orca speaks it as it opens, with the focused (checked) method; the
    arrow keys pick the other one."""
    if not speech.wait_for("Select Connection Method", 30):
        fail("the method dialog was not spoken: %r" % speech.since_mark())
        return False
    speech.wait_for(r"radio button", 5)
    speech.settle()
    # The two methods side by side, the network one first.
    focused = speech.since_mark()
    if not re.search(re.escape(label) + r"\.?[ |]*selected radio button", focused):
        speech.mark()
        key("Right" if label == "RS232 (Serial)" else "Left", pause=0.1)
        if not speech.wait_for(re.escape(label), 20):
            fail("the arrows did not reach %s: %r" % (label, speech.since_mark()))
            return False
        speech.settle()
    speech.mark()
    key("Tab")
    expect("Continue after the method", "Continue push button")
    if then_behind:
        connect_behind()
    else:
        speech.mark()
        key("space")
    return True


def serial_run(program):
    speech.mark()
    proc = start_program(program)
    try:
        if not choose_method("RS232 (Serial)"):
            return
        if not speech.wait_for(r"Pylora Utility frame", 30):
            fail("the main window was not spoken: %r" % speech.since_mark())
            return
        time.sleep(2.5)  # the device's replies and the full update
        speech.settle()

        # The page buttons are push buttons; the current page's says so.
        said = tab_to(r"Configuration (push button|check box|toggle button)")
        if said is not None and not re.search(r"Configuration push button.*Current page", said):
            fail("the current page's button: Orca said %r" % said)
        said = tab_to(r"Mouse Speed Settings (push button|check box|toggle button)")
        if said is not None and (not re.search(r"push button", said) or "Current page" in said):
            fail("another page's button: Orca said %r" % said)

        # A list: its label and value on focus, the new value after a change.
        said = tab_to(r"KM Control")
        if said is not None and not re.search(r"KM Control:? combo box[.,| ]*[1-4]", said):
            fail("KM Control on focus: Orca said %r, no value" % said)
        elif said is not None:
            note("ok: KM Control on focus")
        speech.mark()
        key("Down")
        expect("KM Control after Down", r"\b[1-4]\b")
        speech.mark()
        key("Up")
        expect("KM Control after Up", r"\b[1-4]\b")

        # The hotkey after its caption.
        said = tab_to(r"Scroll Lock")
        if said is not None and not re.search(r"Current Hotkey Trigger:? Scroll Lock", said):
            fail("the hotkey: Orca said %r" % said)

        # The buzzer: the reachable button says the state; a press moves the focus to the other
        # one, which says the new state.
        said = tab_to(r"Beep (On|Off) push button")
        if said is not None and not re.search(r"Beep Off push button.*buzzer is on", said):
            fail("the buzzer's button: Orca said %r" % said)
        for button, state in (("Beep On", "off"), ("Beep Off", "on")):
            speech.mark()
            key("space")
            expect("the buzzer after the press", r"%s push button.*buzzer is %s" % (button, state))
            if "Terminal" in speech.since_mark():
                fail("the focus left the buzzer's buttons: %r" % speech.since_mark())
        tab_to(r"Soft Reset push button", keys=("shift+Tab",))
        speech.mark()
        key("space")
        expect("a soft reset", r"Soft reset sent")

        # The event terminal: read with the caret, line by line.
        said = tab_to(r"Terminal")
        speech.mark()
        key("ctrl+Home")
        expect("Terminal at Ctrl+Home", r"\S")
        first = speech.since_mark()
        speech.mark()
        key("Down")
        expect("Terminal after Down", r"\S")
        if speech.since_mark() == first:
            fail("Down in the terminal repeated the first line: %r" % first)

        # Refresh keeps the focus, and says when the device has been read.
        tab_to(r"Refresh push button")
        speech.mark()
        key("space")
        expect("the refresh", r"Settings read")
        time.sleep(2)
        if re.search(r"push button|check box|combo box", speech.since_mark()):
            fail("the focus moved on Refresh: Orca said %r" % speech.since_mark())

        # Off then On: the state change is heard each time.
        tab_to(r"(?<!Beep )Off push button")
        speech.mark()
        key("space")
        expect("the connection after Off", r"Not connected", 8)
        speech.mark()
        key("space")  # the focus went to On
        expect("the connection after On", r"(?<!Not )Connected", 10)

        # The resolution lists: named as the form names them, with their values.
        said = tab_to(r"Mouse Speed Settings")
        key("space")
        # A custom setting's fields with their whole values, and its submit.
        check_field("NAME", "SLOW")
        check_field("X", "050")
        check_field("Y", "050")
        tab_to(r"Submit push button")
        speech.mark()
        key("space")
        expect("the custom setting's submit", r"Custom setting C1 sent")
        expect("the custom setting read back", r"The device reports C1: X 050, Y 050, NAME SLOW")
        said = tab_to(r"Resolution of channel 1")
        if said is not None and not re.search(r"Resolution of channel 1:? combo box[.,| ]*\w", said):
            fail("resolution list on focus: Orca said %r, no value" % said)
        # The saved settings with their slots.
        tab_to(r"C1: X 050, Y 050, NAME SLOW")

        # The grid: the current cell with its position, a move with the new one.
        said = tab_to(r"Layout push button|Layout check box|Layout toggle button")
        key("space")
        said = tab_to(r"Layout grid")
        if said is not None and not re.search(r"row \d+.*column \d+", said, re.I):
            fail("entering the grid: Orca said %r, no position" % said)
        elif said is not None:
            note("ok: the grid's current cell")
        if said is not None and not re.search(r"Ctrl", said):
            fail("entering the grid: no word of Ctrl+arrow in %r" % said)
        # The first channel of the top row one step down, into the empty row below.
        key("Home")  # entering the grid put it there already
        speech.mark()
        key("ctrl+Down")
        expect("a move in the grid", r"Channel 1 moved to row 2, column 1")
        speech.mark()
        key("Right")
        expect("an empty cell", r"Row 2, column 2: empty")

        # Connection Settings again, from the page that most of an update changes: the
        # connection is heard, also when Orca falls behind in the burst of the pages' updates.
        tab_to(r"Mouse Speed Settings (push button|check box)")
        key("space")
        tab_to(r"Connection Settings push button")
        speech.mark()
        key("space")
        if not choose_method("RS232 (Serial)", then_behind=True):
            return
        expect("the connection after Connection Settings (serial)", r"(?<!Not )Connected", 20)
    finally:
        stop(proc)


def spoken_value(said, name):
    """The value Orca spoke for a text field on focus: what stands between the field's name and
    "selected" (the whole value is selected on focus)."""
    match = re.search(re.escape(name) + r":? text\.?[ |]*(.*?)[ |]*selected", said)
    return match.group(1) if match else None


def check_field(name, value, keys=("Tab",)):
    """Tab onto the field: its name and whole value are spoken, and nothing about the text that
    the previous field lost."""
    said = tab_to(re.escape(name) + r":? text", keys)
    if said is None:
        return
    heard = spoken_value(said, name)
    if heard != value:
        fail("%s on focus: Orca said %r, the value %r" % (name, said, value))
    elif "unselected" in said:
        fail("%s on focus: Orca said %r" % (name, said))
    else:
        note("ok: %s on focus: %r" % (name, heard))


def expect_alone(what, regex, context, timeout=12.0):
    """Checks that Orca said something matching regex since the mark, and nothing matching
    context before it: a notice is said alone, not after its window's description."""
    if not expect(what, regex, timeout):
        return
    said = speech.since_mark()
    before = said[:re.search(regex, said).start()]
    if re.search(context, before):
        fail("%s came after %r" % (what, before))


def log_in(password, username="admin"):
    """Types the credentials into the login dialog that has just been spoken, and presses
    Return in the password field."""
    type_text(username)
    tab_to(r"Password")
    type_text(password)
    speech.mark()
    key("Return")


def network_run(program):
    speech.mark()
    proc = start_program(program)
    try:
        if not choose_method("TCP/IP (Network)"):
            return
        expect("the module search's start", r"Searching for modules", 10)
        expect("the module search's end", r"2 modules found", 15)
        speech.settle()
        # A step in the list says the entry, not the dialog's description again.
        speech.mark()
        key("Down")
        expect_alone("the next module in the list", r"10\.99\.0\.21 +Desk-B", r"Below is a list")
        speech.settle()
        speech.mark()
        key("Up")
        expect_alone("the first module in the list", r"10\.99\.0\.20 +Desk-A", r"Below is a list")
        tab_to(r"Continue push button")
        if not press_to_open("the login dialog", r"Username: text"):
            return
        speech.settle()

        # A refused login: the box says why, and the dialog asks again; no "Done".
        log_in("nope")
        expect("the login wait", r"Logging in")
        expect("the refusal", r"Bad credentials", 15)
        speech.settle()
        speech.mark()
        key("Return")
        expect("the login dialog again", r"Password:? password text", 10)
        speech.settle()
        if re.search(r"\bDone\b|Logging in", speech.since_mark()):
            fail("after the refused login Orca said %r" % speech.since_mark())
        else:
            note("ok: no \"Done\" after the refused login")

        # The password: no character of it in the speech, the events or the field's texts.
        if not re.search(r"Password:? password text", speech.since_mark()):
            tab_to(r"Password")
        speech.mark()
        events_before = os.path.getsize(SPEECH_LOG)
        type_text(PASSWORD)
        time.sleep(1.5)
        spoken = speech.since_mark()
        leaked = sorted({c for c in PASSWORD if c in spoken})
        if leaked:
            fail("typing the password, Orca said %r (%s)" % (spoken, "".join(leaked)))
        else:
            note("ok: typing the password, Orca said %r" % spoken)
        # Orca's log holds every event it got, with its data.
        with open(SPEECH_LOG, encoding="utf-8", errors="replace") as log:
            log.seek(events_before)
            got = [line.strip() for line in log if PASSWORD[1:] in line or
                   re.search(r"OBJECT EVENT: object:text-changed", line)]
        carried = [line for line in got if PASSWORD[1:] in line]
        text_events = [line for line in got if "text-changed" in line]
        if carried or text_events:
            fail("typing the password sent %r" % (carried + text_events)[:3])
        else:
            note("ok: typing the password sent no text event")
        texts = field_texts("password text")
        exposed = [t for t in texts if any(c in t for c in PASSWORD)]
        if not texts or exposed:
            fail("the password field exposes %r" % texts)
        else:
            note("ok: the password field's texts %r" % texts)
        speech.mark()
        key("Return")
        expect("the login wait", r"Logging in")
        expect("the module's settings read", r"Reading the module's settings", 15)
        speech.mark()
        expect_alone("the end of the read", r"Static\.?[ |]*selected radio button", r"To change IP")

        # Each field's whole value on focus.
        check_field("IPv4 Address", "10.99.0.20")
        check_field("Subnet Mask", "255.255.255.0")
        check_field("Default Gateway", "10.99.0.1")

        # The connection is heard once the main window is up.
        tab_to(r"Connect push button")
        connect_behind()
        expect("the connection after the first network start", r"(?<!Not )Connected", 20)
        speech.settle()
        # The module's address and name are read with Tab.
        tab_to(r"IP: 10\.99\.0\.20")
        tab_to(r"Name: Desk-A")

        # A change in the admin settings: its wait is said alone.
        tab_to(r"Admin Settings push button")
        if not press_to_open("the admin settings dialog", r"New Device Name"):
            return
        speech.settle()
        type_text("Desk-Z")
        tab_to(r"Apply push button")
        speech.mark()
        key("space")
        expect_alone("the admin change's wait", r"Please wait for changes to be made \(\d+ s\)",
                     r"To Edit each")
        expect("the admin change's end", r"Settings were applied successfully", 30)
        speech.settle()
        speech.mark()
        key("Return")
        tab_to(r"Name: Desk-Z")

        # Connection Settings again, to the DHCP module, from the page that most of an update
        # changes: its address is heard, and the connection.
        tab_to(r"Mouse Speed Settings (push button|check box)")
        key("space")
        tab_to(r"Connection Settings push button")
        speech.mark()
        key("space")
        if not choose_method("TCP/IP (Network)"):
            return
        expect("the second search's end", r"2 modules found", 15)
        speech.settle()
        key("Down")
        tab_to(r"Continue push button")
        if not press_to_open("the second login dialog", r"Username: text"):
            return
        speech.settle()
        log_in("admin")
        expect("the DHCP module's settings read", r"Reading the module's settings", 15)
        expect("the DHCP module's mode", r"DHCP\.?[ |]*selected radio button", 15)
        speech.settle()
        said = tab_to(r"10\.99\.0\.21", keys=("shift+Tab",), tries=8)
        if said is not None:
            note("ok: the DHCP module's address: %r" % said)
        tab_to(r"Connect push button")
        connect_behind()
        expect("the connection after Connection Settings (network)", r"(?<!Not )Connected", 20)
        speech.settle()

        # ON over the network with a device that does not answer: the wait is heard, then
        # the warning, with a title, that ends the program.
        sim("fault silent")
        tab_to(r"(?<!Beep )Off push button")
        speech.mark()
        key("space")
        expect("the connection after Off", r"Not connected", 8)
        speech.mark()
        key("space")  # the focus went to On
        expect("the wait for the device", r"Waiting", 5)
        expect("the warning after the wait", r"Warning.*Check if the device is on the same network",
               15)
        speech.settle()
        key("Return")
        try:
            code = proc.wait(10)
            if code != 1:
                fail("the program ended with %s after the warning" % code)
        except subprocess.TimeoutExpired:
            fail("the program did not end after the warning")
    finally:
        stop(proc)


def field_texts(role_name):
    """Name, description and text of the program's first object of the role, asked from
    another process: an accessibility client that lives next to Orca stalls it."""
    query = subprocess.run([sys.executable, __file__, "--texts-of", role_name],
                           capture_output=True, text=True, timeout=60)
    return json.loads(query.stdout or "[]")


def print_texts_of(role_name):
    import pyatspi
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is None or app.name != "km-config":
            continue
        found = pyatspi.findDescendant(app, lambda o: o is not None and o.getRoleName() == role_name)
        if found is not None:
            texts = [found.name or "", found.description or ""]
            try:
                text = found.queryText()
                texts.append(text.getText(0, -1))
            except NotImplementedError:
                pass
            print(json.dumps(texts))
            return 0
    return 1


def main():
    program = sys.argv[1]
    wm = subprocess.Popen(["openbox"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    time.sleep(0.5)
    orca = start_orca()
    try:
        runs = os.environ.get("KM_ORCA_RUNS", "serial,network").split(",")
        if not failures and "serial" in runs:
            note("serial method")
            serial_run(program)
        if "network" in runs:
            note("network method")
            network_run(program)
    finally:
        stop(orca)
        stop(wm)
        # Orca's whole debug log, to read what it did (KM_ORCA_KEEP_LOG=FILE).
        if os.environ.get("KM_ORCA_KEEP_LOG"):
            shutil.copy(SPEECH_LOG, os.environ["KM_ORCA_KEEP_LOG"])
    print("%d failures" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    if sys.argv[1] == "--texts-of":
        sys.exit(print_texts_of(sys.argv[2]))
    sys.exit(main())
