# Two entry points for newcomers: `make run` assembles the bundled examples,
# `make test` builds and runs every test. Everything generated lives in build/.
BUILD   ?= build
JOBS    ?= $(shell nproc 2>/dev/null || echo 2)
EXAMPLE := examples/demo.asm
EXAMPLE2 := examples/tables.asm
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
	cp $(EXAMPLE) $(RUNDIR)/
	cd $(RUNDIR) && ../talpo $(notdir $(EXAMPLE)) -c s19 hex bin cre; echo "exit status: $$?"
	@cd $(RUNDIR) && for f in demo.lst demo.s19 demo.hex demo.sym demo.crf; do \
	  if [ -f $$f ]; then echo "==> $(RUNDIR)/$$f"; cat $$f; fi; done
	@if [ -f $(RUNDIR)/demo.bin ]; then echo "==> $(RUNDIR)/demo.bin"; od -A x -t x1z $(RUNDIR)/demo.bin; fi
	cp $(EXAMPLE2) $(RUNDIR)/
	cd $(RUNDIR) && ../talpo $(notdir $(EXAMPLE2)) -s19 hex cre; echo "exit status: $$?"
	@cd $(RUNDIR) && for f in tables.lst tables.s19 tables.hex tables.sym tables.crf; do \
	  if [ -f $$f ]; then echo "==> $(RUNDIR)/$$f"; cat $$f; fi; done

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
	cp tests/programs/*.asm examples/*.asm build-fuzz/corpus/
	for f in tests/golden/*/in/*.asm; do cp "$$f" "build-fuzz/corpus/$$(echo $$f | tr / _)"; done
	mkdir -p build-fuzz/work
	TALPO_FUZZ_DIR=$(CURDIR)/build-fuzz/work build-fuzz/talpo_fuzz -max_total_time=$(FUZZ_SECONDS) -max_len=4096 -artifact_prefix=$(CURDIR)/build-fuzz/ $(CURDIR)/build-fuzz/corpus

clean:
	rm -rf build build-sanitize build-fuzz
