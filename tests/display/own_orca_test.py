"""The other Orcas that own_orca.py lets Orca see: only those under its own
process name on its own display, never itself, never one named orca."""

import os
import shutil
import subprocess
import tempfile
import unittest
from unittest import mock

import own_orca
from xdriver import end


class OtherOrcasTest(unittest.TestCase):

    def setUp(self):
        work = tempfile.mkdtemp(prefix="ccv-own-orca-")
        self.addCleanup(shutil.rmtree, work)
        self.work = work

    def process(self, name, display):
        """A process of this user under `name`, on `display`."""
        program = os.path.join(self.work, name)
        if not os.path.exists(program):
            os.symlink(shutil.which("sleep"), program)
        started = subprocess.Popen([program, "60"], env={"DISPLAY": display})
        self.addCleanup(end, started)
        return started.pid

    def test_only_its_own_name_on_its_own_display(self):
        cases = [
            # name, display, counted
            (own_orca.NAME, ":41", True),
            (own_orca.NAME, ":42", False),
            (own_orca.NAME, ":410", False),
            ("orca", ":41", False),
        ]
        pids = {self.process(name, display): (name, display, counted) for name, display, counted in cases}
        with mock.patch.dict(os.environ, {"DISPLAY": ":41"}):
            seen = set(own_orca.other_orcas())
        for pid, (name, display, counted) in pids.items():
            with self.subTest(name=name, display=display):
                self.assertEqual(pid in seen, counted)

    def test_never_itself(self):
        with mock.patch.object(own_orca.os, "getpid", return_value=self.process(own_orca.NAME, ":43")), \
                mock.patch.dict(os.environ, {"DISPLAY": ":43"}):
            self.assertEqual(own_orca.other_orcas(), [])


if __name__ == "__main__":
    unittest.main()
