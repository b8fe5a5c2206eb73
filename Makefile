# SPDX-License-Identifier: GPL-3.0-or-later
# The two commands a player or a developer needs: `make run` and `make test`
# (./make.sh run and ./make.sh test where make itself is not installed yet).
BUILD      ?= build
SAN_BUILD  ?= build-sanitize
FUZZ_BUILD ?= build-fuzz
DEB_BUILD  ?= build-deb
WEB_BUILD  ?= build-web
WEB_OBJ    ?= build-web-obj
PREFIX     ?= /usr/local
DESTDIR    ?=
JOBS       ?= $(shell nproc 2>/dev/null || echo 2)
ARGS       ?=
FUZZ_SECONDS ?= 60

# One list per purpose. make.sh reads the first two as well. The tests of the
# SDL build read the screen of a virtual X server.
RUN_PACKAGES   = cmake make g++ pkg-config libsdl2-dev libpng-dev hershey-fonts-data cmark-gfm
TEST_PACKAGES  = libgtest-dev libbenchmark-dev clang-format git xvfb xauth xdotool openbox x11-utils imagemagick clang-tidy desktop-file-utils appstream mandoc man-db gettext \
                 build-essential debhelper dpkg-dev fakeroot lintian
BENCH_PACKAGES = xvfb xauth xdotool openbox
FUZZ_PACKAGES  = clang libclang-rt-dev
DEB_PACKAGES   = build-essential debhelper dpkg-dev fakeroot lintian
# The package tried in a throw-away Debian 12 root (make deb-check).
DEB_CHECK_PACKAGES = debootstrap autopkgtest
# The Windows build and its checks under Wine (make.sh adds them for the tests).
WINDOWS_PACKAGES = gcc-mingw-w64-x86-64-posix g++-mingw-w64-x86-64-posix dpkg-dev zip nsis wine wine64 icoutils unzip
# The browser build, and its tests in Debian's chromium. npm comes from its
# own package only where no node installed it already.
WEB_PACKAGES   = emscripten binaryen nodejs chromium

.PHONY: all deps deps-run build build-game run install deb deb-check windows web web-test-deps test test-fast test-sanitize bench fuzz format pot clean

all: build

deps-run:
	@tools/install-deps.sh $(RUN_PACKAGES)

deps:
	@tools/install-deps.sh $(RUN_PACKAGES) $(TEST_PACKAGES)

# Everything: the game, every test suite and the benchmarks.
build: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSIRVETU_TESTS=ON -DSIRVETU_BENCH=ON >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

# Only the program and its data. A build folder that a test run configured
# keeps its suites; a new one is made without them, so GoogleTest is not needed.
build-game: deps-run
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	    $(if $(wildcard $(BUILD)/CMakeCache.txt),,-DSIRVETU_TESTS=OFF -DSIRVETU_BENCH=OFF) >/dev/null
	@cmake --build $(BUILD) -j $(JOBS) --target sirvetu

run: build-game
	$(BUILD)/sirvetu $(ARGS)

# The whole of ALL, so that the icons go in with the program and its data.
install: deps-run
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	    $(if $(wildcard $(BUILD)/CMakeCache.txt),,-DSIRVETU_TESTS=OFF -DSIRVETU_BENCH=OFF) >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

# The source package and the binary one, as a maintainer uploads them, from
# a copy of the tracked files in $(DEB_BUILD), so that dpkg-buildpackage
# writes its files there, not beside the checkout. Unsigned. lintian checks
# the .changes, the .dsc and the .debs, pedantic tags too; each override in
# debian/ says why.
VERSION = $(shell tools/version.sh)
deb:
	@tools/install-deps.sh $(RUN_PACKAGES) $(DEB_PACKAGES)
	@rm -rf $(DEB_BUILD)
	@tools/source-tree.sh $(DEB_BUILD)/sirvetu-$(VERSION)
	cd $(DEB_BUILD)/sirvetu-$(VERSION) && DEB_BUILD_OPTIONS="parallel=$(JOBS)" dpkg-buildpackage -us -uc
	lintian --pedantic --info --display-experimental --fail-on error,warning,pedantic \
	    $(DEB_BUILD)/sirvetu_$(VERSION)_*.changes
	@ls $(DEB_BUILD)/sirvetu_$(VERSION).dsc $(DEB_BUILD)/sirvetu_$(VERSION)_*.deb

# autopkgtest of debian/tests on the package in a minimal Debian 12 made with
# debootstrap from this machine's apt mirror, and the package installed
# there as a user gets it. As root; minutes and the network, so not in test.
DEB_CHECK_DIR ?= /var/tmp/sirvetu-deb
deb-check:
	@tools/install-deps.sh $(DEB_CHECK_PACKAGES)
	JOBS=$(JOBS) tools/deb-install-check.sh $(DEB_CHECK_DIR)

# build-win/sirvetu-VERSION-win64.zip and its installer
# build-win/sirvetu-VERSION-win64-setup.exe, cross-compiled; SDL2 is built
# once from Debian's source package and kept in build-win.
windows:
	@tools/install-deps.sh $(RUN_PACKAGES) $(WINDOWS_PACKAGES)
	@JOBS=$(JOBS) tools/windows-build.sh build-win

# The page in $(WEB_BUILD)/, from Debian's emscripten with its prebuilt system
# libraries; the data files come from the native build's generator. Node
# finds emscripten's acorn under /usr/share/nodejs whichever node runs it.
web: build-game
	@tools/install-deps.sh $(WEB_PACKAGES)
	@NODE_PATH=/usr/share/nodejs emcmake cmake -S . -B $(WEB_OBJ) -DCMAKE_BUILD_TYPE=Release \
	    -DSIRVETU_HOST_DATA=$(abspath $(BUILD))/data >/dev/null
	@NODE_PATH=/usr/share/nodejs cmake --build $(WEB_OBJ) -j $(JOBS)
	@cmake --build $(BUILD) -j $(JOBS) --target icons
	@tools/web-page.sh $(WEB_OBJ) $(WEB_BUILD) $(BUILD)

# puppeteer-core as the lockfile pins it, driving the system's chromium.
web-test-deps:
	@tools/install-deps.sh $(WEB_PACKAGES)
	@command -v npm >/dev/null 2>&1 || tools/install-deps.sh npm
	cd tests/web && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund

test: test-fast test-sanitize

# The page for the browser tests goes into the build's own folder, beside the
# Windows build the suite makes there.
test-fast: build web-test-deps
	@$(MAKE) --no-print-directory web WEB_BUILD=$(BUILD)/web WEB_OBJ=$(BUILD)/web-obj
	@tools/install-deps.sh $(WINDOWS_PACKAGES)
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

test-sanitize: deps
	@cmake -S . -B $(SAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DSIRVETU_SANITIZE=ON -DSIRVETU_BENCH=OFF >/dev/null
	@cmake --build $(SAN_BUILD) -j $(JOBS)
	cd $(SAN_BUILD) && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j $(JOBS)

bench: build
	@tools/install-deps.sh $(BENCH_PACKAGES)
	$(BUILD)/bench/bench_sirvetu
	@for b in bench/*.sh; do [ -x "$$b" ] && BUILD=$(BUILD) "$$b"; done; true

fuzz: deps
	@tools/install-deps.sh $(FUZZ_PACKAGES)
	@CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSIRVETU_FUZZ=ON \
	    -DSIRVETU_TESTS=OFF -DSIRVETU_BENCH=OFF >/dev/null
	@cmake --build $(FUZZ_BUILD) -j $(JOBS)
	@for f in $(FUZZ_BUILD)/tests/fuzz/fuzz_*; do \
	    echo "== $$f for $(FUZZ_SECONDS) s"; \
	    mkdir -p $(FUZZ_BUILD)/corpus/$$(basename $$f); \
	    $$f -max_total_time=$(FUZZ_SECONDS) -print_final_stats=1 $(FUZZ_BUILD)/corpus/$$(basename $$f) || exit 1; \
	done

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

# The translations: po/sirvetu.pot extracted again from the sources, and each
# po/LANG.po brought up to it (new texts untranslated, gone ones obsolete).
pot:
	tools/make-pot.sh
	for po in po/*.po; do msgmerge --quiet --update --backup=none --add-location=file $$po po/sirvetu.pot; done

clean:
	rm -rf $(BUILD) $(SAN_BUILD) $(FUZZ_BUILD) $(DEB_BUILD) build-win $(WEB_BUILD) $(WEB_OBJ)

# The screenshots of the player's guides (docs/guide.md, docs/juhend.md),
# played again from the scripts of docs/scripts/ into docs/images/, then the
# guides as HTML with their pictures in $(BUILD)/doc/.
.PHONY: docs
docs: build-game
	@cmake --build $(BUILD) -j $(JOBS) --target sirvetu-docs-map
	tools/make-docs.sh $(BUILD)/sirvetu
	@cmake --build $(BUILD) --target guides
	@echo $(BUILD)/doc/guide.html $(BUILD)/doc/juhend.html
