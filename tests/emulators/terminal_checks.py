"""What the program leaves on the emulator's screen, beyond the keys: the
cursor as found after the program has ended, and nothing of the program's
requests shown when it runs under GNU screen.

The cursor is read from the window's pixels (xwd): the emulator's screen is
cleared with the cursor at the top left, and the cells there are sampled a
dozen times over a second and a half. A steady cursor gives one count of
lit pixels every time, a blinking one two; a block lights more of them than
an underline. The cursor after the program (a whole dialogue typed, insert
and overwrite mode both shown) must be the one before it, as the emulator
has it by default.

Under GNU screen, started in the emulator with its output to the emulator
also kept by `script`: screen's own window (its hardcopy) has the title on
the top row, and nothing of what screen sent to the emulator shows "$q", the
body of the cursor-shape request that screen writes out as text.
"""

import collections
import os
import shutil
import struct
import subprocess
import time
from typing import Dict, List, Optional, Tuple

from emulators import Emulator
from scenario_run import EmulatorDidNotStart, Outcome, read_file, shown, wait_until
from x_display import XDisplay

TITLE = "Calculate a^(b,c) to polar and rectangular coordinates"
DIALOGUE = [("type", "2"), ("key", ["Return"]), ("key", ["Insert"]), ("type", "3"), ("key", ["Return"]),
            ("type", "0"), ("key", ["Return"])]

# Clears the screen (cursor at the top left) and says so, waits for "go",
# runs the program with its output to a file, notes its status, clears the
# screen again and says so, and stays until "done".
CURSOR_SCRIPT = r"""
d=$1
printf '%s\n' "${WINDOWID-}" > "$d/window"
printf '\033[H\033[2J'; : > "$d/blank-before"
while [ ! -e "$d/go" ]; do sleep 0.05; done
sh -c 'echo $$ > "$0/pid"; exec "$1" > "$0/out"' "$d" "$2"
echo $? > "$d/status"
printf '\033[H\033[2J'; : > "$d/blank-after"
while [ ! -e "$d/done" ]; do sleep 0.05; done
"""

# GNU screen in the emulator, what it writes to the emulator kept by
# `script`; in screen the program.
SCREEN_SCRIPT = r"""
d=$1
printf '%s\n' "${WINDOWID-}" > "$d/window"
printf '\033[H\033[2J'
script -q -f -c "screen -S $3 sh -c 'echo \$\$ > \"$d/pid\"; exec \"$2\"'" "$d/host" > /dev/null
: > "$d/status"
"""


def lit_pixels(display: XDisplay, window: str) -> int:
    """The pixels of the window's top left 40 x 40 that are not of its most
    common colour (the background)."""
    data = subprocess.run(["xwd", "-silent", "-id", window], env=dict(os.environ, **display.environment()),
                          capture_output=True, timeout=10).stdout
    fields = struct.unpack(">25I", data[:100])
    header, width, height, bits, line, colours = fields[0], fields[4], fields[5], fields[11], fields[12], fields[19]
    pixels, size = data[header + 12 * colours:], bits // 8
    counts = collections.Counter(pixels[y * line + x * size:y * line + x * size + size]
                                 for y in range(0, height, 2) for x in range(0, width, 2))
    background = counts.most_common(1)[0][0]
    return sum(1 for y in range(min(40, height)) for x in range(min(40, width))
               if pixels[y * line + x * size:y * line + x * size + size] != background)


def cursor_look(display: XDisplay, window: str) -> Tuple[int, ...]:
    """The distinct counts of lit pixels over 12 samples 0.13 s apart."""
    counts = set()
    for _ in range(12):
        counts.add(lit_pixels(display, window))
        time.sleep(0.13)
    return tuple(sorted(counts))


def describe(look: Tuple[int, ...]) -> str:
    return ("steady, " if len(look) == 1 else "blinking, ") + "/".join(str(n) for n in look) + " pixels lit"


class Run:
    """The emulator running `script` with (directory, program, *more)."""

    def __init__(self, display: XDisplay, emulator: Emulator, script: str, program: str, directory: str,
                 environment: Dict[str, str], more: List[str]):
        self.display, self.directory = display, directory
        os.makedirs(directory)
        with open(self.path("inner.sh"), "w") as file:
            file.write(script)
        self._log = open(self.path("emulator.log"), "wb")
        self.process = subprocess.Popen(emulator.command(["sh", self.path("inner.sh"), directory, program, *more]),
                                        env=environment, stdin=subprocess.DEVNULL, stdout=self._log,
                                        stderr=subprocess.STDOUT, start_new_session=True, cwd=directory)

    def path(self, name: str) -> str:
        return os.path.join(self.directory, name)

    def window(self) -> Optional[str]:
        if not wait_until(lambda: read_file(self.path("window")) is not None, 20.0):
            raise EmulatorDidNotStart("no window in 20 s")
        window = self.display.window_of(self.process.pid, (read_file(self.path("window")) or b"").decode().strip())
        if window is not None:
            self.display.focus(window)
        return window

    def output(self) -> bytes:
        return read_file(self.path("out")) or b""

    def close(self) -> None:
        open(self.path("done"), "w").close()
        try:
            self.process.wait(timeout=3)
        except subprocess.TimeoutExpired:
            os.killpg(self.process.pid, 9)
            self.process.wait()
        self._log.close()


def dialogue(run: Run) -> Optional[str]:
    """Types the dialogue and the closing key; what went wrong, or None."""
    if not wait_until(lambda: run.output().endswith(b"a? "), 10.0):
        return "no prompt; output " + shown(run.output())
    time.sleep(0.15)
    run.display.send(DIALOGUE)
    if not wait_until(lambda: b"PRESS ANY KEY" in run.output(), 5.0):
        return "no answer; output " + shown(run.output())
    run.display.send([("type", "x")])
    return None


def cursor_check(display: XDisplay, emulator: Emulator, program: str, directory: str,
                 environment: Dict[str, str]) -> Outcome:
    run = Run(display, emulator, CURSOR_SCRIPT, program, directory, environment, [])
    try:
        window = run.window()
        if window is None:
            return Outcome(False, "the emulator's window was not found")
        if not wait_until(lambda: os.path.exists(run.path("blank-before")), 10.0):
            return Outcome(False, "the screen was never cleared")
        time.sleep(0.5)
        before = cursor_look(display, window)
        open(run.path("go"), "w").close()
        trouble = dialogue(run)
        if trouble:
            return Outcome(False, trouble)
        if not wait_until(lambda: os.path.exists(run.path("blank-after")), 5.0):
            return Outcome(False, "the program did not end")
        time.sleep(0.5)
        after = cursor_look(display, window)
        if after != before:
            return Outcome(False, f"the cursor was {describe(before)}, after the program {describe(after)}")
        return Outcome(True, describe(before))
    finally:
        run.close()


def screen_check(display: XDisplay, emulator: Emulator, program: str, directory: str,
                 environment: Dict[str, str]) -> Outcome:
    if shutil.which("screen") is None or shutil.which("script") is None:
        return Outcome(False, "GNU screen or script is not installed")
    name = f"vantrelo-check-{os.getpid()}"
    run = Run(display, emulator, SCREEN_SCRIPT, program, directory, environment, [name])
    try:
        if run.window() is None:
            return Outcome(False, "the emulator's window was not found")
        copy = run.path("hardcopy")

        def screen_rows() -> List[str]:
            """Screen's window as its hardcopy has it."""
            if os.path.exists(copy):
                os.unlink(copy)
            subprocess.run(["screen", "-S", name, "-X", "hardcopy", copy], env=environment, timeout=10,
                           capture_output=True)
            wait_until(lambda: read_file(copy) is not None, 1.0)
            return [row.rstrip() for row in (read_file(copy) or b"").decode(errors="replace").splitlines()]

        rows: List[str] = []

        def shows(text: str) -> bool:
            nonlocal rows
            rows = screen_rows()
            return any(row.startswith(text) for row in rows)

        if not wait_until(lambda: shows("a?"), 10.0, 0.2):
            return Outcome(False, f"no prompt; screen shows {rows}")
        if rows[0] != TITLE:
            return Outcome(False, f"screen's top row is {rows[0]!r}")
        time.sleep(0.15)
        run.display.send(DIALOGUE)
        if not wait_until(lambda: shows("PRESS ANY KEY"), 5.0, 0.2):
            return Outcome(False, f"no answer; screen shows {rows}")
        run.display.send([("type", "x")])
        wait_until(lambda: os.path.exists(run.path("status")), 5.0)
        host = read_file(run.path("host")) or b""
        if b"$q" in host:
            at = host.index(b"$q")
            return Outcome(False, "screen showed the emulator " + shown(host[max(0, at - 8):at + 16]))
        return Outcome(True, "the title on the top row, no request shown")
    finally:
        run.close()


# The checks, by emulator: rxvt-unicode answers no cursor-shape request, and
# xterm does; GNU screen runs in xterm.
CHECKS = {
    "xterm": [("cursor-as-found-at-the-end", cursor_check), ("under-GNU-screen", screen_check)],
    "rxvt-unicode": [("cursor-as-found-at-the-end", cursor_check)],
}
