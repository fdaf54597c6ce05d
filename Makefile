# Two entry points for newcomers: `make run` assembles the bundled examples,
# `make test` builds and runs every test. Everything generated lives in build/.
BUILD   ?= build
JOBS    ?= $(shell nproc 2>/dev/null || echo 2)
EXAMPLES := examples/demo.asm examples/tables.asm examples/macros.asm
RUNDIR  := $(BUILD)/example

.PHONY: all build run test test-sanitize bench fuzz clean

all: build

CMAKE_ARGS ?=

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G Ninja $(CMAKE_ARGS)

build: $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

run: build
	rm -rf $(RUNDIR) && mkdir -p $(RUNDIR)
	cp $(EXAMPLES) $(RUNDIR)/
	@cd $(RUNDIR) && for ex in $(basename $(notdir $(EXAMPLES))); do \
	  echo "==> talpo $$ex.asm -c s19 hex bin cre"; ../talpo $$ex.asm -c s19 hex bin cre; echo "exit status: $$?"; \
	  for f in $$ex.lst $$ex.s19 $$ex.hex $$ex.sym $$ex.crf; do \
	    if [ -f $$f ]; then echo "==> $(RUNDIR)/$$f"; cat $$f; fi; done; \
	  if [ -f $$ex.bin ]; then echo "==> $(RUNDIR)/$$ex.bin"; od -A x -t x1z $$ex.bin; fi; done

# ctest counts a skipped test as passed: list the skips and their reasons after it.
test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS); status=$$?; \
	  cd $(CURDIR) && tests/support/list_skips.sh $(BUILD)/Testing/Temporary/LastTest.log; exit $$status

# The same suite under AddressSanitizer and UndefinedBehaviorSanitizer.
test-sanitize:
	$(MAKE) test BUILD=build-sanitize CMAKE_ARGS=-DTALPO_SANITIZE=ON

bench: build
	bench/run.sh $(BUILD)/talpo

# Fuzzes the whole assembler in-process for FUZZ_SECONDS (clang and libFuzzer).
FUZZ_SECONDS ?= 60
fuzz:
	CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DTALPO_FUZZ=ON -DTALPO_SANITIZE=ON -DTALPO_TESTS=OFF
	cmake --build build-fuzz --target talpo_fuzz
	mkdir -p build-fuzz/corpus
	cp tests/programs/*.asm examples/*.asm tests/fuzz/corpus/*.asm build-fuzz/corpus/
	for f in tests/golden/*/in/*.asm; do cp "$$f" "build-fuzz/corpus/$$(echo $$f | tr / _)"; done
	mkdir -p build-fuzz/work
	TALPO_FUZZ_DIR=$(CURDIR)/build-fuzz/work build-fuzz/talpo_fuzz -max_total_time=$(FUZZ_SECONDS) -max_len=4096 -artifact_prefix=$(CURDIR)/build-fuzz/ $(CURDIR)/build-fuzz/corpus

clean:
	rm -rf build build-sanitize build-fuzz
