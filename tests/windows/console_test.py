"""kestavo-grade.exe in a Windows console (under wine), read back as the
console shows it by the console probe: a message naming a file "ü" and "✓"
are in, a graded list on standard output and the summary's bars show as
their characters, the same text that the program writes into a pipe as
UTF-8; the console's code page is put back as it was.

    console_test.py WINE_RUN CONSOLE_PROBE KESTAVO_GRADE_EXE
"""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

WINE_RUN, PROBE, PROGRAM = sys.argv[1:4]


class ConsoleTest(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="kestavo-console-")
        self.addCleanup(shutil.rmtree, self.work, ignore_errors=True)
        with open(os.path.join(self.work, "Zoë ✓.csv"), "w", encoding="utf-8") as out:
            out.write("Name,Mark\nZoë ✓,30\nJürgen,absent\n")

    def in_console(self, code_page, args):
        """The console's lines between the code pages, the code pages and the status."""
        report = os.path.join(self.work, "console.txt")
        subprocess.run([WINE_RUN, PROBE, report, str(code_page), PROGRAM] + args, check=True,
                       cwd=self.work, timeout=60, capture_output=True)
        with open(report, encoding="utf-8") as shown:
            lines = shown.read().splitlines()
        before, after, status = lines[0], lines[-2], lines[-1]
        return lines[1:-2], before, after, status

    def through_pipes(self, args):
        """What the program writes when its output and error are pipes, as text."""
        done = subprocess.run([WINE_RUN, PROGRAM] + args, cwd=self.work, timeout=60,
                              capture_output=True)
        text = done.stdout.decode("utf-8") + done.stderr.decode("utf-8")
        return [line.rstrip() for line in text.replace("\r\n", "\n").splitlines()], done.returncode

    def test_a_message_naming_a_file_shows_its_characters(self):
        args = ["--full-mark", "40", "Klasse-ü-✓.csv"]
        shown, before, after, status = self.in_console(437, args)
        said, code = self.through_pipes(args)
        self.assertEqual(len(said), 1)
        self.assertIn("Klasse-ü-✓.csv", said[0])
        self.assertEqual(shown, said)
        self.assertEqual((before, after, status),
                         ("code page before: 437", "code page after: 437", f"status: {code}"))

    def test_a_list_on_standard_output_and_its_summary_show_their_characters(self):
        args = ["--full-mark", "40", "--summary", "Zoë ✓.csv"]
        shown, before, after, status = self.in_console(850, args)
        written, code = self.through_pipes(args)
        self.assertIn("Zoë ✓,30,75 %,C+,2.30,Fair,Third Class", shown)
        self.assertTrue(any("█" in line for line in shown), shown)
        # A pipe gets the list first, then the messages: the console, as they were written.
        self.assertEqual(sorted(shown), sorted(written))
        self.assertEqual((before, after, status),
                         ("code page before: 850", "code page after: 850", f"status: {code}"))


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]])
