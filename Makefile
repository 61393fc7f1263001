# The two commands of the README, and the other entry points. Each target does its own
# set-up first, so it works on a fresh Debian machine.
.PHONY: all setup build run video test check bench dos dosbox clean blocks contact-sheets fuzz fuzz-build web intro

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

# An intro from a kit folder (tools/kit/README.md): make intro KIT=assets/kits/example, with
# COLOURS=N and DITHER=D for its picture; out/intro/NAME gets INTRO.EXE, the video, the WAV,
# the blocks drawn and the web page (WEB=0: none). Without KIT, the show itself, rebuilt from
# its sources into out/intro/show: its INTRO.EXE is make dos's, byte for byte.
KIT_NAME = $(if $(KIT),$(notdir $(abspath $(KIT))),show)
intro: build
	tools/kit/make_intro.sh build/bin build/kits/$(KIT_NAME) out/intro/$(KIT_NAME) \
	    $(if $(COLOURS),--colours $(COLOURS)) $(if $(DITHER),--dither $(DITHER)) $(KIT)

# INTRO.EXE in a DOSBox window with the test bench's configuration.
dosbox: dos
	python3 tests/e2e/play.py build/dos/INTRO.EXE

# Rebuild the committed blocks in assets/blocks from their sources; draw them for review.
blocks contact-sheets: setup
	cmake --preset release >/dev/null
	cmake --build --preset release --target $(subst -,_,$@)

# Each fuzzer for FUZZ_SECONDS (or FUZZ_RUNS inputs) over its corpus in build/fuzz/corpus, on
# FUZZ_JOBS cores; findings land in build/fuzz/findings. Run counts and coverage are printed
# at the end of each. A campaign on every core: make fuzz FUZZERS=module_fuzz
# FUZZ_JOBS=$(nproc) FUZZ_RUNS=10000000
FUZZ_SECONDS ?= 60
FUZZ_JOBS ?= 1
FUZZERS ?= module_fuzz picture_fuzz radinfo_fuzz dro_fuzz
FUZZ_LIMIT = $(if $(FUZZ_RUNS),-runs=$(FUZZ_RUNS),-max_total_time=$(FUZZ_SECONDS))
FUZZ_FORK = $(if $(filter-out 1,$(FUZZ_JOBS)),-fork=$(FUZZ_JOBS))
fuzz: fuzz-build
	for f in $(FUZZERS); do fuzz/run.sh build/fuzz $$f $(FUZZ_LIMIT) $(FUZZ_FORK) || exit 1; done

fuzz-build: setup
	cmake --preset fuzz >/dev/null
	cmake --build --preset fuzz

# Speed figures, printed; not tests. Each best of 3: a headless render with sound and every
# frame in RGB, the module fuzzer on one core, and the whole show in real time in the window
# beside DOSBox playing INTRO.EXE (about five minutes); then the OPL2 core and DOS decoding.
bench: build dos fuzz-build
	build/bin/render_bench
	python3 fuzz/bench.py build/fuzz module_fuzz 100000
	python3 tests/e2e/realtime_bench.py build/bin/intro build/dos
	build/bin/opl2_bench
	python3 tests/e2e/costs_bench.py build/dos build/bin/host_costs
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
