# Thin wrapper over CMake; every target installs what it is missing first
# (scripts/install-deps with the target's own list).
BUILD ?= build
JOBS ?= $(shell nproc)
WERROR := $(if $(CI),ON,OFF)
PREFIX ?= /usr/local
# What install-deps installs for a target; each target below sets its own.
DEPS ?= build

.PHONY: all deps configure build run test test-sanitize test-tsan bench bench-encoder bench-instructions fuzz cli install \
        install-cli clean

all: build

deps:
	@scripts/install-deps $(DEPS)

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGRIDLET_WERROR=$(WERROR) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

# The main job: the window. Without a display it says so and points to xvfb-run.
run: build
	@$(BUILD)/bin/gridlet

test: DEPS = test
test: build
	@cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

test-sanitize: DEPS = sanitize
test-sanitize: deps
	@cmake -S . -B $(BUILD)-sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DGRIDLET_SANITIZE=ON -DGRIDLET_WERROR=$(WERROR) >/dev/null
	@cmake --build $(BUILD)-sanitize -j $(JOBS)
	@cd $(BUILD)-sanitize && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

# The encoder's thread test under ThreadSanitizer: the encoder and that test
# alone, in a build of their own.
test-tsan: DEPS = build
test-tsan: deps
	@cmake -S . -B $(BUILD)-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGRIDLET_TSAN=ON -DGRIDLET_MODULES="" -DGRIDLET_WERROR=$(WERROR) >/dev/null
	@cmake --build $(BUILD)-tsan -j $(JOBS) --target encoder_test_threads
	@cd $(BUILD)-tsan && TSAN_OPTIONS="halt_on_error=1" ctest --output-on-failure -R "^Threads\." -j $(JOBS)

# gridlet-cli alone (encoder, text, export, CLI): no Qt, no tests, in a build
# tree of its own so that it never narrows the full one.
cli: DEPS = cli
cli: deps
	@cmake -S . -B $(BUILD)-cli -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGRIDLET_WERROR=$(WERROR) \
	  -DGRIDLET_MODULES="text;export;cli" -DBUILD_TESTING=OFF >/dev/null
	@cmake --build $(BUILD)-cli -j $(JOBS)

# Installs under PREFIX (default /usr/local); DESTDIR stages it elsewhere:
# make install PREFIX=/usr DESTDIR=/tmp/stage
install: build
	@DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix $(PREFIX)

install-cli: cli
	@DESTDIR="$(DESTDIR)" cmake --install $(BUILD)-cli --prefix $(PREFIX)

# libFuzzer targets, built with clang: each runs FUZZ_SECONDS on a scratch
# copy of its seed corpus, which grows there; fuzz/corpus stays as committed.
# A crash leaves its input in $(BUILD)-fuzz/artifacts.
FUZZ_SECONDS ?= 60
fuzz: DEPS = fuzz
fuzz: deps
	@CC=clang CXX=clang++ cmake -S . -B $(BUILD)-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGRIDLET_MODULES="text;fuzz" -DGRIDLET_WERROR=$(WERROR) >/dev/null
	@cmake --build $(BUILD)-fuzz -j $(JOBS) --target fuzz_encode fuzz_text
	@for target in fuzz_encode fuzz_text; do \
	  mkdir -p $(BUILD)-fuzz/corpus/$$target $(BUILD)-fuzz/artifacts && \
	  cp fuzz/corpus/$$target/* $(BUILD)-fuzz/corpus/$$target/ && \
	  $(BUILD)-fuzz/bin/$$target -max_total_time=$(FUZZ_SECONDS) -print_final_stats=1 \
	    -artifact_prefix=$(BUILD)-fuzz/artifacts/$$target- $(BUILD)-fuzz/corpus/$$target || exit 1; \
	done

# The peer table: our encoder and the peer encoders on the same eight texts,
# repetitions interleaved (BENCH_FLAGS takes further benchmark flags, e.g.
# --benchmark_repetitions=15). bench-encoder runs our encoder's own
# benchmarks; bench-instructions counts instructions per symbol with callgrind
# (ITERATIONS, JOBS and ONLY as bench/callgrind-instructions describes).
bench bench-encoder bench-instructions: DEPS = bench
bench: build
	@$(BUILD)/bin/gridlet-peer-bench $(BENCH_FLAGS)

bench-encoder: build
	@QT_QPA_PLATFORM=offscreen $(BUILD)/bin/gridlet-bench $(BENCH_FLAGS)

bench-instructions: build
	@JOBS=$(JOBS) bench/callgrind-instructions $(BUILD)/bin/gridlet-peer-bench

clean:
	@rm -rf $(BUILD) $(BUILD)-sanitize $(BUILD)-tsan $(BUILD)-fuzz $(BUILD)-cli
