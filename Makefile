# Every target installs the Debian packages that it lacks, and builds first. A build folder is
# configured when it is missing or older than the presets; after that ninja configures it again
# whenever a CMake file has changed.

JOBS ?= $(shell nproc)
PREFIX ?= /usr/local
FUZZ_SECONDS ?= 30
SOAK_KILLS ?= 1000

PACKAGES := tools/install-packages
# ONLY names one label; ctest takes a regular expression, which would also match longer ones.
CTEST = ctest -j$(JOBS) --output-on-failure --no-tests=error $(if $(ONLY),-L '^$(ONLY)$$')

# $(call build,preset[,targets]), two lines of a recipe.
define build
@{ test -f build/$(1)/build.ninja && test build/$(1)/configured -nt CMakePresets.json; } || \
  { echo cmake --preset $(1); cmake --preset $(1) --log-level=WARNING && touch build/$(1)/configured; }
cmake --build build/$(1) -j$(JOBS) $(if $(2),--target $(2))
endef

.PHONY: run release test sanitize bench soak fuzz lint format install clean
.NOTPARALLEL:

run:
	@$(PACKAGES) build run
	$(call build,release,system)
	tools/run-sample build/release/bin

release:
	@$(PACKAGES) build
	$(call build,release)

# Once the tests have passed: none of them may have left a file of the build open to every user.
test: release
	@$(PACKAGES) test
	$(CTEST) --test-dir build/release
	tools/check-build-modes build/release

sanitize:
	@$(PACKAGES) build test
	$(call build,sanitize)
	$(CTEST) --test-dir build/sanitize
	tools/check-build-modes build/sanitize

bench: release
	@$(PACKAGES) test bench
	@missed=0; \
	for figure in build/release/bench-bin/$(or $(ONLY),*); do $$figure || missed=1; done; \
	exit $$missed

# Kills real writers of each kind of file SOAK_KILLS times with each signal, side by side.
soak:
	@$(PACKAGES) build test
	$(call build,release,faults_kills_test)
	@missed=0; pids=; \
	for kind in Keyed DamagedKeyed Sequential SequentialGroup Persistent; do \
	  KIV_KILL_ROUNDS=$(SOAK_KILLS) build/release/test-bin/faults_kills_test \
	    --gtest_filter="$${kind}Kills.*" > build/release/soak-$$kind.log 2>&1 & pids="$$pids $$!"; \
	done; \
	for pid in $$pids; do wait $$pid || missed=1; done; \
	grep -h -e "kills," -e "Failure" -A3 build/release/soak-*.log; \
	exit $$missed

fuzz:
	@$(PACKAGES) build fuzz
	$(call build,fuzz,fuzzers)
	tools/run-fuzzers build/fuzz $(FUZZ_SECONDS) $(ONLY)

SOURCES = $(shell find src tools examples tests bench fuzz -name '*.cpp' -o -name '*.h')

lint:
	@$(PACKAGES) lint
	tools/check-includes
	tools/check-type-names
	tools/check-raw-opens
	@echo $(SOURCES) | xargs -n 50 -P $(JOBS) clang-format --dry-run --Werror

format:
	@$(PACKAGES) lint
	@echo $(SOURCES) | xargs -n 50 -P $(JOBS) clang-format -i

# Builds the samples too, which it does not install: the readme's next step copies them from the
# system directory.
install:
	@$(PACKAGES) build
	$(call build,release,system)
	cmake --install build/release --prefix $(PREFIX)

clean:
	rm -rf build
