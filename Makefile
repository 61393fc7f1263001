# The two commands of the README, and the other entry points. Each target does its own
# set-up first, so it works on a fresh Debian machine.
.PHONY: all setup build run video test check bench dos dosbox clean blocks contact-sheets fuzz web

all: build

setup:
	@scripts/setup

build: setup
	cmake --preset release >/dev/null
	cmake --build --preset release

# The show in a window with sound; with no display, rendered to out/intro.mp4.
run: build
	build/bin/intro

# The show rendered headless: a video and frames of its phases in out/.
video: build
	mkdir -p out/frames
	build/bin/intro --video out/intro.mp4 --png-at 0.5:out/frames/dos_prompt.png \
	    --png-at 7:out/frames/credits.png --png-at 13.9:out/frames/greetings.png

test: setup
	cmake --preset test >/dev/null
	cmake --build --preset test
	ctest --preset test -j $(shell nproc)

# The quick loop: every test but those in DOSBox, in a browser or paced by the wall clock.
check: setup
	cmake --preset test >/dev/null
	cmake --build --preset test
	ctest --preset check -j $(shell nproc)

# INTRO.EXE and the DOS check programs, in build/dos; prints their size split.
dos: setup
	cmake --preset dos >/dev/null
	cmake --build --preset dos

# The show as a web page in build/web (index.html, its JS and wasm); prints the page's size.
# Serve the folder over HTTP (python3 -m http.server -d build/web) and open it.
web: setup
	apps/web/build.sh build/web-build build/web

# INTRO.EXE in a DOSBox window with the test bench's configuration.
dosbox: dos
	python3 tests/e2e/play.py build/dos/INTRO.EXE

# Rebuild the committed blocks in assets/blocks from their sources; draw them for review.
blocks contact-sheets: setup
	cmake --preset release >/dev/null
	cmake --build --preset release --target $(subst -,_,$@)

# Each fuzzer for FUZZ_SECONDS over its corpus in build/fuzz/corpus; findings land in
# build/fuzz/findings. Run counts and coverage are printed at the end of each.
FUZZ_SECONDS ?= 60
FUZZERS = module_fuzz picture_fuzz radinfo_fuzz dro_fuzz
fuzz: setup
	cmake --preset fuzz >/dev/null
	cmake --build --preset fuzz
	for f in $(FUZZERS); do fuzz/run.sh build/fuzz $$f -max_total_time=$(FUZZ_SECONDS) || exit 1; done

# Speed figures, printed; not tests.
bench: build dos
	build/bin/opl2_bench
	build/bin/render_bench
	python3 tools/render_bench/realtime_cpu.py build/bin/intro
	python3 tests/e2e/picture_bench.py build/dos
	build/bin/intro --headless --timeline | tail -3

clean:
	rm -rf build out

# The tune: compile the score into the embedded module (commit both).
.PHONY: tune tune-review
tune: build
	build/bin/radc assets/music/theme.score -o assets/blocks/rad_module.rad

# For listening: one pass of the embedded module through the player and the OPL2, running
# 5 s on over the loop, as out/tune/theme.wav, with spectrograms of the whole and of the loop.
tune-review: build
	mkdir -p out/tune
	build/bin/tune_render out/tune/theme.wav 5
	sox out/tune/theme.wav -n remix 1 rate 8k spectrogram -x 2400 -y 700 -z 80 -t "theme: one pass and the loop, 0-4 kHz" -o out/tune/theme.png
	sox out/tune/theme.wav -n remix 1 trim 68 8 spectrogram -x 1600 -y 800 -z 90 -t "theme: the loop at 71.68 s" -o out/tune/theme_loop.png
