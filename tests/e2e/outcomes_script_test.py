#!/usr/bin/env python3
"""scripts/outcomes on the golden files: a driver compared with itself changes nothing; a driver
that answers one line differently is reported with that line, its options and both outcomes;
a line whose digits differ from run to run is compared with its digits masked; a driver that
ends early is reported from the line it did not answer.

  outcomes_script_test.py PATH/TO/zv-eval
"""
import os
import pathlib
import subprocess
import sys
import tempfile
import unittest

ROOT = pathlib.Path(__file__).resolve().parents[2]
DRIVER = None


class OutcomesScript(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.addCleanup(self.folder.cleanup)

    def wrapper(self, name, filter_command):
        """A driver that passes zv-eval's output through a shell filter."""
        path = pathlib.Path(self.folder.name) / name
        path.write_text(f'#!/bin/sh\n"{DRIVER}" "$@" | {filter_command}\n')
        path.chmod(0o755)
        return path

    def outcomes(self, old, new):
        done = subprocess.run([sys.executable, str(ROOT / "scripts" / "outcomes"), "--corpus",
                               "golden", "--base-bin", str(old), "--new-bin", str(new)],
                              capture_output=True, text=True, timeout=600)
        return done.returncode, done.stdout, done.stderr

    def test_the_same_driver_changes_nothing(self):
        code, out, err = self.outcomes(DRIVER, DRIVER)
        self.assertEqual(code, 0, out + err)
        self.assertEqual(out, "")
        self.assertIn(" 0 changed", err)

    def test_a_changed_outcome_is_reported_with_its_options(self):
        changed = self.wrapper("changed", "sed 's/^ 1024$/ 1025/'")
        code, out, err = self.outcomes(DRIVER, changed)
        self.assertEqual(code, 1, err)
        self.assertIn("== operators.golden:", out)
        self.assertIn("[--lang en]", out)
        self.assertIn("   > 2^1e1\n     old:  1024\n     new:  1025\n", out)

    def test_digits_that_differ_from_run_to_run_are_masked(self):
        # The process id stands for a random value: another in every run, old or new.
        random = self.wrapper("random", "sed \"s/^ 1024$/ $$/\"")
        code, out, err = self.outcomes(random, random)
        self.assertEqual(code, 0, out + err)
        self.assertIn(" 0 changed", err)
        self.assertNotIn(" 0 compared with digits masked", err)

    def test_a_driver_that_ends_early_is_reported_where_it_stopped(self):
        short = self.wrapper("short", "head -n 2; exit 3")
        code, out, err = self.outcomes(DRIVER, short)
        self.assertEqual(code, 1, err)
        self.assertIn("new: <ended: exit code 3>", out)

    def variants(self, driver):
        done = subprocess.run([sys.executable, str(ROOT / "scripts" / "outcomes"), "--variants",
                               "--corpus", "golden", "--new-bin", str(driver)],
                              capture_output=True, text=True, timeout=600)
        return done.returncode, done.stdout, done.stderr

    def test_a_variant_answered_otherwise_is_reported_with_its_line(self):
        # A driver that reads "(2)" as "(5)": the brackets variant of "2^1e1" differs.
        path = pathlib.Path(self.folder.name) / "brackets"
        path.write_text(f'#!/bin/sh\nsed -u "s/(2)/(5)/g" | "{DRIVER}" "$@"\n')
        path.chmod(0o755)
        code, out, err = self.variants(path)
        self.assertEqual(code, 1, err)
        self.assertIn("   > 2^1e1\n      1024\n", out)
        self.assertIn("   ~ brackets: (2)^(1e1)\n      9765625\n", out)
        self.assertIn("variants differing: blanks", err)


if __name__ == "__main__":
    DRIVER = pathlib.Path(sys.argv.pop(1)).resolve()
    unittest.main()
