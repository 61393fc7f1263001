"""Reads the AVI files of DOSBox's video capture (Ctrl+Alt+F5): ZMBV video, one frame for each
frame the emulated display drew, at its emulated refresh rate; DOSBox starts a new file at each
change of resolution. ffmpeg decodes them into palette indices and each frame's palette."""
import fractions
import json
import subprocess


def info(path):
    """(width, height, frames a second as a Fraction) of the file's video."""
    out = subprocess.run(["ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                          "stream=width,height,r_frame_rate", "-of", "json", path],
                         check=True, capture_output=True, text=True, timeout=60).stdout
    stream = json.loads(out)["streams"][0]
    return stream["width"], stream["height"], fractions.Fraction(stream["r_frame_rate"])


def frames(path, width, height):
    """Each frame as (pixels, palette): width * height palette indices, then the 256 entries
    as 1,024 bytes, blue, green, red and 255 each (ffmpeg's order), the DAC's 6-bit components
    widened as (v << 2) | (v >> 4)."""
    pixels = width * height
    process = subprocess.Popen(["ffmpeg", "-v", "error", "-i", path, "-f", "rawvideo",
                                "-pix_fmt", "pal8", "-"], stdout=subprocess.PIPE)
    try:
        while True:
            frame = process.stdout.read(pixels + 1024)
            if len(frame) < pixels + 1024:
                break
            yield frame[:pixels], frame[pixels:]
    finally:
        process.stdout.close()
        process.wait()


def palette_of_dac(dac):
    """The palette in the form frames() gives it, for 768 DAC components of 6 bits."""
    widened = [(c << 2) | (c >> 4) for c in dac]
    return bytes(v for i in range(256) for v in (widened[3 * i + 2], widened[3 * i + 1],
                                                  widened[3 * i], 255))
