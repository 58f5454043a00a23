# Lumissa: `make run` installs what the saver needs, builds only the saver and lumissa-render
# and shows the saver (or, with no display, renders one show cycle to PNG files); `make test`
# installs what is missing, builds and runs every test.
BUILD := build/default
RUN_BUILD := build/run
SANITIZE_BUILD := build/sanitize
JOBS ?= $(shell nproc)
FRAMES := out/show-frames

.PHONY: all deps deps-test build run test test-unit test-sanitize test-windows-core test-windows bench clean
.PHONY: deps-web web web-serve test-web bench-web bench-web-first-rows

all: build

deps:
	./scripts/install-deps.sh run

deps-test:
	./scripts/install-deps.sh test

build:
	cmake --preset default >/dev/null
	cmake --build --preset default -j $(JOBS)

# A release build of only the saver and lumissa-render (the run preset: no tests and no
# benchmarks, so none of the test packages), then the saver full screen; with no display, or
# one the saver cannot open, one show cycle rendered to PNG files in $(FRAMES).
run: deps
	cmake --preset run >/dev/null
	cmake --build --preset run -j $(JOBS)
	./scripts/run-saver.sh $(RUN_BUILD) $(FRAMES)

test: deps-test
	$(MAKE) test-unit test-sanitize test-windows-core test-windows test-web test-package test-fuzz \
	  test-soak

test-unit: build
	ctest --preset default -j $(JOBS)

test-sanitize:
	cmake --preset sanitize >/dev/null
	cmake --build --preset sanitize -j $(JOBS)
	ctest --preset sanitize -j $(JOBS) -L unit

# The core compiles against the real <windows.h> with the i686 MinGW compiler and the
# numeric flags of the Windows build.
test-windows-core:
	./scripts/check-windows-core.sh

# lumissa.scr and the programs of its tests, cross-compiled for 32-bit and 64-bit Windows, then
# run under Wine in Xvfb: each build's suite and its closing while drawing on large screens;
# then two fresh builds of each saver, compared; then the installer, built and run.
test-windows: build
	cmake --preset windows >/dev/null
	cmake --build --preset windows -j $(JOBS)
	cmake --preset windows64 >/dev/null
	cmake --build --preset windows64 -j $(JOBS)
	./tests/e2e/wine/run.sh build/windows $(BUILD)/tools/render/lumissa-render
	./tests/e2e/wine/run.sh build/windows64 $(BUILD)/tools/render/lumissa-render
	./tests/e2e/wine/closing.sh build/windows $(BUILD)/tools/render/lumissa-render
	./tests/e2e/wine/closing.sh build/windows64 $(BUILD)/tools/render/lumissa-render
	./tests/e2e/reproducible/check.sh scr
	$(MAKE) windows-installer
	./tests/e2e/wine/installer.sh $(INSTALLER) build/windows/lumissa.scr build/windows64/lumissa.scr

# build/lumissa-setup.exe, the Windows installer (NSIS), holding the 32-bit and the 64-bit saver.
INSTALLER := build/lumissa-setup.exe
VERSION = $(shell sed -n 's/^project.lumissa VERSION \([0-9.]*\) .*/\1/p' CMakeLists.txt)
.PHONY: windows-installer

windows-installer:
	cmake --preset windows >/dev/null
	cmake --build --preset windows -j $(JOBS) --target lumissa
	cmake --preset windows64 >/dev/null
	cmake --build --preset windows64 -j $(JOBS) --target lumissa
	makensis -V2 -DVERSION=$(VERSION) -DSCR32=$(CURDIR)/build/windows/lumissa.scr \
	  -DSCR64=$(CURDIR)/build/windows64/lumissa.scr -DOUTFILE=$(CURDIR)/$(INSTALLER) \
	  packaging/windows/lumissa.nsi
	@echo "$(INSTALLER)"

# The web page: the show in WebAssembly (emscripten), a static site in $(WEB_BUILD)/site.
# web-serve builds it and serves it on this machine alone (127.0.0.1); WEB_PORT=... picks
# another port.
WEB_BUILD := build/web
WEB_PORT ?= 8765

deps-web:
	./scripts/install-deps.sh web

web: deps-web
	emcmake cmake --preset web >/dev/null
	cmake --build --preset web -j $(JOBS)

web-serve: web
	@echo "Serving the show at http://127.0.0.1:$(WEB_PORT)/ (Ctrl+C stops it)"
	python3 -m http.server --bind 127.0.0.1 --directory $(WEB_BUILD)/site $(WEB_PORT)

# The web build's trace of the show against lumissa-render's, and the page in headless
# Chromium against lumissa-render's frames, and as visitors meet it (failures, no SIMD, phones,
# reduced motion, a hidden tab, offline).
test-web: web build
	cmake --build --preset web -j $(JOBS) --target lumissa-web-trace
	./tests/e2e/web/run.sh $(WEB_BUILD) $(BUILD)/tools/render/lumissa-render

bench: build
	$(BUILD)/bench/lumissa-bench

# The Julia and Mandelbrot sets at 1920x1080 in WebAssembly (under Node) against native, in one
# run, as ratios.
bench-web: deps-web
	./bench/web-compare.sh

# How soon the page shows its first rows on a slow link (150 ms round trip, 1.6 Mbit/s), in
# headless Chromium.
bench-web-first-rows: web
	python3 bench/web-first-rows.py $(WEB_BUILD)/site

clean:
	rm -rf build out

# The Debian package build/pkg/lumissa_VERSION_ARCH.deb: a release build for /usr, without
# tests, packed by CPack. Its files are dated at the last commit (or at SOURCE_DATE_EPOCH when
# that is set), so that two builds of one commit give the same package.
PKG_BUILD := build/pkg
SOURCE_DATE_EPOCH ?= $(shell git log -1 --format=%ct 2>/dev/null)
.PHONY: package figures test-package

package: deps
	cmake -S . -B $(PKG_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
	  -DBUILD_TESTING=OFF -DLUMISSA_BENCH=OFF >/dev/null
	cmake --build $(PKG_BUILD) -j $(JOBS)
	rm -f $(PKG_BUILD)/lumissa_*.deb
	cd $(PKG_BUILD) && $(if $(SOURCE_DATE_EPOCH),SOURCE_DATE_EPOCH=$(SOURCE_DATE_EPOCH)) cpack -G DEB

# docs/figures.png, the contact sheet of the twelve figures, drawn by lumissa-render.
figures: build
	./scripts/make-figures.sh $(BUILD)/tools/render/lumissa-render docs/figures.png

# Installs the package, checks it and runs the installed saver under Xvfb and xscreensaver,
# removes it; then runs every command of README.md in a copy of the tree; then packs it twice
# and compares.
test-package: package
	./tests/e2e/package/test-package.sh $(PKG_BUILD)
	./tests/e2e/reproducible/check.sh deb $(PKG_BUILD)
	./tests/e2e/readme/test-readme.sh

SOAK_BUILD := build/soak
.PHONY: test-fuzz test-soak

# The libFuzzer targets (clang), 60 s each, side by side: their committed corpus as
# regression inputs, then new inputs. Builds into build/fuzz.
test-fuzz:
	./scripts/run-fuzz.sh 60

# 100 show cycles at 320x240 on the virtual clock: GDI objects, resident memory and open file
# descriptors must stay flat. Builds into build/soak.
test-soak:
	cmake -S tests/soak -B $(SOAK_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
	cmake --build $(SOAK_BUILD) -j $(JOBS)
	$(SOAK_BUILD)/soak-test
