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
        drive = os.path.join(root, "drive")
        captures = os.path.join(root, "capture")
        os.mkdir(drive)
        os.mkdir(captures)
        os.mkdir(os.path.join(root, "home"))
        name = os.path.basename(program).upper()
        shutil.copy(program, os.path.join(drive, name))
        with open(os.path.join(drive, "RUN.BAT"), "w", newline="\r\n") as f:
            f.write(f"{name}\n")
        config = os.path.join(root, "dosbox.conf")
        with open(config, "w") as f:
            f.write(dosbox.CONFIG.format(captures=captures, drive=drive, cycles=dosbox.CYCLES)
                    .replace("nosound=true", "nosound=false"))
        env = dict(os.environ, HOME=os.path.join(root, "home"))
        return subprocess.call(["dosbox", "-conf", config], env=env)
    finally:
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
