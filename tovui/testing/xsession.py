"""The X session helpers now live in testing/suite_support.py; this name stays only
until every test script imports that module."""

import pathlib
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "testing"))
from suite_support import (App, LSAN_SUPPRESSIONS, Png, XSession, read_png, send_wm_delete,  # noqa: E402,F401
                           type_unicode, wait_for)
