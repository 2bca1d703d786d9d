#!/usr/bin/python3
"""Checks what Orca says about km-config: Orca and the program run in the same session, the
keys are real X key presses, and what Orca says is read from its debug log.

Serial method: the lists (label and value on focus, the value after a change), the event
terminal (read line by line), a move in the layout grid, the connection state after Off and On.
Network method: the module search (its start and the number found) and the password field (no
character of it in Orca's speech or in the field's bus events or texts).

    orca_check.py KM_CONFIG   (from run_orca_check.sh: inside scripts/ns-run, under X, on a
                               private session bus, in a PID namespace of its own)
"""
import json
import os
import pty
import re
import shutil
import subprocess
import sys
import threading
import time
import tty

WORK = os.environ["KM_ORCA_WORK"]
SPEECH_LOG = os.path.join(WORK, "orca.log")
# Of characters that nothing else said meanwhile contains.
PASSWORD = os.environ.get("KM_ORCA_PASSWORD", "Zq7Xj")

failures = []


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
    if not speech.wait_for("Screen reader on", 30):
        fail("Orca did not start")
    speech.settle(quiet=2)
    return orca


def start_program(program):
    output = open(os.path.join(WORK, "program.log"), "a")
    return subprocess.Popen([program], stdin=subprocess.DEVNULL, stdout=output, stderr=output)


def stop(proc):
    proc.terminate()
    try:
        proc.wait(10)
    except subprocess.TimeoutExpired:
        proc.kill()


def choose_method(label):
    """The method dialog: Orca speaks it as it opens; the arrow keys pick the method."""
    if not speech.wait_for("Select Connection Method", 30):
        fail("the method dialog was not spoken: %r" % speech.since_mark())
        return False
    speech.wait_for(r"radio button", 5)
    speech.settle()
    # The two methods side by side, the network one first and checked.
    if label != "TCP/IP (Network)":
        speech.mark()
        key("Right", pause=0.1)
        if not speech.wait_for(re.escape(label), 20):
            fail("Right did not reach %s: %r" % (label, speech.since_mark()))
            return False
        speech.settle()
    speech.mark()
    key("Tab")
    expect("Continue after the method", "Continue push button")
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

        # Off then On: the state change is heard each time.
        tab_to(r"Off push button")
        speech.mark()
        key("space")
        expect("the connection after Off", r"Not connected", 8)
        speech.mark()
        key("space")  # the focus went to On
        expect("the connection after On", r"(?<!Not )Connected", 10)

        # The resolution lists: named as the form names them, with their values.
        said = tab_to(r"Mouse Speed Settings")
        key("space")
        said = tab_to(r"Resolution of channel 1")
        if said is not None and not re.search(r"Resolution of channel 1:? combo box[.,| ]*\w", said):
            fail("resolution list on focus: Orca said %r, no value" % said)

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
    finally:
        stop(proc)


def network_run(program):
    speech.mark()
    proc = start_program(program)
    try:
        if not choose_method("TCP/IP (Network)"):
            return
        expect("the module search's start", r"Searching for modules", 10)
        expect("the module search's end", r"1 module found", 15)
        tab_to(r"Continue push button")
        speech.mark()
        key("space")
        if not speech.wait_for(r"Username: text", 15):
            fail("the login dialog was not spoken: %r" % speech.since_mark())
            return
        speech.settle()
        type_text("admin")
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
