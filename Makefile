# The two commands of the README, and the other entry points. Each target does its own
# set-up first, so it works on a fresh Debian machine.
.PHONY: all setup build run test dos dosbox clean blocks contact-sheets

all: build

setup:
	@scripts/setup

build: setup
	cmake --preset release >/dev/null
	cmake --build --preset release

run: build
	build/bin/intro

test: setup
	cmake --preset test >/dev/null
	cmake --build --preset test
	ctest --preset test

# INTRO.EXE and the DOS check programs, in build/dos; prints their size split.
dos: setup
	cmake --preset dos >/dev/null
	cmake --build --preset dos

# INTRO.EXE in a DOSBox window with the test bench's configuration.
dosbox: dos
	python3 tests/e2e/play.py build/dos/INTRO.EXE

# Rebuild the committed blocks in assets/blocks from their sources; draw them for review.
blocks contact-sheets: setup
	cmake --preset release >/dev/null
	cmake --build --preset release --target $(subst -,_,$@)

clean:
	rm -rf build out

# The tune: compile the score into the embedded module (commit both).
.PHONY: tune
tune: build
	build/bin/radc assets/music/theme.score -o assets/blocks/rad_module.rad
