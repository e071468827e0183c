# The one entry point: `make demo` and `make test` work on a fresh Debian 12 machine.
.PHONY: all deps dll test demo format clean

WINEPREFIX_DIR := build/mingw/wineprefix
WINE_SESSION := tools/wine-session.sh $(WINEPREFIX_DIR)

all: dll

deps:
	@tools/deps.sh

build/native/build.ninja: | deps
	cmake --preset native

build/mingw/build.ninja: | deps
	cmake --preset mingw

dll: deps build/mingw/build.ninja
	cmake --build --preset mingw --target Corbelwick

test: deps build/native/build.ninja build/mingw/build.ninja
	cmake --build --preset native
	cmake --build --preset mingw
	ctest --preset native
	$(WINE_SESSION) ctest --preset mingw

demo: deps build/mingw/build.ninja
	cmake --build --preset mingw --target Corbelwick standin
	$(WINE_SESSION) tools/demo.sh build/mingw

clean:
	rm -rf build

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')
