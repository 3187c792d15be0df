"""One key scenario in one emulator: the program started in a fresh window of
the emulator with its standard output sent to a file, the keys typed as X key
events, and the file read back.

With standard output redirected and standard input at the terminal, the
editing still shows in the window, while the accepted line goes to the file
byte for byte after its prompt "a? ", and every bell is the byte 7 there,
ahead of the line that was being edited when it rang.
"""

import os
import signal
import subprocess
import termios
import time
from dataclasses import dataclass
from typing import Dict, Optional

from emulators import Emulator
from key_scenarios import Scenario, keys
from x_display import XDisplay

PROMPT = b"a? "
BELL = b"\x07"
LINE_END = b"\r\n"

START_TIMEOUT = 20.0  # the emulator's first window, kitty's with software GL the slowest
READY_TIMEOUT = 10.0  # the program's prompt, once the emulator runs its command
RESULT_TIMEOUT = 5.0  # the line or the end, once the keys are sent
SETTLE = 0.15  # for the emulator to take in the modes the program set just before its prompt

# Run inside the emulator: notes its terminal and window, runs the program
# with its output to a file (exec'd by a shell that notes its process id), and
# notes the exit status.
INNER_SCRIPT = r"""
d=$1
printf '%s\n' "${WINDOWID-}" > "$d/window"
tty > "$d/tty.part" && mv "$d/tty.part" "$d/tty"
sh -c 'echo $$ > "$0/pid"; exec "$1" > "$0/out"' "$d" "$2"
echo $? > "$d/status.part" && mv "$d/status.part" "$d/status"
"""


class EmulatorDidNotStart(RuntimeError):
    pass


@dataclass
class Outcome:
    passed: bool
    detail: str = ""


def shown(data: Optional[bytes]) -> str:
    """Bytes as a quoted text, long runs shortened, other bytes escaped."""
    if data is None:
        return "none"
    if len(data) > 40:
        runs = data[:16], data[-16:]
        return shown(runs[0])[:-1] + f"…({len(data)} bytes)…" + shown(runs[1])[1:]
    return '"' + "".join(chr(b) if 0x20 <= b < 0x7F and b != 0x22 else f"\\x{b:02x}" for b in data) + '"'


def read_file(path: str) -> Optional[bytes]:
    try:
        with open(path, "rb") as file:
            return file.read()
    except FileNotFoundError:
        return None


def wait_until(condition, timeout: float, interval: float = 0.02) -> bool:
    deadline = time.monotonic() + timeout
    while True:
        if condition():
            return True
        if time.monotonic() >= deadline:
            return False
        time.sleep(interval)


def is_raw(terminal: str) -> bool:
    """The terminal no longer echoes and gives bytes one by one: the program has it."""
    try:
        descriptor = os.open(terminal, os.O_RDONLY | os.O_NOCTTY | os.O_NONBLOCK)
    except OSError:
        return False
    try:
        local_modes = termios.tcgetattr(descriptor)[3]
    except termios.error:
        return False
    finally:
        os.close(descriptor)
    return not local_modes & (termios.ICANON | termios.ECHO)


@dataclass
class ReadBack:
    line: Optional[bytes]  # the accepted line, bells taken out; None: none accepted
    bells: int  # the bells after the prompt
    after_prompt: bytes  # everything the output holds after the prompt
    status: Optional[int]


def read_back(output: bytes, status: Optional[int]) -> ReadBack:
    at = output.find(PROMPT)
    after = output[at + len(PROMPT):] if at >= 0 else b""
    end = after.find(LINE_END)
    edited = after if end < 0 else after[:end]
    line = None if end < 0 else edited.replace(BELL, b"")
    return ReadBack(line, edited.count(BELL), after, status)


def judge(scenario: Scenario, emulator: str, got: ReadBack) -> Outcome:
    line, bells, why = scenario.expected(emulator)
    expected_line = None if line is None else line.encode("ascii")
    problems = []
    if got.line != expected_line:
        problems.append(f"line {shown(got.line)}, expected {shown(expected_line)}")
    if got.bells != bells:
        problems.append(f"{got.bells} bells, expected {bells}")
    if scenario.status is not None and got.status != scenario.status:
        problems.append(f"exit status {got.status}, expected {scenario.status}")
    if scenario.shows is not None and scenario.shows.encode("ascii") not in got.after_prompt:
        problems.append(f"output after the prompt {shown(got.after_prompt)} lacks {shown(scenario.shows.encode())}")
    if problems:
        return Outcome(False, "; ".join(problems) + (f" (where {why})" if why else ""))
    return Outcome(True, why)


class Window:
    """A new window of `emulator` on `display` running `program` (with its
    standard output to the file "out"), its files in `directory`; a context
    that closes the window at its end."""

    def __init__(self, display: XDisplay, emulator: Emulator, program: str, directory: str,
                 environment: Dict[str, str]):
        self.display = display
        self.emulator = emulator
        self.directory = directory
        os.makedirs(directory)
        script = self.path("inner.sh")
        with open(script, "w") as file:
            file.write(INNER_SCRIPT)
        self._log = open(self.path("emulator.log"), "wb")
        # A session of its own, so that the emulator and all it started can be
        # ended together by its process group.
        self.process = subprocess.Popen(emulator.command(["sh", script, directory, program]),
                                        env=environment, stdin=subprocess.DEVNULL, stdout=self._log,
                                        stderr=subprocess.STDOUT, start_new_session=True, cwd=directory)
        self.terminal = ""

    def __enter__(self) -> "Window":
        return self

    def __exit__(self, *exception) -> None:
        self.close()

    def path(self, name: str) -> str:
        return os.path.join(self.directory, name)

    def output(self) -> bytes:
        return read_file(self.path("out")) or b""

    def status(self) -> Optional[int]:
        status = read_file(self.path("status"))
        return int(status) if status and status.strip().isdigit() else None

    def wait_for_start(self) -> None:
        """Until the emulator runs its command; EmulatorDidNotStart if it never does."""
        started = wait_until(lambda: os.path.exists(self.path("tty")) or self.process.poll() is not None,
                             START_TIMEOUT)
        if not os.path.exists(self.path("tty")):
            log = (read_file(self.path("emulator.log")) or b"").decode(errors="replace").strip().splitlines()
            reason = f"it exited with status {self.process.returncode}" if started else f"no window in {START_TIMEOUT:g} s"
            raise EmulatorDidNotStart(reason + (": " + log[-1] if log else ""))
        self.terminal = read_file(self.path("tty")).decode().strip()

    def wait_for_program(self, prompt: bytes) -> Optional[str]:
        """Until the program has the terminal and its output ends with
        `prompt`; then gives the window the focus. Gives what went wrong, or None."""
        def ready() -> bool:
            return self.output().endswith(prompt) and is_raw(self.terminal)

        if not wait_until(lambda: ready() or self.status() is not None, READY_TIMEOUT):
            return f"no prompt within {READY_TIMEOUT:g} s; output {shown(self.output())}"
        if self.status() is not None:
            return f"the program ended at start, status {self.status()}; output {shown(self.output())}"
        window = self.display.window_of(self.process.pid, (read_file(self.path("window")) or b"").decode().strip())
        if window is None:
            return "the emulator's window was not found"
        self.display.focus(window)
        time.sleep(SETTLE)
        return None

    def close(self) -> None:
        """The program ended by SIGTERM (it puts the terminal back), then the
        emulator, which closes by itself when its command is done."""
        if self.status() is None:
            program = read_file(self.path("pid"))
            if program and program.strip().isdigit():
                try:
                    os.kill(int(program), signal.SIGTERM)
                except ProcessLookupError:
                    pass
            wait_until(lambda: self.status() is not None, 3)
        try:
            self.process.wait(timeout=3)
        except subprocess.TimeoutExpired:
            for ending in (signal.SIGTERM, signal.SIGKILL):
                try:
                    os.killpg(self.process.pid, ending)
                except ProcessLookupError:
                    break
                try:
                    self.process.wait(timeout=3)
                    break
                except subprocess.TimeoutExpired:
                    continue
        self._log.close()


def run_scenario(scenario: Scenario, display: XDisplay, emulator: Emulator, program: str, directory: str,
                 environment: Dict[str, str]) -> Outcome:
    """The scenario in a new window; EmulatorDidNotStart when there is none."""
    with Window(display, emulator, program, directory, environment) as window:
        window.wait_for_start()
        trouble = window.wait_for_program(PROMPT)
        if trouble:
            return Outcome(False, trouble)
        window.display.send(list(scenario.steps) + ([keys("Return")] if scenario.accept else []))

        line, _, _ = scenario.expected(emulator.name)
        if scenario.status is not None:
            wait_until(lambda: window.status() is not None, RESULT_TIMEOUT)
        else:
            # Where no line is to come, a second shows that none does.
            wait_until(lambda: LINE_END in read_back(window.output(), None).after_prompt,
                       RESULT_TIMEOUT if line is not None else 1.0)
        return judge(scenario, emulator.name, read_back(window.output(), window.status()))
