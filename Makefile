# The two commands of the README: `make run` and `make test`. Both install
# what is missing first, then configure and build with CMake. `make web`
# builds the page for the browser, `make serve-web` serves it on 127.0.0.1.
BUILD_DIR ?= build
ASAN_DIR ?= build-asan
WERROR ?= OFF
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
PREFIX ?= /usr/local
WEB_DIR ?= build-web
PORT ?= 8000
# Emscripten's optimiser needs acorn, which a node other than Debian's (a
# NodeSource build, say) does not find by itself.
EMSCRIPTEN_ENV = NODE_PATH=/usr/share/nodejs
# puppeteer-core for the browser tests, pinned in tests/web/package-lock.json.
WEB_TEST_MODULES = tests/web/node_modules/.package-lock.json

.PHONY: all deps configure build run test test-asan test-package deb bench bench-editor fuzz format \
  clean install web serve-web bench-web

all: build

deps:
	@scripts/install-deps

configure: deps
	@cmake -S . -B $(BUILD_DIR) -DQUARNEL_WERROR=$(WERROR) $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	./$(BUILD_DIR)/quarnel

# TEST_SKIP=fail makes a skipped test (one that needs root, say) fail the run,
# as CI asks.
TEST_SKIP ?= pass
CHECK_SKIPS = if [ "$(TEST_SKIP)" = fail ] && grep -q "tests did not run" $(1)/ctest-output.log; then \
  echo "test: a test was skipped, which counts as a failure here" >&2; exit 1; fi

test: build $(WEB_TEST_MODULES)
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS) -O ctest-output.log
	@$(call CHECK_SKIPS,$(BUILD_DIR))
	@$(MAKE) --no-print-directory fuzz

$(WEB_TEST_MODULES): tests/web/package-lock.json tests/web/package.json | deps
	cd tests/web && npm ci --no-audit --no-fund

# The page: build-web/site/ (any static web server can host it) and
# build-web/quarnel.html, the same page as one file.
web: deps
	@$(EMSCRIPTEN_ENV) emcmake cmake -S . -B $(WEB_DIR) -DQUARNEL_WEB=ON -DQUARNEL_WEB_TESTS=OFF \
	  -DQUARNEL_WERROR=$(WERROR) >/dev/null
	@$(EMSCRIPTEN_ENV) cmake --build $(WEB_DIR) -j $(JOBS)
	@echo "The page is in $(WEB_DIR)/site/, and as one file in $(WEB_DIR)/quarnel.html"

serve-web: web
	@echo "Open http://127.0.0.1:$(PORT)/ in a browser (Ctrl+C stops the server)"
	@python3 -m http.server --bind 127.0.0.1 $(PORT) --directory $(WEB_DIR)/site

# The page's figures in headless Chromium (navigation to first frame, key to
# frame, idle script time, size), as a Markdown report.
bench-web: web $(WEB_TEST_MODULES)
	@node bench/web/run-all.mjs $(WEB_DIR)/site

# The same tests built with AddressSanitizer and UndefinedBehaviorSanitizer.
# The browser tests run the page, not these binaries: once per run is enough.
test-asan: deps
	@cmake -S . -B $(ASAN_DIR) -DCMAKE_BUILD_TYPE=Debug -DQUARNEL_SANITIZE=ON \
	  -DQUARNEL_WERROR=$(WERROR) -DQUARNEL_BENCH=OFF $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(ASAN_DIR) -j $(JOBS)
	cd $(ASAN_DIR) && LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp \
	  ctest --output-on-failure -j $(JOBS) -LE 'wayland|browser' -O ctest-output.log
	@$(call CHECK_SKIPS,$(ASAN_DIR))

bench: build
	@for b in $(BUILD_DIR)/bench/quarnel_bench*; do [ -x "$$b" ] && "$$b"; done

# Both programs, their manual pages, the desktop entry and the icons, under
# PREFIX (cmake --install also honours DESTDIR for a staging root).
install: build
	cmake --install $(BUILD_DIR) --prefix $(PREFIX)

# The Debian package $(BUILD_DIR)/quarnel_VERSION-REVISION_ARCH.deb and its
# -dbgsym, built the Debian way from debian/ (dpkg-buildpackage -us -uc -b in
# a copy of the tree, packaging/build-deb). Only debian/control's
# Build-Depends are installed for it, not the test tools.
deb:
	@scripts/install-deps --build-deps
	@packaging/build-deb $(BUILD_DIR)

# The package built twice more, in two folders, and compared byte for byte
# with the first; then installed, run and purged in a fresh minbase Debian 12
# root made with debootstrap (or a copy of QUARNEL_PACKAGE_ROOT, a prepared
# one). Needs root. Where no root can be made the test skips (exit 77): that
# passes here, and fails with PACKAGE_TEST_SKIP=fail, as CI asks.
PACKAGE_TEST_SKIP ?= pass
test-package: build deb
	@tests/package/reproducible_test.sh $(BUILD_DIR)
	@status=0; tests/package/fresh_install_test.sh $(BUILD_DIR)/quarnel_*.deb \
	  $(BUILD_DIR)/tests/capture $(BUILD_DIR)/tests/expected_frames || status=$$?; \
	if [ $$status -eq 77 ]; then \
	  if [ "$(PACKAGE_TEST_SKIP)" = fail ]; then echo "test-package: skipped, which counts as a failure here" >&2; exit 1; fi; \
	else exit $$status; fi

# The real editor's figures under Xvfb (idle CPU, start-up, key to frame,
# memory and threads, a 100,000-key flood), as a Markdown report.
bench-editor: build
	@bench/editor/run-all $(BUILD_DIR)/quarnel

format:
	@clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf $(BUILD_DIR) $(ASAN_DIR) $(WEB_DIR)

# The fuzzers, built with clang, libFuzzer, ASan and UBSan. `make fuzz` runs
# each for FUZZ_SECONDS from its committed seed corpus (new inputs go to a
# scratch corpus, so the tree stays clean); crashes are written to
# $(FUZZ_DIR)/crashes. A longer run: make fuzz FUZZ_SECONDS=3600
FUZZ_DIR ?= build-fuzz
FUZZ_SECONDS ?= 60

fuzz: deps
	@cmake -S . -B $(FUZZ_DIR) -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DQUARNEL_FUZZ=ON -DQUARNEL_TESTS=OFF -DQUARNEL_BENCH=OFF -DQUARNEL_WERROR=$(WERROR) >/dev/null
	@cmake --build $(FUZZ_DIR) -j $(JOBS) --target fuzzers
	@scripts/run-fuzzers $(FUZZ_DIR) $(FUZZ_SECONDS)
