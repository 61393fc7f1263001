# The two commands of the README, and the other entry points. Each target does its own
# set-up first, so it works on a fresh Debian machine.
.PHONY: all setup build run test bench dos clean blocks contact-sheets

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

# Rebuild the committed blocks in assets/blocks from their sources; draw them for review.
blocks contact-sheets: setup
	cmake --preset release >/dev/null
	cmake --build --preset release --target $(subst -,_,$@)

# Speed figures, printed; not tests.
bench: build
	build/bin/opl2_bench

clean:
	rm -rf build out
