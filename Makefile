# Thin wrapper over CMake; every target installs what is missing first.
BUILD ?= build
JOBS ?= $(shell nproc)
WERROR := $(if $(CI),ON,OFF)

.PHONY: all deps configure build run test test-sanitize bench fuzz clean

all: build

deps:
	@scripts/install-deps

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGRIDLET_WERROR=$(WERROR) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

# The main job: the window. Without a display it says so and points to xvfb-run.
run: build
	@$(BUILD)/bin/gridlet

test: build
	@cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

test-sanitize: deps
	@cmake -S . -B $(BUILD)-sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DGRIDLET_SANITIZE=ON -DGRIDLET_WERROR=$(WERROR) >/dev/null
	@cmake --build $(BUILD)-sanitize -j $(JOBS)
	@cd $(BUILD)-sanitize && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

# libFuzzer targets, built with clang. Each run of FUZZ_RUNS (target:max_len)
# fuzzes for FUZZ_SECONDS on a scratch copy of the target's seed corpus,
# which grows there (fuzz/corpus stays as committed), and prints one line:
# executions, time, executions per second, coverage, crashes (must be 0)
# and decoded round trips. Most runs take short inputs, which keeps the
# executions per second high; fuzz_encode has one run with long ones. A
# crash leaves its input in $(BUILD)-fuzz/artifacts and fails the target.
FUZZ_SECONDS ?= 120
FUZZ_RUNS ?= fuzz_encode:256 fuzz_encode:7200 fuzz_text:256 fuzz_cli:512
fuzz: deps
	@CC=clang CXX=clang++ cmake -S . -B $(BUILD)-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGRIDLET_MODULES="text;export;cli;fuzz" -DGRIDLET_WERROR=$(WERROR) >/dev/null
	@cmake --build $(BUILD)-fuzz -j $(JOBS) --target fuzz_encode fuzz_text fuzz_cli
	@status=0; for run in $(FUZZ_RUNS); do \
	  fuzz/run_fuzzer.sh $(BUILD)-fuzz $${run%%:*} $(FUZZ_SECONDS) $${run##*:} || status=1; \
	done; exit $$status

bench: build
	@$(BUILD)/bin/gridlet-bench

clean:
	@rm -rf $(BUILD) $(BUILD)-sanitize $(BUILD)-fuzz
