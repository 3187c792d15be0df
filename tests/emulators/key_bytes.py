"""What an emulator sends for each key: a window that runs `cat` on its raw
terminal in place of the program, one key at a time, the bytes read back.
It shows where a scenario's difference comes from, the emulator or the
program."""

import os
import time
from typing import Dict, List, Tuple

from emulators import Emulator
from key_scenarios import keys
from scenario_run import Window, wait_until
from x_display import XDisplay

READY = b"ready\n"
CAPTURE_SCRIPT = "stty raw -echo\nprintf 'ready\\n'\nexec cat\n"


def key_bytes(display: XDisplay, emulator: Emulator, names: List[str], directory: str,
              environment: Dict[str, str]) -> List[Tuple[str, bytes]]:
    os.makedirs(directory)
    capture = os.path.join(directory, "capture.sh")
    with open(capture, "w") as file:
        file.write(CAPTURE_SCRIPT)
    os.chmod(capture, 0o755)
    sent: List[Tuple[str, bytes]] = []
    with Window(display, emulator, capture, os.path.join(directory, "window"), environment) as window:
        window.wait_for_start()
        trouble = window.wait_for_program(READY)
        if trouble:
            raise RuntimeError(trouble)
        for name in names:
            before = len(window.output())
            display.send([keys(name)])
            # A key's bytes come in one write; a quarter second is ample.
            wait_until(lambda: len(window.output()) > before, 0.25)
            time.sleep(0.05)
            sent.append((name, window.output()[before:]))
    return sent
