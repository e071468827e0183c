# The one entry point: `make demo` and `make test` work on a fresh Debian 12 machine.
.PHONY: all deps dll tools test demo package reproducible fuzz bench format clean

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

test: deps build/native/build.ninja build/mingw/build.ninja
	cmake --build --preset native
	cmake --build --preset mingw
	ctest --preset native
	$(WINE_SESSION) ctest --preset mingw

demo: deps build/mingw/build.ninja
	cmake --build --preset mingw --target Corbelwick standin
	$(WINE_SESSION) tools/demo.sh build/mingw --language $(DEMO_LANGUAGE)

package: deps build/mingw/build.ninja
	tools/package.sh build/mingw dist

reproducible: deps
	tools/check-reproducible.sh

build/fuzz/build.ninja: | deps
	cmake --preset fuzz

fuzz: deps build/fuzz/build.ninja
	cmake --build --preset fuzz
	tools/run-fuzzer.sh build/fuzz $(FUZZ_SECONDS)

build/bench/build.ninja: | deps
	cmake --preset bench

bench: deps build/bench/build.ninja
	cmake --build --preset bench
	# A fixed amount of work, about a minute; a decoder that loops ends it at ten.
	timeout --kill-after=10 600 build/bench/tests/bench/address_library_benchmark

clean:
	rm -rf build dist

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')
