#!/usr/bin/env python3
"""Every program in the build, run as a careless or hostile user runs it: one table of cases
for each kind of mistake, each case one command with what it must give back.

  programs_test.py BIN SOURCE KIND

KIND is one of
  options   an unknown option, --help and --version, missing arguments
  numbers   numbers out of range or not numbers at all
  inputs    a folder, a device, an empty file, a file too large for its kind (a sparse 2 GiB
            file, which must be refused from its size, not read), a missing file, a file of
            another kind
  outputs   a device that refuses writes, a missing folder, a folder, a file-size limit: the
            run fails, an existing target keeps its bytes, and nothing partial is left
  stdout    standard output on a full device
  cut       Ctrl-C during a render, and a render without ffmpeg or without a display

Each failing case is named with what its run gave back."""
import os
import re
import resource
import shutil
import signal
import stat
import struct
import subprocess
import sys
import tempfile
import threading
import time

BIN, SOURCE, KIND = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2]), sys.argv[3]
BLOCKS = f"{SOURCE}/assets/blocks"
FONTS = f"{SOURCE}/assets/fonts"
MODULE = f"{BLOCKS}/rad_module.rad"
SCORE = f"{SOURCE}/assets/music/theme.score"
# The show cut short by Esc at its first page: the whole run is a few seconds under ASan.
SHORT_SHOW = ["--headless", "--quiet", "--esc-at", "11"]
FILE_SIZE_LIMIT = 64  # bytes: less than the smallest output, the credits block (110)
# A program that refuses a 2 GiB file from its size never holds anything near it in memory.
MOST_RESIDENT_BYTES = 512 << 20

failures = []


class Run:
    def __init__(self, code, out, err, resident_bytes):
        self.code, self.out, self.err, self.resident_bytes = code, out, err, resident_bytes

    def __str__(self):
        return f"exit {self.code}, stdout {self.out[-300:]!r}, stderr {self.err[-600:]!r}"


def run(args, cwd, stdout=None, env=None, file_size=None):
    """Runs a program of BIN to its end: its exit code (negative for a signal), its output and
    its peak memory. Output goes through pipes, which no file-size limit applies to."""
    def limits():
        if file_size is not None:
            resource.setrlimit(resource.RLIMIT_FSIZE, (file_size, file_size))
    process = subprocess.Popen([f"{BIN}/{args[0]}", *args[1:]], cwd=cwd,
                               stdout=stdout or subprocess.PIPE, stderr=subprocess.PIPE,
                               stdin=subprocess.DEVNULL, env=env, preexec_fn=limits)
    taken = {}
    readers = [threading.Thread(target=lambda name=name, pipe=pipe: taken.update(
        {name: pipe.read()})) for name, pipe in (("out", process.stdout), ("err", process.stderr))
        if pipe is not None]
    for reader in readers:
        reader.start()
    _, status, usage = os.wait4(process.pid, 0)
    process.returncode = os.waitstatus_to_exitcode(status)
    for reader in readers:
        reader.join()
    return Run(process.returncode, taken.get("out", b"").decode(errors="replace"),
               taken["err"].decode(errors="replace"), usage.ru_maxrss * 1024)


def check(name, ok, result):
    if ok:
        print(f"ok   {name}")
    else:
        print(f"FAIL {name}: {result}")
        failures.append(name)


def one_line(err):
    return len(err.splitlines()) == 1


def usage_fault(result, pattern):
    """Exit 2, the fault and the pointer to --help in one line on stderr, nothing on stdout."""
    return (result.code == 2 and re.search(pattern, result.err) is not None and
            one_line(result.err) and "--help lists the options)" in result.err and
            result.out == "")


def entries(folder):
    return sorted(os.listdir(folder))


# ---- Fixtures -----------------------------------------------------------------------------

def write(path, data):
    with open(path, "wb") as f:
        f.write(data)
    return path


def dro_file(path):
    """A DRO 2.0 capture of two writes: an instrument register, then a key-on."""
    codemap = bytes([0x20, 0xB0])
    pairs = bytes([0, 0x01, 1, 0x31])
    header = (b"DBRAWOPL" + struct.pack("<HHII", 2, 0, len(pairs) // 2, 0) +
              bytes([0, 0, 0, 0xFE, 0xFF, len(codemap)]))
    return write(path, header + codemap + pairs)


def module_of_version(version):
    """The tune's module with another version byte: a RAD 2.1 module, as far as its header
    says."""
    data = bytearray(open(MODULE, "rb").read())
    data[16] = version
    return bytes(data)


def fixtures(tmp):
    f = {
        "folder": f"{tmp}/a_folder",
        "device": "/dev/null",
        "empty": write(f"{tmp}/empty", b""),
        "missing": f"{tmp}/no_such_file",
        "binary": write(f"{tmp}/binary", b"\x7fELF\x00\x01\xff\xfe" * 64),
        "text": write(f"{tmp}/text", b"Dear diary, today I wrote a module.\n\n"),
        "log": write(f"{tmp}/good.log", b"# chip log\n10 20 01\n20 b0 31\n"),
        "dro": dro_file(f"{tmp}/good.dro"),
        "acc": write(f"{tmp}/good.acc", struct.pack("<ii", 0, 0)),
        "dac": write(f"{tmp}/good.dac", struct.pack("<hh", 0, 0)),
        "big": f"{tmp}/big",
        "empty_folder": f"{tmp}/empty_folder",
        "version 0x21": write(f"{tmp}/v21.rad", module_of_version(0x21)),
    }
    os.mkdir(f["folder"])
    os.mkdir(f["empty_folder"])
    with open(f["big"], "wb") as big:
        big.truncate(2 << 30)  # 2 GiB, sparse: no disk space, and reading it takes seconds
    return f


def full_device(tmp):
    """A device that refuses every write (ENOSPC), like /dev/full, made in the test's folder
    so that no fault of a program can harm the machine's own; None where nodes cannot be
    made."""
    path = f"{tmp}/full"
    try:
        os.mknod(path, 0o666 | stat.S_IFCHR, os.makedev(1, 7))
    except OSError:
        return None
    return path


# ---- options ------------------------------------------------------------------------------

ALL_PROGRAMS = ["intro", "radinfo", "radc", "dro", "fontc", "glyphsheet", "greetings",
                "picture", "contact_sheet", "tune_render", "opl2_bench", "render_bench",
                "opl2_compare", "radplay", "credits", "kit"]
# Each program with arguments that, without the unknown option, would start real work.
BOGUS = {
    "intro": ["--headless", "--bogus"],
    "radinfo": ["--bogus", MODULE],
    "radc": ["--bogus", SCORE, "-o", "m.rad"],
    "dro": ["--bogus", "x.dro"],
    "fontc": ["--bogus", "SRC"],
    "glyphsheet": ["--bogus", "out.bin"],
    "greetings": ["--bogus", "out.bin", "in.txt"],
    "picture": ["--bogus", "out.bin", "font.bin"],
    "contact_sheet": ["--bogus", BLOCKS, "."],
    "tune_render": ["--bogus", "t.wav"],
    "opl2_bench": ["--bogus"],
    "render_bench": ["--bogus"],
    "opl2_compare": ["--bogus", "a.log", "a.acc", "a.dac"],
    "radplay": ["--bogus", "--wav", "t.wav", MODULE],
    "credits": ["--bogus", "out.bin", "in.txt"],
    "kit": ["--bogus", "--check"],
}
NEED_ARGUMENTS = ["radinfo", "radc", "dro", "fontc", "glyphsheet", "greetings", "picture",
                  "contact_sheet", "tune_render", "opl2_compare", "radplay", "credits", "kit"]


def options(tmp):
    for program in ALL_PROGRAMS:
        for args, what in ((BOGUS[program], "an unknown option"),
                           (["--help"], "--help"), (["--version"], "--version")):
            cwd = tempfile.mkdtemp(dir=tmp)
            r = run([program, *args], cwd)
            left = entries(cwd)
            if what == "an unknown option":
                ok = usage_fault(r, "--bogus") and r.err.startswith(f"{program}: ")
            elif what == "--help":
                ok = r.code == 0 and "Usage:" in r.out and r.err == ""
            else:
                ok = r.code == 0 and re.match(rf"{program} \d+\.\d+", r.out) and r.err == ""
            check(f"{program} {' '.join(args)}: {what}, no file made", ok and left == [],
                  f"{r}; files {left}")
        if program in NEED_ARGUMENTS:
            r = run([program], tmp)
            check(f"{program} with no arguments", usage_fault(r, "required|give"), r)


# ---- numbers ------------------------------------------------------------------------------

def numbers(tmp):
    cases = []
    for bad in ["-100", "1e9", "abc", "nan", "inf", "", "5s"]:
        cases.append((["tune_render", "t.wav", bad], "TAIL_SECONDS"))
    for bad in ["abc", "-1", "1.5", "60001", "99999999999999999999"]:
        cases.append((["dro", "--compare", "a.dro", "b.log", "--tolerance-ms", bad],
                      "--tolerance-ms"))
    for bad in ["many", "-1", "1e9", "1000001"]:
        cases.append((["radinfo", "--trace", bad, MODULE], "--trace|TICKS"))
    for bad in ["-1", "1001", "six"]:
        cases.append((["opl2_compare", "--writes", bad, "a.log", "a.acc", "a.dac"], "--writes"))
    cases.append((["opl2_compare", "--without", "no-such-quirk", "a.log", "r"], "--without"))
    for option, bad in [("--seconds", "nan"), ("--seconds", "0"), ("--loops", "0"),
                        ("--loops", "1e3"), ("--start-at", "-1"), ("--wav-rate", "abc")]:
        cases.append((["radplay", "--wav", "t.wav", option, bad, MODULE], option))
    for option, bad in [("--wav-rate", "1e9"), ("--wav-rate", "abc"), ("--wav-rate", "0"),
                        ("--png-at", "abc:x.png"), ("--png-at", "5"), ("--png-at", "-1:x.png"),
                        ("--png-at", "nan:x.png"), ("--esc-at", "nan"), ("--esc-at", "-3")]:
        cases.append((["intro", "--headless", option, bad], option))
    for option, bad in [("--colours", "0"), ("--colours", "235"), ("--colours", "1.5"),
                        ("--colours", "abc"), ("--dither", "-0.1"), ("--dither", "1.5"),
                        ("--dither", "nan")]:
        cases.append((["kit", "--check", option, bad], option))
    for args, option in cases:
        cwd = tempfile.mkdtemp(dir=tmp)
        r = run(args, cwd)
        check(f"{' '.join(args)!r}: refused", usage_fault(r, option) and entries(cwd) == [],
              f"{r}; files {entries(cwd)}")


# ---- inputs -------------------------------------------------------------------------------

# Each reader with {} where the file goes, what it says of a file of another kind, and its
# exit code for a file it cannot take (1; 2 for opl2_compare, whose 1 means "they differ").
READERS = [
    (["radinfo", "{}"], "binary", "not a playable RAD 1.0 module"),
    (["radinfo", "--trace", "10", "{}"], "text", "not a playable RAD 1.0 module"),
    (["radc", "--figures", "{}"], "text", "not a playable RAD 1.0 module"),
    (["radc", "--figures", "{}"], "version 0x21", "version is not 0x10"),
    (["radinfo", "{}"], "version 0x21", "version is not 0x10"),
    (["radc", "{}", "-o", "OUT"], "binary", "not text"),
    (["radplay", "--wav", "OUT", "{}"], "binary", "not a playable RAD 1.0 module"),
    (["intro", "--headless", "--module", "{}"], "version 0x21", "version is not 0x10"),
    (["dro", "{}"], "text", "not a DRO file"),
    (["dro", "--chip-log", "{}"], "text", 'expected "clock register value"'),
    (["dro", "--chip-log", "{}"], "binary", "not text"),
    (["dro", "--compare", "{}", "LOG"], "text", "not a DRO file"),
    (["dro", "--compare", "DRO", "{}"], "text", 'expected "clock register value"'),
    (["fontc", "OUT", "{}"], "text", "expected a '= codes' header"),
    (["fontc", "OUT", "{}"], "binary", "not text"),
    (["glyphsheet", "OUT", "{}"], "text", "not a face FreeType can read"),
    (["greetings", "OUT", "{}"], "text", "a line is '|'"),
    (["greetings", "OUT", "{}"], "binary", "not text"),
    (["credits", "OUT", "{}"], "binary", "not text"),
    (["picture", "OUT", "{}"], "text", "a font is 4,096"),
    (["opl2_compare", "{}", "ACC", "DAC"], "text", 'expected "clock register value"', 2),
    (["opl2_compare", "LOG", "{}", "DAC"], "text", "not a whole number of 4-byte samples", 2),
]
WHAT_IS_WRONG = {
    "folder": "is a folder, not a file",
    "device": "is a device, not a file",
    "empty": "is empty",
    "big": r"2,147,483,648 bytes, too large for",
    "missing": "no such file",
}


def inputs(tmp):
    f = fixtures(tmp)
    for template, other_kind, other_message, *code in READERS:
        cases = dict(WHAT_IS_WRONG, **{other_kind: other_message})
        for kind, message in cases.items():
            path = f[kind]
            args = [a.replace("{}", path).replace("OUT", f"{tmp}/out").replace(
                "LOG", f["log"]).replace("DRO", f["dro"]).replace("ACC", f["acc"]).replace(
                "DAC", f["dac"]) for a in template]
            r = run(args, tmp)
            named = re.escape(path) + r"(:\d+)?: "
            ok = (r.code == (code[0] if code else 1) and one_line(r.err) and r.err.startswith(f"{args[0]}: ") and
                  re.search(named + ".*" + message, r.err) is not None and
                  not os.path.exists(f"{tmp}/out"))
            if kind == "big":
                ok = ok and r.resident_bytes < MOST_RESIDENT_BYTES
            check(f"{' '.join(template)} on {kind}: one line", ok,
                  f"{r}; peak memory {r.resident_bytes >> 20} MiB")
    # The folder of blocks, and one block that is not what it should be.
    broken = tempfile.mkdtemp(dir=tmp)
    for name in os.listdir(BLOCKS):
        shutil.copy(f"{BLOCKS}/{name}", broken)
    write(f"{broken}/glyph_sheet.bin", b"\0" * 100)
    out = tempfile.mkdtemp(dir=tmp)
    for blocks, message in [(f["missing"], "no folder"), (f["empty"], "is not a folder"),
                            (f["empty_folder"], "picture_stream.bin: no such file"),
                            (broken, "glyph_sheet.bin: 100 bytes; the block is 19,580")]:
        r = run(["contact_sheet", blocks, out], tmp)
        check(f"contact_sheet on {os.path.basename(blocks)}: one line",
              r.code == 1 and one_line(r.err) and message in r.err and entries(out) == [], r)


# ---- outputs ------------------------------------------------------------------------------

# Each writer with {} where its output goes, and whether every fault is tried on it or only
# the faults of the path (which a program whose run is long checks before it starts; its file
# is written as the others' are).
WRITERS = [
    (["intro", *SHORT_SHOW, "--png-at", "1:{}"], "every fault"),
    (["intro", *SHORT_SHOW, "--wav", "{}"], "every fault"),
    (["intro", *SHORT_SHOW, "--opl-log", "{}"], "every fault"),
    (["intro", "--quiet", "--video", "{}"], "the path"),
    (["radc", SCORE, "-o", "{}"], "every fault"),
    (["radplay", "--seconds", "1", "--wav", "{}", MODULE], "every fault"),
    (["radplay", "--seconds", "1", "--wav", "/dev/null", "--opl-log", "{}", MODULE], "every fault"),
    (["fontc", "{}", f"{FONTS}/text_font.txt", f"{FONTS}/cp437.txt"], "every fault"),
    (["glyphsheet", "{}"], "every fault"),
    (["greetings", "{}", f"{SOURCE}/assets/greetings.txt"], "every fault"),
    (["credits", "{}", f"{SOURCE}/assets/credits.txt"], "every fault"),
    (["picture", "{}", f"{BLOCKS}/text_font.bin"], "every fault"),
    (["tune_render", "{}", "0"], "the path"),
    (["opl2_bench", "--wav", "{}"], "the path"),
]
PRECIOUS = b"a file that was here before\n"


def outputs(tmp):
    device = full_device(tmp)
    for template, faults in WRITERS:
        label = " ".join(template)
        work = tempfile.mkdtemp(dir=tmp)
        os.mkdir(f"{work}/a_folder")
        target = f"{work}/target"

        def attempt(path, **limits):
            return run([a.replace("{}", path) for a in template], work, **limits)

        cases = [("a missing folder", f"{work}/no_folder/target", {}, "no folder"),
                 ("a folder", f"{work}/a_folder", {}, "is a folder")]
        if faults == "every fault":
            cases.append(("a file-size limit", target, {"file_size": FILE_SIZE_LIMIT},
                          "File too large"))
            if device:
                cases.append(("a full device", device, {}, "No space left on device"))
        for what, path, limits, message in cases:
            for existing in ([False, True] if what == "a file-size limit" else [False]):
                if existing:
                    write(target, PRECIOUS)
                before = entries(work)
                r = attempt(path, **limits)
                kept = not existing or open(target, "rb").read() == PRECIOUS
                ok = (r.code == 1 and f"cannot write {path}: {message}" in r.err and kept and
                      entries(work) == before and (device is None or stat.S_ISCHR(
                          os.stat(device).st_mode)))
                check(f"{label}: {what}{' over an existing file' if existing else ''}", ok,
                      f"{r}; target kept {kept}; files {before} -> {entries(work)}")
                if existing:
                    os.remove(target)
    # The same writes without faults: each file whole, nothing else beside it.
    for template, faults in WRITERS:
        if faults == "the path":
            continue
        work = tempfile.mkdtemp(dir=tmp)
        r = run([a.replace("{}", f"{work}/target") for a in template], work)
        check(f"{' '.join(template)}: written", r.code == 0 and entries(work) == ["target"] and
              os.path.getsize(f"{work}/target") > 0, f"{r}; files {entries(work)}")
    # Sheets into a folder: the folder must be there, and a file-size limit leaves no sheet.
    for what, out, limits, message in [
            ("a missing folder", f"{tmp}/no_folder", {}, "no folder"),
            ("a file", write(f"{tmp}/a_file", b"x"), {}, "is not a folder"),
            ("a file-size limit", tempfile.mkdtemp(dir=tmp), {"file_size": FILE_SIZE_LIMIT},
             "File too large")]:
        r = run(["contact_sheet", BLOCKS, out], tmp, **limits)
        left = entries(out) if os.path.isdir(out) else []
        check(f"contact_sheet into {what}", r.code == 1 and message in r.err and not any(
            name.startswith(".") for name in left), f"{r}; files {left}")


# ---- stdout -------------------------------------------------------------------------------

def stdout(tmp):
    f = fixtures(tmp)
    cases = [
        ["intro", *SHORT_SHOW, "--timeline"],
        ["radinfo", MODULE],
        ["radinfo", "--trace", "100", MODULE],
        ["radc", SCORE, "-o", f"{tmp}/m.rad"],
        ["radc", "--figures", MODULE],
        ["dro", f["dro"]],
        ["dro", "--chip-log", f["log"]],
        ["picture", f"{tmp}/p.bin", f"{BLOCKS}/text_font.bin"],
        ["fontc", "--help"],
        ["radplay", "--seconds", "1", "--wav", "/dev/null", MODULE],
    ]
    for args in cases:
        with open("/dev/full", "w") as full:
            r = run(args, tmp, stdout=full)
        check(f"{' '.join(args)} > /dev/full", r.code == 1 and
              re.search(rf"^{args[0]}: cannot write standard output(: No space left on device)?$",
                        r.err, re.M) is not None and one_line(r.err), r)


# ---- cut ----------------------------------------------------------------------------------

def riff_whole(path):
    data = open(path, "rb").read()
    return (len(data) > 44 and data[:4] == b"RIFF" and
            struct.unpack("<I", data[4:8])[0] == len(data) - 8 and
            struct.unpack("<I", data[40:44])[0] == len(data) - 44)


def cut(tmp):
    # Ctrl-C once the render is under way: the video is not written, its temporary folder and
    # file are gone, the sound and the chip log are written whole up to that moment.
    work = tempfile.mkdtemp(dir=tmp)
    scratch = tempfile.mkdtemp(dir=tmp)
    env = dict(os.environ, TMPDIR=scratch)
    intro = subprocess.Popen([f"{BIN}/intro", "--video", "v.mp4", "--wav", "s.wav",
                              "--opl-log", "c.log"], cwd=work, env=env, stdin=subprocess.DEVNULL,
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    try:
        # The progress bar shows once the render has taken a second: the encoder is running.
        shown = intro.stderr.read1(4096)
        time.sleep(1)
        intro.send_signal(signal.SIGINT)
        out, err = intro.communicate(timeout=120)
    finally:
        if intro.poll() is None:
            intro.kill()
            intro.wait()
    out, err = out.decode(), (shown + err).decode(errors="replace")
    log_whole = os.path.exists(f"{work}/c.log") and open(f"{work}/c.log").read().endswith("\n")
    check("Ctrl-C during --video", intro.returncode == 130 and "cut short" in err and
          "v.mp4 not written" in err and entries(work) == ["c.log", "s.wav"] and
          riff_whole(f"{work}/s.wav") and log_whole and entries(scratch) == [] and
          "sound, up to" in out, f"exit {intro.returncode}, stdout {out!r}, stderr "
          f"{err[-400:]!r}; files {entries(work)}, temporary {entries(scratch)}")

    # No ffmpeg: said before anything is rendered, nothing made.
    for args, env, message in [
            (["intro", "--video", "v.mp4"], dict(os.environ, PATH="/nonexistent"),
             "--video needs ffmpeg, which is not installed"),
            (["intro"], {k: v for k, v in dict(os.environ, PATH="/nonexistent").items()
                         if k not in ("DISPLAY", "WAYLAND_DISPLAY")},
             "no display, and no ffmpeg.*apt-get install ffmpeg.*--wav")]:
        work = tempfile.mkdtemp(dir=tmp)
        env["TMPDIR"] = scratch
        r = run(args, work, env=env)
        check(f"{' '.join(args)} without ffmpeg", r.code == 1 and one_line(r.err) and
              re.search(message, r.err) is not None and entries(work) == [] and
              entries(scratch) == [], f"{r}; files {entries(work)}")


def main():
    with tempfile.TemporaryDirectory() as tmp:
        {"options": options, "numbers": numbers, "inputs": inputs, "outputs": outputs,
         "stdout": stdout, "cut": cut}[KIND](tmp)
    if failures:
        sys.exit(f"{len(failures)} failed: " + "; ".join(failures))


if __name__ == "__main__":
    main()
