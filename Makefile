# Two entry points for newcomers: `make run` assembles the bundled examples,
# `make test` builds and runs every test. Everything generated lives in build/.
BUILD   ?= build
JOBS    ?= $(shell nproc 2>/dev/null || echo 2)
EXAMPLES := examples/demo.asm examples/tables.asm examples/macros.asm
RUNDIR  := $(BUILD)/example

.PHONY: all build build-talpo run test test-sanitize test-portable bench fuzz fuzz-build fuzz-ci clean

all: build

CMAKE_ARGS ?=

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G Ninja $(CMAKE_ARGS)

build: $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

# talpo alone, without the tests (and without GoogleTest).
build-talpo: $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS) --target talpo

run: build-talpo
	rm -rf $(RUNDIR) && mkdir -p $(RUNDIR)
	cp $(EXAMPLES) $(RUNDIR)/
	@cd $(RUNDIR) && for ex in $(basename $(notdir $(EXAMPLES))); do \
	  echo "==> talpo $$ex.asm -c s19 hex bin cre"; ../talpo $$ex.asm -c s19 hex bin cre; echo "exit status: $$?"; \
	  for f in $$ex.lst $$ex.s19 $$ex.hex $$ex.sym $$ex.crf; do \
	    if [ -f $$f ]; then echo "==> $(RUNDIR)/$$f"; cat $$f; fi; done; \
	  if [ -f $$ex.bin ]; then echo "==> $(RUNDIR)/$$ex.bin"; od -A x -t x1z $$ex.bin; fi; done
	@# examples/squares.asm assembles into a complete sim65 program.
	@cp examples/squares.asm $(RUNDIR)/ && cd $(RUNDIR) && ../talpo squares.asm -nol bin >/dev/null; \
	  if ! command -v sim65 >/dev/null; then echo "sim65 not found (apt-get install cc65): squares.bin not run"; \
	  else echo "==> sim65 $(RUNDIR)/squares.bin"; sim65 squares.bin; fi

# ctest counts a skipped test as passed: list the skips and their reasons after it.
test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS); status=$$?; \
	  cd $(CURDIR) && tests/support/list_skips.sh $(BUILD)/Testing/Temporary/LastTest.log; exit $$status

# The same suite under AddressSanitizer and UndefinedBehaviorSanitizer.
test-sanitize:
	$(MAKE) test BUILD=build-sanitize CMAKE_ARGS=-DTALPO_SANITIZE=ON

# The same suite built without the SSE2 code paths (base/bytes.h): the code
# that machines without SSE2 run, tested here. No profile: it is not timed.
test-portable:
	$(MAKE) test BUILD=build-portable CMAKE_ARGS="-DTALPO_PORTABLE=ON -DTALPO_PGO=OFF"

bench: build
	bench/run.sh $(BUILD)/talpo

# Fuzzes the whole assembler in-process (clang and libFuzzer, with the
# sanitizers) for FUZZ_SECONDS, on FUZZ_JOBS processes (0: this one), each in a working
# directory of its own. Findings land in build-fuzz/ as crash-*, leak-*, ...:
# copy each into tests/fuzz/regressions/ so the normal suite runs it. A run
# normally stays near 500 MB: more than 1 GB, or one allocation over 512 MB,
# is a finding too.
FUZZ_SECONDS ?= 60
FUZZ_JOBS    ?= 0
FUZZ_FLAGS   := -max_len=4096 -timeout=10 -rss_limit_mb=1024 -malloc_limit_mb=512 -dict=$(CURDIR)/tests/fuzz/talpo.dict -print_final_stats=1
# The deterministic run of .ci/run: two processes, each from a fixed random state, a fixed
# number of inputs each (about three minutes on two cores: each input is
# assembled twice and read twice more for the checks of the fast paths).
# Paths are absolute: the target changes into its own working directory.
FUZZ_CI_RUNS ?= 60000
# libFuzzer's flag that sets the start value of its random generator.
FUZZ_FIXED_START := -s$()eed

fuzz-build:
	CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DTALPO_FUZZ=ON -DTALPO_SANITIZE=ON -DTALPO_TESTS=OFF
	cmake --build build-fuzz --target talpo_fuzz

# $(call fuzz_inputs,DIR): copies every starting input into DIR, named after
# its path; a runaway_* find (a fault still open) would only be found again.
fuzz_inputs = mkdir -p $(1) && \
  for f in tests/fuzz/corpus/* tests/fuzz/regressions/* tests/programs/*.asm examples/*.asm tests/golden/*/in/*.asm; do \
    case "$$(basename $$f)" in README|runaway_*) ;; *) cp "$$f" "$(1)/$$(echo $$f | tr / _)";; esac; done

fuzz: fuzz-build
	@$(call fuzz_inputs,build-fuzz/corpus)
	mkdir -p build-fuzz/work
	cd build-fuzz && TALPO_FUZZ_DIR=$(CURDIR)/build-fuzz/work ./talpo_fuzz $(FUZZ_FLAGS) \
	  -max_total_time=$(FUZZ_SECONDS) -jobs=$(FUZZ_JOBS) -workers=$(FUZZ_JOBS) \
	  -artifact_prefix=$(CURDIR)/build-fuzz/ $(CURDIR)/build-fuzz/corpus

fuzz-ci: fuzz-build
	rm -rf build-fuzz/ci && mkdir -p build-fuzz/ci/work
	for n in 1 2; do $(call fuzz_inputs,build-fuzz/ci/corpus-$$n); done
	pids=""; for n in 1 2; do \
	  TALPO_FUZZ_DIR=$(CURDIR)/build-fuzz/ci/work build-fuzz/talpo_fuzz $(FUZZ_FLAGS) $(FUZZ_FIXED_START)=$$n \
	    -runs=$(FUZZ_CI_RUNS) -artifact_prefix=$(CURDIR)/build-fuzz/ci/run$$n- \
	    $(CURDIR)/build-fuzz/ci/corpus-$$n > build-fuzz/ci/run$$n.log 2>&1 & pids="$$pids $$!"; done; \
	status=0; for p in $$pids; do wait $$p || status=1; done; \
	tail -n 12 build-fuzz/ci/run*.log; \
	if [ $$status != 0 ]; then echo "fuzzing found a fault: build-fuzz/ci/run*-*"; exit 1; fi

clean:
	rm -rf build build-sanitize build-portable build-fuzz
