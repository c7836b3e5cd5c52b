"""Checks the calculator's window as a screen reader reads it over at-spi.

Usage: at_spi_tree.py APPLICATION-NAME. Waits (at most 20 s) for the
application to show its window, then checks the role and name of the window
and of each control a user can reach, and that the hidden button is out of
reach. Prints every failed check; exits 1 when one failed.
"""
import sys
import time

import pyatspi

EXPECTED_WINDOW = ("frame", " cable impedance calculator")
# What a screen reader says for each control that shows, in the window's order.
EXPECTED_CONTROLS = [
    ("label", "L(nh)/C(pf)"),
    ("text", "Results"),
    ("push button", "calculate"),
    ("text", "Inductance L in nH"),
    ("text", "Capacitance C in pF"),
]


def find_application(name, timeout=20.0):
    desktop = pyatspi.Registry.getDesktop(0)
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        for index in range(desktop.childCount):
            application = desktop.getChildAtIndex(index)
            if application is not None and application.name == name and application.childCount > 0:
                return application
        time.sleep(0.1)
    return None


def showing(accessible):
    return accessible.getState().contains(pyatspi.STATE_SHOWING)


def main():
    failures = []
    application = find_application(sys.argv[1])
    if application is None:
        print(f"FAILED: no application {sys.argv[1]!r} with a window on the accessibility bus")
        return 1
    windows = [application.getChildAtIndex(i) for i in range(application.childCount)]
    seen_windows = [(w.getRoleName(), w.name) for w in windows]
    if seen_windows != [EXPECTED_WINDOW]:
        failures.append(f"windows {seen_windows}, expected {[EXPECTED_WINDOW]}")
    window = windows[0]
    controls = [window.getChildAtIndex(i) for i in range(window.childCount)]
    seen = [(c.getRoleName(), c.name) for c in controls if showing(c)]
    if seen != EXPECTED_CONTROLS:
        failures.append(f"controls that show {seen}, expected {EXPECTED_CONTROLS}")
    reachable_buttons = [c.name for c in controls if c.getRoleName() == "push button" and showing(c)]
    if "Button2" in reachable_buttons:
        failures.append("the hidden Button2 shows")
    for failure in failures:
        print(f"FAILED: {failure}")
    print("accessibility:", "FAILED" if failures else "passed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
