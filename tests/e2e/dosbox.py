"""DOSBox 0.74 under Xvfb as a test bench for DOS programs.

A Session copies programs into a scratch drive, writes RUN.BAT from the steps it is given,
starts its own Xvfb (on a free display it holds the lock of) and DOSBox with our configuration,
and offers what a check needs while the batch runs:

    with Session(files=[exe], steps=[run("INTRO.EXE", "A")]) as box:
        t0 = box.wait_for("A.GO")            # the moment the program was started
        box.sleep_until(t0 + 1.0)
        shot = box.screenshot()              # Ctrl+F5: png.Image, exact palette indices
        box.wait_for("DONE.TXT")
        assert box.exit_code("A") == 0       # the IF ERRORLEVEL ladder of RC.BAT

Also key("space"), press("Escape") and release("Escape"), hold_until("Escape", "A.RC"),
window_size(), wave capture (Ctrl+F6), raw OPL capture (Ctrl+Alt+F7, a .dro file for
tools/dro) and video capture (Ctrl+Alt+F5, AVI files: avi.py). Times are host wall-clock seconds: DOSBox with fixed cycles runs its emulated time at about
real time, so "show time" t is about t0 + t. Every process is ended by its own id when the
session closes, on success, failure or timeout.
"""
import ctypes
import os
import shutil
import signal
import subprocess
import tempfile
import time

import png

CYCLES = 30000

CONFIG = """\
[sdl]
output=surface
usescancodes=false
[dosbox]
machine=svga_s3
captures={captures}
[render]
scaler=none
aspect=false
frameskip=0
[cpu]
core=normal
cycles=fixed {cycles}
[mixer]
nosound=true
[sblaster]
sbtype=sb16
oplmode=opl2
[autoexec]
mount c "{drive}"
c:
RUN.BAT
"""


class Failure(Exception):
    pass


def report(faults):
    """Prints each fault of a check; raises Failure when there is any."""
    for fault in faults:
        print("fault:", fault)
    if faults:
        raise Failure(f"{len(faults)} faults")


def _png_is_whole(path):
    """A PNG ends with its IEND chunk: length 0, the type, the CRC AE 42 60 82."""
    with open(path, "rb") as f:
        f.seek(0, os.SEEK_END)
        if f.tell() < 12:
            return False
        f.seek(-12, os.SEEK_END)
        return f.read() == b"\0\0\0\0IEND\xaeB`\x82"


# ---- Steps of RUN.BAT ----------------------------------------------------------------------
# Markers are files the batch writes on the mounted drive; the session polls for them.

def marker(name):
    """Writes file NAME (8.3) on the drive."""
    return [f"ECHO {name} >{name}"]


def run(program, tag, output=None):
    """TAG: up to 8 letters. Writes TAG.GO, runs the program (its console output into OUTPUT if given), then its
    exit code into TAG.RC."""
    redirect = f" >{output}" if output else ""
    return marker(f"{tag}.GO") + [f"{program}{redirect}", f"CALL RC.BAT {tag}.RC"]


def pause(tag):
    """Writes TAG.KEY and waits for a key (send one with key("space"))."""
    return marker(f"{tag}.KEY") + ["PAUSE >NUL"]


def _exit_code_batch():
    # IF ERRORLEVEL n holds for codes >= n, and DOSBox applies a redirection even when the IF
    # is false: jump first, write after.
    lines = [f"IF ERRORLEVEL {n} GOTO C{n}" for n in range(255, 0, -1)]
    lines += ["ECHO 0 >%1", "GOTO END"]
    for n in range(1, 256):
        lines += [f":C{n}", f"ECHO {n} >%1", "GOTO END"]
    return lines + [":END"]


def prepare(root, files, batches, cycles=CYCLES, sound=False):
    """Lays out a DOSBox run in folder root: drive/ with the files and the batch files
    ({name: lines}; RUN.BAT is started), capture/, a scratch home/ (DOSBox writes its own
    config there on first start) and dosbox.conf. Returns the paths (drive, capture, home,
    config)."""
    drive, captures, home = (os.path.join(root, d) for d in ("drive", "capture", "home"))
    for d in (drive, captures, home):
        os.mkdir(d)
    for f in files:
        shutil.copy(f, os.path.join(drive, os.path.basename(f).upper()))
    for name, lines in batches.items():
        with open(os.path.join(drive, name), "w", newline="\r\n") as f:
            f.write("\n".join(lines) + "\n")
    config = os.path.join(root, "dosbox.conf")
    with open(config, "w") as f:
        text = CONFIG.format(captures=captures, drive=drive, cycles=cycles)
        f.write(text.replace("nosound=true", "nosound=false") if sound else text)
    return drive, captures, home, config


def compare_opl(dro_tool, dro_path, chip_log_path, tolerance_ms=3, prefix=False):
    """Runs `dro --compare` on a capture and a chip log of ours ("clock register value" in
    hex): returns (whether they agree, what the tool said)."""
    command = [dro_tool, "--compare", dro_path, chip_log_path, "--tolerance-ms", str(tolerance_ms)]
    result = subprocess.run(command + (["--prefix"] if prefix else []), capture_output=True,
                            text=True, timeout=60)
    return result.returncode == 0, (result.stdout + result.stderr).strip()


def _exit_on_parent_death():
    # If the harness itself is killed, its children follow (PR_SET_PDEATHSIG).
    ctypes.CDLL(None).prctl(1, signal.SIGTERM)


def _on_timeout(signum, frame):
    raise Failure("timed out")


class Session:
    def __init__(self, files, steps, timeout_s=150, cycles=CYCLES, sound=False):
        self.files = files
        self.steps = [line for step in steps for line in step]
        self.timeout_s = timeout_s
        self.cycles = cycles
        self.sound = sound
        self.processes = []
        self.window = None
        self.displays_tried = set()

    # ---- Life cycle ----

    def __enter__(self):
        signal.signal(signal.SIGALRM, _on_timeout)
        signal.signal(signal.SIGTERM, _on_timeout)
        signal.alarm(self.timeout_s)
        # On a crowded machine DOSBox now and then cannot open its fresh X display, or comes up
        # without its window: start again, a moment later and on another display, before
        # giving up.
        for attempt in range(3):
            if attempt:
                time.sleep(attempt)
            self.root = tempfile.mkdtemp(prefix="dosbox-")
            try:
                self._start()
                return self
            except Failure as error:
                starting = str(error) == "DOSBox ended early" or \
                    str(error).startswith("no DOSBox window")
                if attempt == 2 or not starting:
                    self.__exit__(type(error), error, error.__traceback__)
                    raise
                self._close()
            except BaseException as error:
                self.__exit__(type(error), error, error.__traceback__)
                raise

    def __exit__(self, kind, error, trace):
        signal.alarm(0)
        if kind is not None:
            self._describe()
        self._close()
        return False

    def _close(self):
        for process in reversed(self.processes):
            self._end(process)
        self.processes = []
        if os.environ.get("KEEP_DOSBOX_FILES"):
            print(f"files kept in {self.root}")
        else:
            shutil.rmtree(self.root, ignore_errors=True)

    def _describe(self):
        """What a failed check leaves to look at: the drive's files and DOSBox's own words."""
        if getattr(self, "display", None):
            print("display:", self.display)
        drive = getattr(self, "drive", None)
        if drive and os.path.isdir(drive):
            print("drive:", " ".join(sorted(os.listdir(drive))))
        log = os.path.join(self.root, "dosbox.log")
        if os.path.exists(log):
            with open(log, errors="replace") as f:
                lines = [line for line in f if not line.startswith("ALSA")]
            print("dosbox.log:", "".join(lines[-10:]), sep="\n", end="")

    def _end(self, process):
        if process.poll() is None:
            process.terminate()  # SIGTERM lets DOSBox finish its capture files
            try:
                process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()

    def _start(self):
        batches = {"RC.BAT": _exit_code_batch(),
                   "RUN.BAT": ["@ECHO OFF"] + self.steps + marker("DONE.TXT")}
        self.drive, self.captures, home, config = prepare(self.root, self.files, batches,
                                                           self.cycles, self.sound)

        self.display = self._start_xvfb()
        self.env = dict(os.environ, DISPLAY=self.display, HOME=home)
        self.env.pop("SDL_VIDEODRIVER", None)
        log = open(os.path.join(self.root, "dosbox.log"), "w")
        self.processes.append(subprocess.Popen(
            ["dosbox", "-conf", config], env=self.env, cwd=self.root, stdin=subprocess.DEVNULL,
            stdout=log, stderr=subprocess.STDOUT, preexec_fn=_exit_on_parent_death))
        self.window = self._focus_window()
        # Under Xvfb's default keymap Ctrl+Alt+F-keys switch consoles and never reach DOSBox.
        self._x(["xdotool", "key", "shift"])
        self._x(["setxkbmap", "-option", "srvrkeys:none"])

    def _focus_window(self, timeout_s=45):
        """Finds DOSBox's window and gives it the keyboard. DOSBox replaces its window while
        it starts: a search or focus that meets the old one as it goes fails, so try again.
        On a busy machine one start once went 30 s without it: the failure names the windows
        there are, and the session starts DOSBox again."""
        deadline = time.monotonic() + timeout_s
        while True:
            found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "DOSBox"],
                                   env=self.env, capture_output=True, text=True, timeout=30)
            windows = found.stdout.split()
            if found.returncode == 0 and windows:
                focus = subprocess.run(["xdotool", "windowfocus", "--sync", windows[0]],
                                       env=self.env, capture_output=True, timeout=30)
                if focus.returncode == 0:
                    return windows[0]
            self._check_running()
            if time.monotonic() > deadline:
                named = subprocess.run(["xdotool", "search", "--name", "."], env=self.env,
                                       capture_output=True, text=True, timeout=30)
                raise Failure(f"no DOSBox window to focus in {timeout_s} s (windows: "
                              f"{' '.join(named.stdout.split()) or 'none'})")
            time.sleep(0.1)

    def _start_xvfb(self):
        # Xvfb -displayfd alone takes no lock file (/tmp/.X<n>-lock) for the display it picks,
        # so two at once can pick the same one. Named displays are locked: try free-looking
        # numbers until one Xvfb holds its lock; -displayfd says when it listens.
        first = 100 + os.getpid() % 400
        for number in list(range(first, 1000)) + list(range(100, first)):
            if number in self.displays_tried or os.path.exists(f"/tmp/.X{number}-lock") or \
                    os.path.exists(f"/tmp/.X11-unix/X{number}"):
                continue
            self.displays_tried.add(number)
            read_end, write_end = os.pipe()
            xvfb = subprocess.Popen(
                ["Xvfb", f":{number}", "-displayfd", str(write_end), "-screen", "0",
                 "1024x768x24", "-nolisten", "tcp"], pass_fds=(write_end,),
                stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                preexec_fn=_exit_on_parent_death)
            os.close(write_end)
            with os.fdopen(read_end) as f:
                reported = f.readline().strip()  # empty when Xvfb gave up
            if reported == str(number):
                self.processes.append(xvfb)
                return f":{number}"
            self._end(xvfb)
        raise Failure("no free X display")

    def _x(self, command):
        return subprocess.run(command, env=self.env, check=True, capture_output=True,
                              text=True, timeout=30).stdout

    # ---- Watching the batch ----

    def path(self, name):
        """The host path of a file on the DOS drive (DOS names are upper case)."""
        return os.path.join(self.drive, name.upper())

    def wait_for(self, name, timeout_s=60):
        """Waits until the batch has written file NAME; returns when it was seen."""
        deadline = time.monotonic() + timeout_s
        while time.monotonic() < deadline:
            if self.done(name):
                return time.monotonic()
            self._check_running()
            time.sleep(0.01)
        raise Failure(f"no {name} within {timeout_s} s")

    def done(self, name):
        """Whether the batch has written file NAME yet."""
        return os.path.exists(self.path(name))

    def done_by(self, name, moment):
        """Waits until file NAME is written or the moment has come; whether it was written."""
        while time.monotonic() < moment:
            if self.done(name):
                return True
            self._check_running()
            time.sleep(0.01)
        return self.done(name)

    def exit_code(self, tag):
        self.wait_for(f"{tag}.RC")
        with open(self.path(f"{tag}.RC")) as f:
            return int(f.read().split()[0])

    def read(self, name):
        with open(self.path(name), errors="replace") as f:
            return f.read()

    def sleep_until(self, moment):
        delay = moment - time.monotonic()
        if delay > 0:
            time.sleep(delay)

    def window_size(self):
        """The size of DOSBox's window: with no scaler that of the emulated screen (640x400
        in text mode, 640x480 in mode 0x101). Asked of the X server, it sends DOSBox
        nothing, where a screenshot's hotkey can reach the program as a key: polled about
        the switch to 640x480, Ctrl+F5 has left its F5 (3F00) in the BIOS buffer."""
        shell = self._x(["xdotool", "getwindowgeometry", "--shell", self.window])
        fields = dict(line.split("=", 1) for line in shell.split())
        return int(fields["WIDTH"]), int(fields["HEIGHT"])

    def wait_for_size(self, size, timeout_s=60):
        """Waits until DOSBox's window has that size; returns when it was seen."""
        deadline = time.monotonic() + timeout_s
        while time.monotonic() < deadline:
            if self.window_size() == size:
                return time.monotonic()
            self._check_running()
            time.sleep(0.02)
        raise Failure(f"no {size[0]}x{size[1]} screen within {timeout_s} s")

    def _check_running(self):
        if self.processes[-1].poll() is not None:
            raise Failure("DOSBox ended early")

    # ---- Keys and captures ----

    def key(self, *keys):
        """Taps keys, xdotool names: "Escape", "space", "ctrl+F5". Press and release come
        about 50 ms apart; a program that polls port 0x60 now and then may see only the
        release (0x81 for Esc): press the key and release it later instead."""
        self._x(["xdotool", "key", "--delay", "50", *keys])

    def press(self, key):
        """Puts a key down until release(key): the keyboard repeats it, port 0x60 shows its
        press code all along."""
        self._x(["xdotool", "keydown", key])

    def release(self, key):
        self._x(["xdotool", "keyup", key])

    def hold_until(self, key, name, timeout_s=200):
        """Holds a key down until the batch has written file NAME: a program that looks at
        port 0x60 now and then sees it, however slowly DOSBox runs. Returns when the file
        was seen."""
        self._x(["xdotool", "keydown", key])
        try:
            return self.wait_for(name, timeout_s)
        finally:
            self._x(["xdotool", "keyup", key])

    def _new_capture(self, suffix, before, timeout_s=10, complete=None):
        """The capture DOSBox made since `before`, once it is whole: DOSBox creates the file
        first and fills it later, slowly on a loaded machine."""
        deadline = time.monotonic() + timeout_s
        while time.monotonic() < deadline:
            fresh = sorted(set(self._captures(suffix)) - before)
            if fresh:
                path = os.path.join(self.captures, fresh[0])
                size = -1
                while time.monotonic() < deadline:
                    now = os.path.getsize(path)
                    if now == size and now > 0 and (complete is None or complete(path)):
                        return path
                    size = now
                    time.sleep(0.05)
                break
            time.sleep(0.02)
        raise Failure(f"no complete new {suffix} capture")

    def _captures(self, suffix):
        return [f for f in os.listdir(self.captures) if f.endswith(suffix)]

    def screenshot(self):
        """Ctrl+F5: the screen at the emulated resolution, exact palette indices. DOSBox
        captures the frame it renders next; after a mode set the old mode can show for a
        frame or so more, so a check of the screen after a program's exit waits a little."""
        before = set(self._captures(".png"))
        self.key("ctrl+F5")
        return png.read(self._new_capture(".png", before, complete=_png_is_whole))

    def start_wave(self):
        self._wave_before = set(self._captures(".wav"))
        self.key("ctrl+F6")

    def stop_wave(self):
        """Ends the wave capture; returns the path of its .wav (44.1 kHz, 16-bit stereo)."""
        self.key("ctrl+F6")
        return self._new_capture(".wav", self._wave_before)

    def start_video(self):
        """Starts the video capture: every frame the emulated display draws, at its own rate."""
        self._video_before = set(self._captures(".avi"))
        self.key("ctrl+alt+F5")

    def stop_video(self, timeout_s=30):
        """Ends the video capture; returns the paths of its .avi files, one for each stretch
        of one resolution, in order. DOSBox writes a file's index when it closes it."""
        self.key("ctrl+alt+F5")
        deadline = time.monotonic() + timeout_s
        sizes = None
        while time.monotonic() < deadline:
            paths = sorted(set(self._captures(".avi")) - self._video_before,
                           key=lambda f: os.path.getmtime(os.path.join(self.captures, f)))
            now = [os.path.getsize(os.path.join(self.captures, f)) for f in paths]
            if paths and now == sizes:
                return [os.path.join(self.captures, f) for f in paths]
            sizes = now
            time.sleep(0.5)
        raise Failure("the video capture was not finished")

    def start_opl(self):
        """Arms the raw OPL capture; it begins at the first key-on."""
        self._opl_before = set(self._captures(".dro"))
        self.key("ctrl+alt+F7")

    def stop_opl(self, timeout_s=10):
        """Ends the OPL capture; returns the path of its .dro. The file exists from the first
        key-on; its count of pairs (offset 12) is written only when the capture stops."""
        self.key("ctrl+alt+F7")
        path = self._new_capture(".dro", self._opl_before)
        deadline = time.monotonic() + timeout_s
        while time.monotonic() < deadline:
            with open(path, "rb") as f:
                header = f.read(16)
            if len(header) == 16 and header[12:16] != bytes(4):
                time.sleep(0.1)  # the pairs and the header come in one write; be sure
                return path
            time.sleep(0.05)
        raise Failure("the OPL capture was not finished")
