#!/usr/bin/env python3
"""intro --video: the file ffprobe reads is as long as the show, 640x480 at 60 frames a second
with a sound track, and its frames at the credits, the first typed page and the end match the
frames that --png-at writes for the same moments.

usage: video_test.py INTRO"""
import json
import subprocess
import sys
import tempfile

WIDTH, HEIGHT, FPS = 640, 480, 60
# Moments where the screen holds still for longer than a refresh: the credits in their hold,
# the first greetings page typed out, and the black screen after the final fade.
MOMENTS = {"credits": 7.0, "first page": 13.9}
# The first page half typed: where it differs from the whole page, the video must show the
# whole page.
HALF_PAGE = 12.2
# H.264 at crf 18 in yuv420p blurs the colours of the picture's pixel art: a mean difference
# of a few levels in 255.
MOST_MEAN_DIFFERENCE = 8.0


def rgb_of(path, frames=(0,)):
    """The pictures as RGB bytes at 640x480 (the text screen stretched as the video has it),
    one for each frame number asked for, decoded in one pass."""
    chosen = "+".join(f"eq(n\\,{n})" for n in frames)
    data = subprocess.run(["ffmpeg", "-v", "error", "-i", path, "-vf",
                           f"select={chosen},scale={WIDTH}:{HEIGHT}:flags=neighbor",
                           "-vsync", "0", "-f", "rawvideo", "-pix_fmt", "rgb24", "-"],
                          check=True, capture_output=True).stdout
    size = WIDTH * HEIGHT * 3
    return [data[i:i + size] for i in range(0, len(data), size)]


def closer_where_they_differ(video, right, wrong):
    """Over the pixels where right and wrong differ: the video's mean distance to each."""
    to_right = to_wrong = count = 0
    for i in range(0, len(right), 3):
        if right[i:i + 3] != wrong[i:i + 3]:
            count += 1
            to_right += sum(abs(video[i + c] - right[i + c]) for c in range(3))
            to_wrong += sum(abs(video[i + c] - wrong[i + c]) for c in range(3))
    return count, to_right / max(count, 1), to_wrong / max(count, 1)


def mean_difference(a, b):
    assert len(a) == len(b) == WIDTH * HEIGHT * 3, (len(a), len(b))
    return sum(abs(x - y) for x, y in zip(a[::7], b[::7])) / len(a[::7])


def main():
    intro = sys.argv[1]
    failures = []
    with tempfile.TemporaryDirectory() as tmp:
        video = f"{tmp}/show.mp4"
        # The show's length, from a headless run's timeline.
        subprocess.run([intro, "--headless", "--quiet", "--timeline-json", f"{tmp}/timeline.json"],
                       check=True, capture_output=True)
        with open(f"{tmp}/timeline.json") as f:
            show_seconds = json.load(f)["show_seconds"]
        moments = dict(MOMENTS, end=show_seconds - 0.5 / FPS)
        args = [intro, "--video", video, "--quiet", "--png-at", f"{HALF_PAGE}:{tmp}/half.png"]
        for name, seconds in moments.items():
            args += ["--png-at", f"{seconds}:{tmp}/{name}.png"]
        run = subprocess.run(args, capture_output=True, text=True)
        if run.returncode != 0:
            sys.exit(f"intro --video failed ({run.returncode}):\n{run.stdout}{run.stderr}")

        probe = json.loads(subprocess.run(
            ["ffprobe", "-v", "error", "-show_streams", "-show_format", "-of", "json", video],
            check=True, capture_output=True, text=True).stdout)
        streams = {s["codec_type"]: s for s in probe["streams"]}
        duration = float(probe["format"]["duration"])
        if abs(duration - show_seconds) > 0.1:
            failures.append(f"video {duration:.3f} s long, the show {show_seconds:.3f} s")
        v = streams.get("video", {})
        if (v.get("width"), v.get("height"), v.get("r_frame_rate")) != (WIDTH, HEIGHT, "60/1"):
            failures.append(f"video stream {v.get('width')}x{v.get('height')} at "
                            f"{v.get('r_frame_rate')}")
        if "audio" not in streams:
            failures.append("no sound track")

        frames = {name: min(int(seconds * FPS), int(duration * FPS) - 1)
                  for name, seconds in moments.items()}
        in_video = dict(zip(sorted(frames, key=frames.get),
                            rgb_of(video, sorted(frames.values()))))
        pictures = {}
        for name, seconds in moments.items():
            pictures[name] = (rgb_of(f"{tmp}/{name}.png")[0], in_video[name])
            difference = mean_difference(*pictures[name])
            print(f"{name} at {seconds:.3f} s: video frame {frames[name]}, mean difference "
                  f"{difference:.2f}")
            if difference > MOST_MEAN_DIFFERENCE:
                failures.append(f"{name}: video frame {frames[name]} differs from the PNG by "
                                f"{difference:.2f} on average")
        count, to_whole, to_half = closer_where_they_differ(
            in_video["first page"], pictures["first page"][0], rgb_of(f"{tmp}/half.png")[0])
        print(f"first page: {count} pixels typed after {HALF_PAGE} s; the video is "
              f"{to_whole:.1f} from the whole page there, {to_half:.1f} from the half")
        if count == 0 or not to_whole * 2 < to_half:
            failures.append("the video's first page is not the whole page typed")
        # The moments differ from each other: a comparison that cannot fail proves nothing.
        if mean_difference(pictures["credits"][1], pictures["first page"][1]) < 20:
            failures.append("the credits and the first page look alike in the video")
    if failures:
        sys.exit("\n".join(failures))
    print(f"video of {duration:.3f} s, 640x480 at 60 frames a second, with sound")


if __name__ == "__main__":
    main()
