# Front door: `make run` and `make test` install what is missing, build and go.
BUILD      ?= build
# One clang build serves the AddressSanitizer tests and the fuzz targets.
SANITIZE_BUILD ?= build-sanitize
TSAN_BUILD ?= build-tsan
BENCH_BUILD ?= build-bench
# Compiler jobs at once: `make run JOBS=2` on a machine with little memory.
JOBS       ?= $(shell nproc)
HEADLESS   := SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy EGL_PLATFORM=surfaceless VELMORA_NO_MESSAGEBOX=1
FUZZ_RUNS  ?= 20000
# Extra cmake options for the normal build (CI batches its sources and makes
# every warning an error), the sanitizer and fuzzing build and the
# thread-sanitizer build (CI makes every warning an error).
BUILD_FLAGS ?=
SANITIZE_FLAGS ?=
TSAN_FLAGS ?=

.PHONY: setup build engine run test check check-whole test-asan test-tsan fuzz bench clean

setup:
	@sh scripts/setup.sh

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G Ninja $(BUILD_FLAGS)

# What a build says first: its job count, and whether ccache keeps its work.
JOBS_NOTE = @echo "Building with $(JOBS) jobs (choose with JOBS=, e.g. make run JOBS=2);" \
	"$$(if command -v ccache >/dev/null; then echo ccache is used, so a rebuild is quick; \
	else echo ccache is not installed, so every build compiles everything; fi)."

# The program and every test program.
build: setup $(BUILD)/build.ninja
	$(JOBS_NOTE)
	cmake --build $(BUILD) -j $(JOBS)

# The program alone, so that a first run does not wait for the tests.
engine: setup $(BUILD)/build.ninja
	$(JOBS_NOTE)
	cmake --build $(BUILD) -j $(JOBS) --target velmora

# The engine's game folder is the folder of its executable: the demo runs
# from a copy of the program placed beside a copy of demo/.
run: engine
	rm -rf $(BUILD)/demo && cp -r demo $(BUILD)/demo && cp $(BUILD)/velmora $(BUILD)/demo/velmora
	$(BUILD)/demo/velmora

# Every test: the normal build's, the sanitizer builds' (where each test
# program runs whole and shuffled) and a short fuzzing run.
test: check test-asan test-tsan fuzz

check: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# Each test program once more, whole and in a shuffled order (CTest runs each
# test alone): a test that passes only alone, or only after another, fails.
# The seed is printed; SEED= runs an order again.
check-whole: build
	python3 scripts/run_test_programs.py $(BUILD) $(JOBS) $(SEED)

# AddressSanitizer, UndefinedBehaviorSanitizer and libFuzzer's coverage in
# one clang build, so that the sanitizer tests and the fuzz targets compile
# once; -O1 with line tables only builds faster than -O0 and keeps what the
# sanitizers' reports print (assertions stay on).
$(SANITIZE_BUILD)/build.ninja:
	CC=clang CXX=clang++ cmake -S . -B $(SANITIZE_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
		-DVELMORA_SANITIZE=ON -DVELMORA_FUZZ=ON -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only" \
		-DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only" $(SANITIZE_FLAGS)

# Here each test program runs whole, in a shuffled order (as check-whole
# runs them), rather than a process for each test case as CTest runs them:
# a process of this build is slow to start, and the cases are some 1,700.
# CTest then runs every other test (the whole games, the scripts): a test
# case's name holds a dot, theirs none. Both run before either fails.
ASAN_ENV := ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1
test-asan: setup $(SANITIZE_BUILD)/build.ninja
	cmake --build $(SANITIZE_BUILD) -j $(JOBS)
	$(ASAN_ENV) python3 scripts/run_test_programs.py $(SANITIZE_BUILD) $(JOBS) $(SEED); whole=$$?; \
		cd $(SANITIZE_BUILD) && $(ASAN_ENV) ctest --output-on-failure -j $(JOBS) -E '\.' && exit $$whole

$(TSAN_BUILD)/build.ninja:
	cmake -S . -B $(TSAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMORA_TSAN=ON \
		-DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1" $(TSAN_FLAGS)

# Only the threaded tests (*_threaded_test.cpp), under ThreadSanitizer.
test-tsan: setup $(TSAN_BUILD)/build.ninja
	cmake --build $(TSAN_BUILD) -j $(JOBS) --target velmora_threaded_tests
	cd $(TSAN_BUILD) && TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$(CURDIR)/tests/tsan.supp" \
		ctest --output-on-failure -j $(JOBS) -L threaded

# Each fuzz target runs a bounded number of inputs from its seed folder,
# JOBS targets at once.
fuzz: setup $(SANITIZE_BUILD)/build.ninja
	cmake --build $(SANITIZE_BUILD) -j $(JOBS) --target velmora_fuzzers
	@sh scripts/run_fuzzers.sh $(SANITIZE_BUILD) $(FUZZ_RUNS) $(JOBS)

$(BENCH_BUILD)/build.ninja:
	cmake -S . -B $(BENCH_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELMORA_BENCH=ON

bench: setup $(BENCH_BUILD)/build.ninja
	cmake --build $(BENCH_BUILD) -j $(JOBS)
	@for b in $(BENCH_BUILD)/bench/velmora_bench_*; do [ -x "$$b" ] && $(HEADLESS) "$$b"; done; true

clean:
	rm -rf $(BUILD) $(SANITIZE_BUILD) $(TSAN_BUILD) $(BENCH_BUILD)
