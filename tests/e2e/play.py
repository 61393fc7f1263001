#!/usr/bin/env python3
"""play.py PROGRAM.EXE: runs a DOS program in a DOSBox window with the test bench's
configuration (and sound), from a scratch drive, for watching by eye."""
import os
import shutil
import subprocess
import sys
import tempfile

import dosbox


def main(program):
    root = tempfile.mkdtemp(prefix="dosbox-play-")
    try:
        name = os.path.basename(program).upper()
        _, _, home, config = dosbox.prepare(root, [program], {"RUN.BAT": [name]}, sound=True)
        return subprocess.call(["dosbox", "-conf", config], env=dict(os.environ, HOME=home))
    finally:
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
