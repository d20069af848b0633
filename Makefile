# Front door: every target installs what it needs first, so a fresh Debian 12 machine needs nothing else.
JOBS ?= $(shell nproc)

.PHONY: deps build test asan fuzz play bench format clean reference-pictures

deps:
	@bash scripts/install-deps.sh

build: deps
	cmake --preset release >/dev/null
	cmake --build --preset release -j $(JOBS)

test: build
	ctest --preset release -j $(JOBS)

# Every test runs with the leak check. What system libraries keep on purpose is suppressed by
# scripts/lsan.supp, in the tests and in the yingling runs they start (children inherit the environment).
LSAN_OPTIONS := suppressions=$(CURDIR)/scripts/lsan.supp:print_suppressions=0
export LSAN_OPTIONS
asan: deps
	cmake --preset asan >/dev/null
	cmake --build --preset asan -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --preset asan -j $(JOBS)

# Seeded variants of the shipped scenes under the address sanitizer: FUZZ_VARIANTS of each scene, from
# FUZZ_SEED on (a fault prints its scene and seed, and the same seed makes the same variant again).
FUZZ_VARIANTS ?= 5000
FUZZ_SEED ?= 1000
fuzz: deps
	cmake --preset asan >/dev/null
	cmake --build --preset asan -j $(JOBS) --target scene_fuzz
	ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
		./build/asan/scene_fuzz --variants $(FUZZ_VARIANTS) --first-seed $(FUZZ_SEED)

# Plays in a window when there is a display; headless autoplay with pictures in out/ otherwise.
play: build
	@bash scripts/play.sh

# Renders the fixed views of every scene again and writes the reference pictures (tests/render/reference/)
# that are new or changed beyond the tests' tolerance, one line a view saying which; look at the changed
# ones before committing them.
reference-pictures: build
	YINGLING_REFERENCE_UPDATE=1 ./build/release/tests_render --gtest_filter='Scenes/ReferencePictures.*' --gtest_brief=1

bench: build
	./build/release/yingling_bench

format:
	find src tests bench tools -name '*.cpp' -o -name '*.h' | xargs clang-format -i

clean:
	rm -rf build out
