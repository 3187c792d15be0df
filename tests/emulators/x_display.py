"""A virtual X server of its own (Xvfb on a free display) and real key events
on it through xdotool.

The keys go through the XTEST extension to the window that has the input
focus, as a keyboard's do. xdotool's --window option would send them with
XSendEvent instead, marked as synthetic, which is not what a person's keys
are (xterm, for one, refuses such events unless told to take them), so the
window is given the focus and the keys are sent without --window.
"""

import os
import subprocess
import time
from typing import Dict, List, Optional

from key_scenarios import Step


class XDisplayError(RuntimeError):
    pass


class XDisplay:
    """An Xvfb server, started on a display number it chooses itself."""

    def __init__(self, log_path: str):
        self._log = open(log_path, "wb")
        read_end, write_end = os.pipe()
        # -displayfd: the server takes the first free display and writes its
        # number, so that parallel runs never meet on one display.
        self._server = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1024x768x24", "-nolisten", "tcp", "-noreset"],
            stdin=subprocess.DEVNULL, stdout=self._log, stderr=subprocess.STDOUT, pass_fds=(write_end,))
        os.close(write_end)
        number = b""
        with os.fdopen(read_end, "rb") as reader:
            number = reader.readline().strip()
        if not number:
            self.close()
            raise XDisplayError("Xvfb did not start (see " + log_path + ")")
        self.name = ":" + number.decode()

    def environment(self) -> Dict[str, str]:
        return {"DISPLAY": self.name}

    def close(self) -> None:
        if self._server.poll() is None:
            self._server.terminate()
            try:
                self._server.wait(timeout=5)
            except subprocess.TimeoutExpired:
                self._server.kill()
                self._server.wait()
        self._log.close()

    def xdotool(self, arguments: List[str], timeout: float = 10) -> str:
        environment = dict(os.environ, DISPLAY=self.name)
        result = subprocess.run(["xdotool", *arguments], env=environment, stdin=subprocess.DEVNULL,
                                capture_output=True, timeout=timeout)
        return result.stdout.decode(errors="replace").strip()

    def window_of(self, process_id: int, announced: Optional[str]) -> Optional[str]:
        """The emulator's window: the id it gave its child in WINDOWID, or the
        window that carries its process id."""
        if announced and announced.isdigit() and announced != "0":
            return announced
        found = self.xdotool(["search", "--onlyvisible", "--pid", str(process_id)]).split()
        return found[-1] if found else None

    def focus(self, window: str) -> None:
        try:
            self.xdotool(["windowfocus", "--sync", window], timeout=3)
        except subprocess.TimeoutExpired:
            self.xdotool(["windowfocus", window])

    def send(self, steps: List[Step], delay_milliseconds: int = 12) -> None:
        """Types the steps as one chain of xdotool commands."""
        chain: List[str] = []
        for kind, value in steps:
            if kind == "key":
                chain += ["key", "--delay", str(delay_milliseconds), *value]
            elif kind == "type":
                # Long runs of text go faster; the bytes arrive in order all the same.
                delay = 4 if len(value) > 20 else delay_milliseconds
                chain += ["key", "--delay", str(delay), *(key_name_of(c) for c in value)]
            elif kind == "pause":
                chain += ["sleep", str(value)]
            else:
                raise ValueError(kind)
        if chain:
            self.xdotool(chain, timeout=60)
        # xdotool returns once the events are queued at the server.
        time.sleep(0.05)


def key_name_of(character: str) -> str:
    """The key that types `character`. (xdotool's own `type` would take every
    word after it as text, so that nothing could follow it in one chain.)"""
    if character == " ":
        return "space"
    if character.isascii() and (character.islower() or character.isdigit()):
        return character
    raise ValueError("no key name for " + repr(character))
