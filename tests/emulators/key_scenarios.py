"""The line editor's keys, each as a short scenario typed at "a? ".

Every scenario names the X key events to send (xdotool's key names) and what
must come of them: the line that Enter accepts and the number of bells. The
expected lines are worked out by hand from the editor's rules (the README's
Keys table), not taken from a run. The lines are typed with lower-case
letters and blanks, each one plain key press.

Where an emulator sends a key of a scenario otherwise than the rest do, in a
way the program cannot tell apart from another key (st's Ctrl+Home is its
Home), or sends nothing for it, the scenario says what that emulator gives
and why; `tools/test-emulators --bytes KEY,...` shows the bytes behind it.
"""

from dataclasses import dataclass, field
from typing import Dict, List, Optional, Tuple


# One step of typing: ("key", names), ("type", text) or ("pause", seconds).
Step = Tuple[str, object]


def keys(*names: str) -> Step:
    return ("key", names)


def text(characters: str) -> Step:
    return ("type", characters)


def pause(seconds: float) -> Step:
    return ("pause", seconds)


# After Esc, a key that follows at once would make ESC + key, which is Alt +
# that key: a person lets go of Esc first. The pause is well above any
# lone-Esc timeout the program may choose.
AFTER_ESCAPE = pause(1.0)


@dataclass
class Differs:
    """What a scenario gives in one emulator that sends some key of it
    otherwise than the rest, or not at all (see --bytes), and why."""
    why: str
    line: Optional[str]
    bells: int = 0


@dataclass
class Scenario:
    name: str
    steps: List[Step]
    line: Optional[str]  # the accepted line; None: no line is accepted
    bells: int = 0
    accept: bool = True  # Enter is pressed after the steps
    status: Optional[int] = None  # the exit status, where the scenario ends the program
    shows: Optional[str] = None  # text the output must hold after the prompt
    differs: Dict[str, Differs] = field(default_factory=dict)  # by emulator

    def expected(self, emulator: str) -> Tuple[Optional[str], int, str]:
        """The line, the bells and the reason they differ, in `emulator`."""
        if emulator in self.differs:
            d = self.differs[emulator]
            return d.line, d.bells, d.why
        return self.line, self.bells, ""


LIMIT = 255
FULL = "q" * LIMIT

SCENARIOS: List[Scenario] = [
    Scenario("typing", [text("abc")], "abc"),
    Scenario("left", [text("abc"), keys("Left", "Left"), text("x")], "axc"),
    Scenario("left-at-start", [text("ab"), keys("Home", "Left"), text("x")], "xb"),
    Scenario("right", [text("abc"), keys("Home", "Right"), text("x")], "axc"),
    Scenario("right-at-end-adds-a-blank", [text("ab"), keys("Right"), text("c")], "ab c"),
    Scenario("home", [text("abc"), keys("Home"), text("x")], "xbc"),
    Scenario("end", [text("abc"), keys("Home", "End"), text("x")], "abcx"),
    Scenario("ctrl-k-and-ctrl-n", [text("abc"), keys("ctrl+k"), text("x"), keys("ctrl+n"), text("y")], "xbcy"),
    Scenario("ctrl-left", [text("ab cd"), keys("ctrl+Left"), text("x")], "ab xd"),
    Scenario("ctrl-right", [text("ab cd"), keys("Home", "ctrl+Right"), text("x")], "ab xd"),
    Scenario("ctrl-b-and-ctrl-f",
             [text("ab cd"), keys("ctrl+b", "ctrl+b"), text("x"), keys("ctrl+f"), text("y")], "xb yd"),
    Scenario("backspace", [text("abc"), keys("BackSpace")], "ab"),
    Scenario("backspace-at-start-takes-the-first", [text("abc"), keys("Home", "BackSpace")], "bc"),
    Scenario("ctrl-h", [text("abc"), keys("ctrl+h")], "ab"),
    Scenario("delete", [text("abc"), keys("Delete", "Home", "Delete")], "bc"),
    Scenario("insert", [text("abc"), keys("Home", "Insert"), text("x")], "xabc"),
    Scenario("insert-twice-is-overwrite", [text("abc"), keys("Home", "Insert", "Insert"), text("x")], "xbc"),
    Scenario("insert-ended-by-a-cursor-key",
             [text("abc"), keys("Home", "Insert"), text("x"), keys("Right"), text("y")], "xayc"),
    Scenario("ctrl-r", [text("abc"), keys("Home", "ctrl+r"), text("x")], "xabc"),
    Scenario("tab", [text("abc"), keys("Tab"), text("x")], "abc     x"),
    Scenario("escape", [text("abc"), keys("Escape"), AFTER_ESCAPE, text("x")], "x"),
    Scenario("ctrl-u", [text("abc"), keys("ctrl+u"), text("x")], "x"),
    Scenario("ctrl-e", [text("abcd"), keys("Home", "Right", "ctrl+e"), text("x")], "ax"),
    Scenario("ctrl-end", [text("abcd"), keys("Home", "Right", "ctrl+End"), text("x")], "ax"),
    Scenario("ctrl-t-twice", [text("ab"), keys("ctrl+t", "ctrl+t"), text("c")], "abc"),
    Scenario("function-keys-do-nothing",
             [text("ab"), keys(*(f"F{n}" for n in range(1, 13))), text("c")], "abc"),
    Scenario("up-and-down-beep", [text("ab"), keys("Up", "Down"), text("c")], "abc", bells=2),
    Scenario("page-keys-beep", [text("ab"), keys("Prior", "Next", "ctrl+Prior", "ctrl+Next"), text("c")], "abc",
             bells=4),
    Scenario("ctrl-home-beeps", [text("ab"), keys("ctrl+Home"), text("c")], "abc", bells=1,
             differs={"st": Differs("st sends Home's ESC [ H for Ctrl+Home", "cb")}),
    Scenario("shift-tab-beeps", [text("ab"), keys("shift+Tab"), text("c")], "abc", bells=1),
    Scenario("alt-a-beeps", [text("ab"), keys("alt+a"), text("c")], "abc", bells=1),
    Scenario("keypad-editing-keys",
             [text("abc"), keys("KP_Home"), text("x"), keys("KP_End"), text("y"),
              keys("KP_Left", "KP_Left", "KP_Delete", "KP_Insert"), text("z"), keys("KP_Left"), text("w")],
             "xbwy", differs={"mlterm": Differs("mlterm sends nothing for the keypad's Delete", "xbwcy")}),
    # A line feed does nothing, so where the keypad's Enter sends one the
    # line stays open.
    Scenario("keypad-enter-accepts", [text("ab"), keys("KP_Enter")], "ab", accept=False,
             differs={"alacritty": Differs("alacritty sends a line feed for the keypad's Enter", None)}),
    # The 255 characters may come in groups; they all fit. The 256th, typed
    # alone once they are placed, is refused with one bell; overwriting is
    # still allowed at the limit.
    Scenario("limit-of-255",
             [text(FULL), pause(1.0), text("w"), pause(0.3), keys("Home"), text("x")],
             "x" + FULL[1:], bells=1),
    Scenario("ctrl-c-ends-the-program", [text("ab"), keys("ctrl+c")], None, accept=False, status=130,
             shows="*Break*"),
]
