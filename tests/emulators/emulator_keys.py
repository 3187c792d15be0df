"""Every key scenario in every emulator, each emulator on an X server of its
own, a few emulators at a time; one line per emulator and scenario, a table
per emulator, and the closing count."""

import argparse
import os
import shutil
import sys
import tempfile
import threading
import time
from concurrent.futures import ThreadPoolExecutor
from dataclasses import dataclass, field
from typing import Dict, List

import emulators as emulator_table
from emulators import Emulator
from key_scenarios import SCENARIOS, Scenario
from key_bytes import key_bytes
from scenario_run import EmulatorDidNotStart, Outcome, run_scenario, shown
from terminal_checks import CHECKS
from x_display import XDisplay, XDisplayError

# Variables of the calling terminal or session that must not reach the
# emulators or the program.
DROPPED_VARIABLES = ("TERM", "TERMINFO", "TMUX", "STY", "COLUMNS", "LINES", "WINDOWID", "DISPLAY",
                     "WAYLAND_DISPLAY", "LC_ALL", "LC_CTYPE", "LANG", "ESCDELAY", "NO87", "KITTY_WINDOW_ID")


@dataclass
class Tally:
    emulator: str
    lines: List[str] = field(default_factory=list)
    passed: int = 0
    failed: int = 0
    skipped: int = 0
    seconds: float = 0.0
    failures: List[str] = field(default_factory=list)


def environment_for(emulator: Emulator, display: XDisplay, home: str) -> Dict[str, str]:
    environment = {name: value for name, value in os.environ.items() if name not in DROPPED_VARIABLES}
    runtime = os.path.join(home, "run")
    os.makedirs(runtime, mode=0o700, exist_ok=True)
    environment.update(HOME=home, XDG_CONFIG_HOME=os.path.join(home, "config"), XDG_RUNTIME_DIR=runtime,
                       XDG_CACHE_HOME=os.path.join(home, "cache"), LC_ALL="C.UTF-8")
    environment.update(display.environment())
    environment.update(emulator.environment)
    return environment


def run_emulator(emulator: Emulator, scenarios: List[Scenario], program: str, work: str) -> Tally:
    tally = Tally(emulator.name)
    started = time.monotonic()

    def record(name: str, outcome: Outcome) -> None:
        if outcome.passed:
            tally.passed += 1
            tally.lines.append(f"PASS {emulator.name} {name}" + (f" ({outcome.detail})" if outcome.detail else ""))
        else:
            tally.failed += 1
            tally.lines.append(f"FAIL {emulator.name} {name}: {outcome.detail}")
            tally.failures.append(tally.lines[-1])

    if shutil.which(emulator.program) is None:
        tally.lines.append(f"SKIP {emulator.name}: {emulator.program} is not installed (Debian package {emulator.package})")
        tally.skipped = len(scenarios)
        return tally
    directory = os.path.join(work, emulator.name)
    os.makedirs(directory)
    try:
        display = XDisplay(os.path.join(directory, "xvfb.log"))
    except XDisplayError as error:
        for scenario in scenarios:
            record(scenario.name, Outcome(False, str(error)))
        return tally
    try:
        environment = environment_for(emulator, display, os.path.join(directory, "home"))
        for index, scenario in enumerate(scenarios):
            try:
                outcome = run_scenario(scenario, display, emulator, program,
                                       os.path.join(directory, "runs", scenario.name), environment)
            except EmulatorDidNotStart as error:
                if index == 0:  # it cannot run here at all
                    tally.lines.append(f"SKIP {emulator.name}: cannot be started here ({error})")
                    tally.skipped = len(scenarios)
                    break
                outcome = Outcome(False, f"the emulator did not start ({error})")
            except Exception as error:  # a fault of the run itself, e.g. a tool that hung
                outcome = Outcome(False, f"the run broke off: {type(error).__name__}: {error}")
            record(scenario.name, outcome)
        if not tally.skipped:
            for name, check in CHECKS.get(emulator.name, []):
                try:
                    outcome = check(display, emulator, program, os.path.join(directory, "checks", name), environment)
                except Exception as error:
                    outcome = Outcome(False, f"the check broke off: {type(error).__name__}: {error}")
                record(name, outcome)
    finally:
        display.close()
        tally.seconds = time.monotonic() - started
    return tally


def show_key_bytes(emulator: Emulator, names: List[str], work: str) -> Tally:
    """The bytes of each key in one emulator, as printable lines (nothing passes or fails)."""
    tally = Tally(emulator.name)
    if shutil.which(emulator.program) is None:
        tally.lines.append(f"SKIP {emulator.name}: {emulator.program} is not installed")
        return tally
    directory = os.path.join(work, emulator.name)
    os.makedirs(directory)
    try:
        display = XDisplay(os.path.join(directory, "xvfb.log"))
    except XDisplayError as error:
        tally.lines.append(f"{emulator.name}: {error}")
        return tally
    try:
        environment = environment_for(emulator, display, os.path.join(directory, "home"))
        sent = key_bytes(display, emulator, names, os.path.join(directory, "bytes"), environment)
        tally.lines.append(f"{emulator.name}: " + "  ".join(f"{name} {shown(data)}" for name, data in sent))
    except (EmulatorDidNotStart, RuntimeError) as error:
        tally.lines.append(f"SKIP {emulator.name}: {error}")
    finally:
        display.close()
    return tally


def parse_options(arguments: List[str]) -> argparse.Namespace:
    parser = argparse.ArgumentParser(
        prog="tools/test-emulators",
        description="The line editor's keys typed as real X key events in real terminal emulators under Xvfb.")
    parser.add_argument("program", nargs="?", help="the built program, e.g. build/vantrelo")
    parser.add_argument("--emulators", default=",".join(e.name for e in emulator_table.EMULATORS),
                        help="comma-separated emulators (default: all: %(default)s)")
    parser.add_argument("--scenarios", default="", help="comma-separated scenario names (default: all)")
    parser.add_argument("--jobs", type=int, default=2, help="emulators run at once, each on its own X server")
    parser.add_argument("--keep", action="store_true", help="keep the work directory with every run's files")
    parser.add_argument("--list", action="store_true", help="list the scenarios and emulators and stop")
    parser.add_argument("--bytes", metavar="KEYS",
                        help="instead of the scenarios, show the bytes each emulator sends for these "
                             "comma-separated xdotool key names (e.g. Insert,Delete,ctrl+End,alt+a), read "
                             "by cat on the raw terminal: without the modes the program sets")
    options = parser.parse_args(arguments)
    try:
        options.emulators = emulator_table.by_name([n for n in options.emulators.split(",") if n])
    except KeyError as error:
        parser.error(f"unknown emulator: {error}")
    options.scenarios = [s for s in options.scenarios.split(",") if s]
    unknown = set(options.scenarios) - {s.name for s in SCENARIOS}
    if unknown:
        parser.error("unknown scenario: " + ", ".join(sorted(unknown)))
    options.scenarios = [s for s in SCENARIOS if s.name in options.scenarios] if options.scenarios else SCENARIOS
    if not options.program and not options.list and not options.bytes:
        parser.error("the program to test is needed")
    return options


def print_summary(tallies: List[Tally]) -> None:
    print()
    print(f"{'emulator':<14}{'passed':>8}{'failed':>8}{'skipped':>9}{'seconds':>9}")
    for tally in tallies:
        print(f"{tally.emulator:<14}{tally.passed:>8}{tally.failed:>8}{tally.skipped:>9}{tally.seconds:>9.1f}")
    failures = [line for tally in tallies for line in tally.failures]
    if failures:
        print("\nfailed:")
        for line in failures:
            print("  " + line)


def main(arguments: List[str]) -> int:
    options = parse_options(arguments)
    chosen, scenarios = options.emulators, options.scenarios
    if options.list:
        print("emulators:", " ".join(e.name for e in chosen))
        for scenario in scenarios:
            print(scenario.name)
        return 0
    missing = [tool for tool in ("Xvfb", "xdotool") if shutil.which(tool) is None]
    if missing:
        print("test-emulators: needs " + " and ".join(missing) +
              " (packages xvfb, xdotool: tools/install-build-dependencies emulators)", file=sys.stderr)
        return 2
    program = os.path.abspath(options.program) if options.program else ""
    if not options.bytes and not os.access(program, os.X_OK):
        print(f"test-emulators: no program at {options.program} (build it first)", file=sys.stderr)
        return 2

    work = tempfile.mkdtemp(prefix="vantrelo-emulators-")
    if not options.bytes:
        print(f"{len(scenarios)} key scenarios in {len(chosen)} emulators, {options.jobs} at a time; files in {work}",
              flush=True)
    started = time.monotonic()
    printing = threading.Lock()

    def one(emulator: Emulator) -> Tally:
        if options.bytes:
            tally = show_key_bytes(emulator, options.bytes.split(","), work)
        else:
            tally = run_emulator(emulator, scenarios, program, work)
        with printing:  # each emulator's lines together
            for line in tally.lines:
                print(line)
            sys.stdout.flush()
        return tally

    with ThreadPoolExecutor(max_workers=max(1, options.jobs)) as pool:
        tallies = list(pool.map(one, chosen))
    if options.bytes:
        shutil.rmtree(work, ignore_errors=True)
        return 0

    print_summary(tallies)
    passed = sum(t.passed for t in tallies)
    failed = sum(t.failed for t in tallies)
    skipped = sum(t.skipped for t in tallies)
    print(f"\nin {time.monotonic() - started:.0f} s")
    if failed or options.keep:
        print(f"the runs' files (output, emulator logs) are kept in {work}")
    else:
        shutil.rmtree(work, ignore_errors=True)
    print(f"{passed} passed, {failed} failed, {skipped} skipped")
    if passed == 0 and failed == 0:
        print("test-emulators: no emulator could be run", file=sys.stderr)
        return 1
    return 1 if failed else 0
