# Thin entry points; the build is CMake + Ninja in build/.
BUILD := build
BIN := $(BUILD)/bin
JOBS ?= $(shell nproc)

.PHONY: all setup build test test-browser test-long test-clang test-sanitize run logs compare compare-program validate hardening overhead child-overhead clean

all: build

setup:
	@sh scripts/setup.sh

$(BUILD)/build.ninja: | setup
	cmake -S . -B $(BUILD) -G Ninja

build: setup $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) -LE 'long|browser'

# The comparison page in headless Chromium (installed when missing); the screenshots
# stay in build/test-artifacts/.
test-browser: build
	@sh scripts/setup.sh browser
	cd $(BUILD) && ctest --output-on-failure -L browser

test-long: build
	cd $(BUILD) && ctest --output-on-failure -j 2 -L long

# The same default suite built by clang, warnings as errors.
CLANG_BUILD := build-clang
test-clang:
	@sh scripts/setup.sh clang
	@[ -f $(CLANG_BUILD)/build.ninja ] || CC=clang CXX=clang++ cmake -S . -B $(CLANG_BUILD) -G Ninja -DQUILLBAR_WERROR=ON
	cmake --build $(CLANG_BUILD) -j $(JOBS)
	cd $(CLANG_BUILD) && ctest --output-on-failure -j $(JOBS) -LE 'long|browser'

logs: build
	@if [ -x tools/recorder/record-logs.sh ]; then tools/recorder/record-logs.sh $(BIN); fi

# The default suite under AddressSanitizer and UBSan, in build-sanitize/ (glibc build
# only: the sanitizer's allocator serves the heap). A leak, an invalid access or
# undefined behaviour fails the test; a test whose process passes 4 GB of resident
# memory is stopped. Left out are the suites that depend on glibc's own heap: the
# validations and their fault injection (double frees, leaks and exhaustion done on
# purpose, which the sanitizer reports or which need the address-space budget; the
# contract and hardening checks, whose faults the sanitizer reports as errors), the
# tests that exhaust the heap (no budget under AddressSanitizer), the timing of a
# killed benchmark child, the element-by-element array growth, whose millions of
# resizes each move the block under the sanitizer's allocator, and the replay that
# must run out of memory under a small address-space budget (the sanitizer's shadow
# memory alone passes any budget, so an ASan build sets none). Left out too: the window's
# contract button and hardening checks (their checks' faults are sanitizer errors) and the two tests that find a
# timeline's maxima equal to its row's kernel peaks (the sanitizer's own shadow and
# quarantine pages raise the kernel's resident mark between two samples), and the long
# run under the fault shim (a library preloaded ahead of the sanitizer's runtime).
SANITIZE_BUILD := build-sanitize
SANITIZE_OPTIONS := ASAN_OPTIONS=detect_leaks=1:hard_rss_limit_mb=4096 \
	LSAN_OPTIONS=suppressions=$(CURDIR)/tests/sanitizer/lsan.supp \
	UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
SANITIZE_EXCLUDED := 'Faults/|GlibcWithoutFault|GlibcContract|ContractFork|ContractList\.RunsOnTheConsole|KnownHardeningOutcome|BenchmarkFormHardening\.TheRunMenu|HardeningTimeLimit|HardeningPlacement|HardeningList\.Runs|APageWritten|CannotStartUnderTheBudget|ScudoStops|DoubleFreeUnderGlibc|LeakCheck|ExhaustionInASmallBudget|FaultShim|ValidationChild|BenchmarkChildren\.AKilledChild|OutOfMemoryArrivesWhenTheHeapIsExhausted|ArrayUpsize|UnderABudget.*/Small|TheContractButtonRunsItsList|ARunKeepsOneSamplePerUpdateWhosePeaksAreTheRunsPeaks|ARunsTimelinePeaksAreItsRowsPeaks|LongRunConsole\.AManagerThatNeverReuses'
test-sanitize: setup
	@[ -f $(SANITIZE_BUILD)/build.ninja ] || cmake -S . -B $(SANITIZE_BUILD) -G Ninja -DQUILLBAR_SANITIZE=address,undefined
	cmake --build $(SANITIZE_BUILD) -j $(JOBS)
	cd $(SANITIZE_BUILD) && $(SANITIZE_OPTIONS) ctest --output-on-failure -j $(JOBS) -LE 'long|browser' -E $(SANITIZE_EXCLUDED)

run: build logs
	@sh scripts/run.sh $(BIN)

# PAUSES=short|none shortens the settle pauses of every batch (QUILLBAR_PAUSES); LONG=1
# adds the long runs of every build.
compare: build logs
	@ALLOCATORS="$(ALLOCATORS)" ROUNDS="$(ROUNDS)" SEED="$(SEED)" BENCHMARKS="$(BENCHMARKS)" LONG="$(LONG)" $(if $(PAUSES),QUILLBAR_PAUSES="$(PAUSES)") sh scripts/compare.sh $(BIN)

# A user's own program: CMD="python3 app.py" [NAME=...] [ROUNDS=N] [REAL_RUNS=N] [ALLOCATORS=FILE].
compare-program: build
	@[ -n "$(CMD)" ] || { echo 'make compare-program needs CMD="program and its arguments"' >&2; exit 2; }
	@ALLOCATORS="$(ALLOCATORS)" sh scripts/compare-program.sh $(BIN) $(if $(NAME),--name "$(NAME)") $(if $(ROUNDS),--rounds $(ROUNDS)) $(if $(REAL_RUNS),--real-runs $(REAL_RUNS)) -- $(CMD)

validate: build
	@ALLOCATORS="$(ALLOCATORS)" sh scripts/validate.sh $(BIN)

hardening: build
	@ALLOCATORS="$(ALLOCATORS)" sh scripts/hardening.sh $(BIN)

# The bench's own cost: spans beside raw C programs, the child around the span, and
# the glibc batch's wall time with full pauses and without.
overhead: build logs
	@sh scripts/harness-overhead.sh $(BUILD)
	@sh scripts/child-overhead.sh $(BIN)
	@sh scripts/batch-overhead.sh --pauses "full none" $(BIN)

child-overhead: build logs
	@sh scripts/child-overhead.sh $(BIN)
	@sh scripts/batch-overhead.sh --pauses none $(BIN)

clean:
	rm -rf $(BUILD) $(CLANG_BUILD) $(SANITIZE_BUILD)
