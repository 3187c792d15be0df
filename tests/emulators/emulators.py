"""The terminal emulators the keys are tried in, and how each is started.

Each one is started with its own defaults (no user configuration: the
environment's HOME is a fresh directory), a window of 80 x 25 cells, and a
command to run in it. kitty and alacritty draw with OpenGL, which the virtual
X server gives through Mesa's software renderer (LIBGL_ALWAYS_SOFTWARE=1).
"""

from dataclasses import dataclass, field
from typing import Callable, Dict, List


@dataclass
class Emulator:
    name: str
    package: str  # the Debian package that holds it
    program: str  # the executable looked for on PATH
    command: Callable[[List[str]], List[str]]  # the command line that runs `argv` inside it
    environment: Dict[str, str] = field(default_factory=dict)


SOFTWARE_GL = {"LIBGL_ALWAYS_SOFTWARE": "1"}

EMULATORS: List[Emulator] = [
    Emulator("xterm", "xterm", "xterm", lambda argv: ["xterm", "-geometry", "80x25", "-e", *argv]),
    Emulator("rxvt-unicode", "rxvt-unicode", "urxvt", lambda argv: ["urxvt", "-geometry", "80x25", "-e", *argv]),
    Emulator("st", "stterm", "stterm", lambda argv: ["stterm", "-g", "80x25", "-e", *argv]),
    Emulator("mlterm", "mlterm", "mlterm", lambda argv: ["mlterm", "-g", "80x25", "-e", *argv]),
    Emulator("kitty", "kitty", "kitty",
             lambda argv: ["kitty", "--config", "NONE", "-o", "remember_window_size=no",
                           "-o", "initial_window_width=80c", "-o", "initial_window_height=25c", *argv],
             SOFTWARE_GL),
    Emulator("alacritty", "alacritty", "alacritty",
             lambda argv: ["alacritty", "--config-file", "/dev/null", "-o", "window.dimensions.columns=80",
                           "-o", "window.dimensions.lines=25", "-e", *argv],
             SOFTWARE_GL),
]


def by_name(names: List[str]) -> List[Emulator]:
    known = {emulator.name: emulator for emulator in EMULATORS}
    unknown = [name for name in names if name not in known]
    if unknown:
        raise KeyError(", ".join(unknown))
    return [known[name] for name in names]
