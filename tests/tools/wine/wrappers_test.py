"""The Windows tests' wrappers against stand-ins for wine: which programs tools/wine/run starts
once more, what it says and which status it hands CTest; tools/wine/dpi's set-up and prefix."""

import os
import shlex
import subprocess
import tempfile
import unittest

SOURCE = os.environ.get(
    "LYRANT_SOURCE_DIR", os.path.join(os.path.dirname(__file__), "..", "..", ".."))
RUN = os.path.join(SOURCE, "tools", "wine", "run")

PASSED = "[  PASSED  ] 1 test."
FAILED = "[  FAILED  ] 1 test, listed below:"
EXIT_CHECK = ("Inconsistency detected by ld.so: dl-fini.c: 87: _dl_fini: Assertion "
              "`ns != LM_ID_BASE || i == nloaded' failed!")


def stand_in(folder, starts):
    """A `wine` that plays one (output lines, status) per start and counts its starts."""
    lines = ['#!/bin/bash', f'count="{folder}/starts"',
             'n=$(cat "$count" 2>/dev/null || echo 0)', 'echo $((n + 1)) > "$count"',
             'case $n in']
    for index, (output, status) in enumerate(starts):
        body = "; ".join(f"echo {shlex.quote(line)}" for line in output) or ":"
        lines.append(f"  {index}) {body}; exit {status} ;;")
    lines += ['esac', 'exit 99']
    path = os.path.join(folder, "wine")
    with open(path, "w") as script:
        script.write("\n".join(lines) + "\n")
    os.chmod(path, 0o755)


class WineRunTest(unittest.TestCase):
    def run_with(self, starts):
        with tempfile.TemporaryDirectory() as folder:
            stand_in(folder, starts)
            environment = dict(os.environ, PATH=folder + os.pathsep + os.environ["PATH"],
                               TMPDIR=folder)
            result = subprocess.run([RUN, "program.exe", "--flag"], env=environment,
                                    capture_output=True, text=True, timeout=60)
            with open(os.path.join(folder, "starts")) as count:
                starts_made = int(count.read())
            leftovers = [name for name in os.listdir(folder) if name.startswith("lyrant-wine-run")]
        self.assertEqual(leftovers, [], "the output file is removed")
        return result, starts_made

    def test_decisions(self):
        # (what each start writes and ends with, starts expected, status expected, notice)
        cases = [
            ("a passed program runs once", [([PASSED], 0)], 1, 0, None),
            ("a failed program keeps its failure", [([FAILED], 1)], 1, 1, None),
            ("nothing written and status 1: started once more",
             [([], 1), ([PASSED], 0)], 2, 0, "before the program reached its main"),
            ("nothing written twice: the second status stands",
             [([], 1), ([], 1)], 2, 1, "again before the program wrote anything"),
            ("the exit check after a pass: started once more",
             [([PASSED, EXIT_CHECK], 127), ([PASSED], 0)], 2, 0, "failed its check"),
            ("the exit check after a failure keeps the failure",
             [([FAILED, EXIT_CHECK], 127)], 1, 127, None),
            ("the exit check not at the end keeps the status",
             [([EXIT_CHECK, "more"], 3)], 1, 3, None),
            ("a crash after output keeps its status", [(["started"], 139)], 1, 139, None),
            ("a retried program that fails keeps that failure",
             [([PASSED, EXIT_CHECK], 127), ([FAILED], 1)], 2, 1, "failed its check"),
        ]
        for name, starts, expected_starts, expected_status, notice in cases:
            with self.subTest(name):
                result, starts_made = self.run_with(starts)
                self.assertEqual(starts_made, expected_starts)
                self.assertEqual(result.returncode, expected_status)
                if notice is None:
                    self.assertNotIn("tools/wine/run:", result.stderr)
                else:
                    self.assertIn(notice, result.stderr)
                # Everything a start wrote reaches CTest.
                for output, _ in starts[:expected_starts]:
                    for line in output:
                        self.assertIn(line, result.stdout)


DPI = os.path.join(SOURCE, "tools", "wine", "dpi")


def dpi_stand_ins(folder, failing_reg_adds):
    """wine, wineboot and wineserver for tools/wine/dpi: `wine reg add` fails its first
    `failing_reg_adds` times; the program prints the prefix and resolution it runs with."""
    with open(os.path.join(folder, "wine"), "w") as script:
        script.write(f"""#!/bin/bash
if [ "$1" = reg ]; then
  n=$(cat "{folder}/reg" 2>/dev/null || echo 0); echo $((n + 1)) > "{folder}/reg"
  [ "$n" -lt {failing_reg_adds} ] && exit 1
  exit 0
fi
[ "$1" = cmd ] && exit 0
echo "program $* in $WINEPREFIX at $LYRANT_EXPECTED_DPI"
""")
    for name in ("wine", "wineboot", "wineserver"):
        path = os.path.join(folder, name)
        if name != "wine":
            with open(path, "w") as script:
                script.write("#!/bin/bash\nexit 0\n")
        os.chmod(path, 0o755)


class WineDpiTest(unittest.TestCase):
    def run_dpi(self, failing_reg_adds):
        with tempfile.TemporaryDirectory() as folder:
            dpi_stand_ins(folder, failing_reg_adds)
            prefix = os.path.join(folder, "prefix")
            environment = dict(os.environ, PATH=folder + os.pathsep + os.environ["PATH"],
                               TMPDIR=folder, LYRANT_WINE_PREFIX=prefix)
            result = subprocess.run([DPI, "144", "board.exe", "--flag"], env=environment,
                                    capture_output=True, text=True, timeout=60)
            return result, prefix

    def test_a_set_up_step_that_fails_once_is_tried_again_and_the_program_runs_in_its_prefix(self):
        result, prefix = self.run_dpi(failing_reg_adds=1)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn(f"program board.exe --flag in {prefix}-dpi at 144", result.stdout)

    def test_a_set_up_step_that_fails_twice_is_named_and_the_program_never_starts(self):
        result, _ = self.run_dpi(failing_reg_adds=2)
        self.assertNotEqual(result.returncode, 0)
        self.assertIn("tools/wine/dpi: 'wine reg add", result.stderr)
        self.assertNotIn("program", result.stdout)


if __name__ == "__main__":
    unittest.main()
