#!/usr/bin/python3
"""Runs the screen reader Orca for a test, on the D-Bus session and AT-SPI bus
it finds in its environment, with its debug log line-buffered so that what it
speaks can be read while it runs (Orca's own command writes it in blocks).

Unlike the orca command, it neither ends other Orca processes of this user
(--replace) nor refuses to start beside them: a developer's own screen reader
and test runs side by side each keep their own session.

usage: run_orca.py LOG
"""
import sys

from orca import debug

debug.debugLevel = debug.LEVEL_ALL
debug.eventDebugLevel = debug.LEVEL_OFF
debug.debugFile = open(sys.argv[1], "w", buffering=1)

from orca import orca  # noqa: E402  (after the debug settings, as the orca command does)

manager = orca.getSettingsManager()
if not manager:
    sys.exit("run_orca: no settings manager")
manager.activate(None, {})
sys.path.insert(0, manager.getPrefsDir())
sys.exit(orca.main())
