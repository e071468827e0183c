# The one entry point: `make demo` and `make test` work on a fresh Debian 12 machine.
.PHONY: all deps dll tools test demo package reproducible fuzz bench format clean
.PHONY: native-build mingw-build native-tests mingw-tests fuzz-build fuzz-ci reproducible-ci

# The demo's interface language; only a LANGUAGE given on the command line counts, since the
# environment's LANGUAGE is the user's locale list.
DEMO_LANGUAGE := $(if $(filter command line,$(origin LANGUAGE)),$(LANGUAGE),fr)
# The fuzzers' time in all, shared between them by tools/run-fuzzer.sh.
FUZZ_SECONDS ?= 60
# The Windows programs run in the mingw build tree's Wine prefix, which its configuration names.
WINE_SESSION = tools/wine-session.sh "$$(cat build/mingw/generated/wineprefix.txt)"

all: dll

deps:
	@tools/deps.sh

build/native/build.ninja: | deps
	cmake --preset native

build/mingw/build.ninja: | deps
	cmake --preset mingw

dll: deps build/mingw/build.ninja
	cmake --build --preset mingw --target Corbelwick

tools: deps build/native/build.ninja build/mingw/build.ninja
	cmake --build --preset native --target versionlib
	cmake --build --preset mingw --target versionlib

# The stages of `make test`, which `make -j` and .ci/run run side by side.
test: native-tests mingw-tests

native-build: deps build/native/build.ninja
	cmake --build --preset native

mingw-build: deps build/mingw/build.ninja
	cmake --build --preset mingw

native-tests: native-build
	ctest --preset native

# The Windows build's verdicts are compared with the native versionlib's. With MINGW_TESTS_LOG
# set, their output goes into that file instead, for .ci/run to show last.
mingw-tests: native-build mingw-build
	$(WINE_SESSION) ctest --preset mingw $(if $(MINGW_TESTS_LOG),>$(MINGW_TESTS_LOG) 2>&1)

demo: deps build/mingw/build.ninja
	cmake --build --preset mingw --target Corbelwick standin
	$(WINE_SESSION) tools/demo.sh build/mingw --language $(DEMO_LANGUAGE)

package: deps build/mingw/build.ninja
	tools/package.sh build/mingw dist

reproducible: deps
	tools/check-reproducible.sh

# The check with the tests' mingw tree as its first tree, built from empty in the same run (only
# .ci/run in a fresh clone may use it), and a fresh one of its own as the second; its builds
# yield to the tests running beside them.
reproducible-ci: deps mingw-build
	nice tools/check-reproducible.sh build/mingw

build/fuzz/build.ninja: | deps
	cmake --preset fuzz

fuzz-build: deps build/fuzz/build.ninja
	cmake --build --preset fuzz

fuzz: fuzz-build
	tools/run-fuzzer.sh build/fuzz $(FUZZ_SECONDS)

# .ci/run's campaign: after the test builds, so that it runs beside the tests and not in a race
# for the cores with the compilers.
fuzz-ci: fuzz-build native-build mingw-build
	tools/run-fuzzer.sh build/fuzz $(FUZZ_SECONDS)

build/bench/build.ninja: | deps
	cmake --preset bench

bench: deps build/bench/build.ninja
	cmake --build --preset bench
	# A fixed amount of work, about a minute; a decoder that loops ends it at ten.
	timeout --kill-after=10 600 build/bench/tests/bench/address_library_benchmark
	timeout --kill-after=10 300 build/bench/tests/bench/mo2_check_benchmark

clean:
	rm -rf build dist

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')
