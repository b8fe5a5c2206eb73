# The two commands a player or a developer needs: `make run` and `make test`.
BUILD      ?= build
SAN_BUILD  ?= build-sanitize
FUZZ_BUILD ?= build-fuzz
JOBS       ?= $(shell nproc 2>/dev/null || echo 2)
ARGS       ?=
FUZZ_SECONDS ?= 60

PACKAGES      = cmake make g++ clang-format git pkg-config libsdl2-dev libpng-dev libgtest-dev libbenchmark-dev hershey-fonts-data
TEST_PACKAGES = xvfb xdotool clang-tidy
BENCH_PACKAGES = xvfb xauth xdotool openbox
FUZZ_PACKAGES = clang libclang-rt-dev

.PHONY: all deps test-deps build run test test-fast test-sanitize bench fuzz format clean

all: build

deps:
	@tools/install-deps.sh $(PACKAGES)

# A virtual X server for the test of the real SDL build, and clang-tidy.
test-deps:
	@tools/install-deps.sh $(TEST_PACKAGES)

build: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	$(BUILD)/sirvetu $(ARGS)

test: test-fast test-sanitize

test-fast: test-deps build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

test-sanitize: deps test-deps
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

clean:
	rm -rf $(BUILD) $(SAN_BUILD) $(FUZZ_BUILD)
