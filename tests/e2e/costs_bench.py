#!/usr/bin/env python3
"""costs_bench.py DOS_BUILD HOST_COSTS: the show's flows (COSTS.EXE) in DOSBox at the test
bench's configuration and on the host's virtual PC, whose costs are DOSBox's
(platform/host/machine.h): what each takes on both and their ratio. A benchmark, not a test;
the polls' figures differ by design (the host jumps ahead where a poll would see nothing new)."""
import os
import subprocess
import sys
import tempfile

import dosbox
from whole_show_check import check_costs


def main(build, host_costs):
    with dosbox.Session([f"{build}/COSTS.EXE"], [dosbox.run("COSTS.EXE", "C")]) as box:
        box.wait_for("DONE.TXT", timeout_s=120)
        dos = box.read("COSTS.TXT")
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "host_costs.txt")
        subprocess.run([host_costs, path], check=True, timeout=120)
        with open(path) as f:
            host = f.read()
    for fault in check_costs(dos, host):
        print("note:", fault)


if __name__ == "__main__":
    main(*sys.argv[1:])
