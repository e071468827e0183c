# The one entry point: `make demo` and `make test` work on a fresh Debian 12 machine.
.PHONY: all deps dll tools test demo package reproducible fuzz bench format clean
.PHONY: native-build mingw-build native-tests mingw-tests fuzz-build fuzz-ci reproducible-ci
.PHONY: reproducible-second-tree

# The demo's interface language; only a LANGUAGE given on the command line counts, since the
# environment's LANGUAGE is the user's locale list.
DEMO_LANGUAGE := $(if $(filter command line,$(origin LANGUAGE)),$(LANGUAGE),fr)
# The fuzzers' time in all, shared between them by tools/run-fuzzer.sh.
FUZZ_SECONDS ?= 60
# The Windows programs run in the mingw build tree's Wine prefix, which its configuration names.
WINE_SESSION = tools/wine-session.sh "$$(cat build/mingw/generated/wineprefix.txt)"
# .ci/run times its stages: STAGE=.ci/stage runs each stage's command and prints its wall and CPU
# time. Empty, the commands run as they are.
STAGE ?=
timed_as = $(if $(STAGE),$(STAGE) $(1) $(2),$(2))
timed = $(call timed_as,$@,$(1))

all: dll

deps:
	@$(call timed,tools/deps.sh)

build/native/build.ninja: | deps
	$(call timed_as,native-configure,cmake --preset native)

build/mingw/build.ninja: | deps
	$(call timed_as,mingw-configure,cmake --preset mingw)

dll: deps build/mingw/build.ninja
	cmake --build --preset mingw --target Corbelwick

tools: deps build/native/build.ninja build/mingw/build.ninja
	cmake --build --preset native --target versionlib
	cmake --build --preset mingw --target versionlib

# The stages of `make test`, which `make -j` and .ci/run run side by side.
test: native-tests mingw-tests

native-build: deps build/native/build.ninja
	$(call timed,cmake --build --preset native)

mingw-build: deps build/mingw/build.ninja
	$(call timed,cmake --build --preset mingw)

native-tests: native-build
	$(call timed,ctest --preset native)

# The Windows build's verdicts are compared with the native versionlib's. With MINGW_TESTS_LOG
# set, their output goes into that file instead, for .ci/run to show last.
mingw-tests: native-build mingw-build
ifeq ($(STAGE)$(MINGW_TESTS_LOG),)
	$(WINE_SESSION) ctest --preset mingw
else ifeq ($(STAGE),)
	$(WINE_SESSION) ctest --preset mingw >$(MINGW_TESTS_LOG) 2>&1
else
	$(STAGE) $@ $(if $(MINGW_TESTS_LOG),--output $(MINGW_TESTS_LOG)) $(WINE_SESSION) ctest --preset mingw
endif

demo: deps build/mingw/build.ninja
	cmake --build --preset mingw --target Corbelwick standin
	$(WINE_SESSION) tools/demo.sh build/mingw --language $(DEMO_LANGUAGE)

package: deps build/mingw/build.ninja
	tools/package.sh build/mingw dist

reproducible: deps
	$(call timed,tools/check-reproducible.sh)

# The check with the tests' mingw tree as its first tree, built from empty in the same run (only
# .ci/run in a fresh clone may use it), and a fresh one of its own as the second; its builds
# yield to the tests running beside them.
reproducible-ci: deps mingw-build reproducible-second-tree
	$(call timed,nice tools/check-reproducible.sh build/mingw build/reproducible-2)

# The check's second tree, made from empty and built niced from the start of .ci/run, beside the
# test builds, where their compilers leave the cores idle (configuring, linking).
reproducible-second-tree: deps
	$(call timed,nice tools/check-reproducible.sh --make-tree build/reproducible-2)

build/fuzz/build.ninja: | deps
	$(call timed_as,fuzz-configure,cmake --preset fuzz)

fuzz-build: deps build/fuzz/build.ninja
	$(call timed,cmake --build --preset fuzz)

fuzz: fuzz-build
	tools/run-fuzzer.sh build/fuzz $(FUZZ_SECONDS)

# .ci/run's campaign: after the test builds, so that it runs beside the tests and not in a race
# for the cores with the compilers.
fuzz-ci: fuzz-build native-build mingw-build
	$(call timed,tools/run-fuzzer.sh build/fuzz $(FUZZ_SECONDS))

# .ci/run's order of the stages in its one `make -j` run: the test builds one after the other, each
# on every core, the fuzz build after them; the reproducibility check's second tree from the start,
# niced, beside them; the rest as soon as what they need is built.
ifdef CI_ORDER
mingw-build: | native-build
fuzz-build: | mingw-build
reproducible: | mingw-build
endif

build/bench/build.ninja: | deps
	cmake --preset bench

bench: deps build/bench/build.ninja build/mingw/build.ninja
	cmake --build --preset bench
	# A fixed amount of work, about a minute; a decoder that loops ends it at ten.
	timeout --kill-after=10 600 build/bench/tests/bench/address_library_benchmark
	# versionlib check of folders with many and with large DLLs, and of a game Mod Organizer 2
	# starts with 2,000 mods, against the good folder's.
	timeout --kill-after=10 600 build/bench/tests/bench/versionlib_check_benchmark \
		build/bench/bin/versionlib
	# The plugin's cold start in the stand-in game against its floor, under Wine, from the mingw
	# tree: some seconds; its last line is RATIO cold_start_vs_floor.
	cmake --build --preset mingw --target Corbelwick standin
	$(WINE_SESSION) timeout --kill-after=10 300 tools/measure-cold-start.sh build/mingw

clean:
	rm -rf build dist

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')
