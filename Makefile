# Two entry points for newcomers: `make run` assembles the bundled example,
# `make test` builds and runs every test. Everything generated lives in build/.
BUILD   ?= build
JOBS    ?= $(shell nproc 2>/dev/null || echo 2)
EXAMPLE := examples/demo.asm
RUNDIR  := $(BUILD)/example

.PHONY: all build run test test-sanitize bench clean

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

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The same suite under AddressSanitizer and UndefinedBehaviorSanitizer.
test-sanitize:
	$(MAKE) test BUILD=build-sanitize CMAKE_ARGS=-DTALPO_SANITIZE=ON

bench: build
	bench/run.sh $(BUILD)/talpo

clean:
	rm -rf build build-sanitize
