# Front door: `make run` builds and starts Folianto, `make test` builds and runs every test.
JOBS ?= $(shell nproc)
# Every test runs once: a test that fails has found a fault.
CTEST = ctest --output-on-failure -j $(JOBS)
BUILD ?= build
SANITIZE_BUILD ?= build-sanitize

.PHONY: deps build run test test-plain test-sanitize bench deb clean

deps:
	@scripts/install-deps.sh

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD) -j $(JOBS)

run: build
	./$(BUILD)/folianto

test: test-plain test-sanitize test-fuzz

test-plain: build
	$(CTEST) --test-dir $(BUILD)

test-sanitize: deps
	cmake -S . -B $(SANITIZE_BUILD) -DCMAKE_BUILD_TYPE=Debug -DFOLIANTO_SANITIZE=ON -DFOLIANTO_BENCH=OFF
	cmake --build $(SANITIZE_BUILD) -j $(JOBS)
	$(CTEST) --test-dir $(SANITIZE_BUILD)

bench: build
	./$(BUILD)/bench/folianto_bench

# The Debian package folianto_VERSION_amd64.deb, here: built in its own tree for /usr with
# Debian's hardening flags, the program stripped, its library dependencies found by
# dpkg-shlibdeps. `apt install ./folianto_*.deb` installs it.
DEB_BUILD ?= build-deb
BUILDFLAGS = DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags
deb: deps
	cmake -S . -B $(DEB_BUILD) -DCMAKE_BUILD_TYPE=None -DCMAKE_INSTALL_PREFIX=/usr \
	  -DFOLIANTO_TESTS=OFF -DFOLIANTO_BENCH=OFF -DFOLIANTO_INSTALL_LICENSE=OFF \
	  -DCMAKE_CXX_FLAGS="$$($(BUILDFLAGS) --get CPPFLAGS) $$($(BUILDFLAGS) --get CXXFLAGS)" \
	  -DCMAKE_EXE_LINKER_FLAGS="$$($(BUILDFLAGS) --get LDFLAGS)"
	cmake --build $(DEB_BUILD) -j $(JOBS)
	rm -f $(DEB_BUILD)/folianto_*.deb
	cd $(DEB_BUILD) && cpack -G DEB
	cp $(DEB_BUILD)/folianto_*.deb .

clean: clean-fuzz
	rm -rf $(BUILD) $(SANITIZE_BUILD) $(DEB_BUILD) folianto_*.deb

# Fuzzing (libFuzzer with AddressSanitizer and UndefinedBehaviorSanitizer, clang only): the
# targets of fuzz/, built in their own tree. `test-fuzz` replays the seed corpus and every
# input a fuzzer ever found, then fuzzes FUZZ_RUNS inputs from the seed FUZZ_SEED: the same
# inputs on every run. `fuzz` fuzzes the targets side by side for SECONDS each and saves what
# it finds in fuzz/corpus and fuzz/regressions, each target in FUZZ_JOBS processes. Both fail
# on a finding.
FUZZ_BUILD ?= build-fuzz
FUZZ_RUNS ?= 200000
FUZZ_SEED ?= 1
SECONDS ?= 3600
FUZZ_JOBS ?= 1

.PHONY: fuzz-build test-fuzz fuzz clean-fuzz

fuzz-build: deps
	cmake -S fuzz -B $(FUZZ_BUILD) -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(FUZZ_BUILD) -j $(JOBS)

test-fuzz: fuzz-build
	FUZZ_RUNS=$(FUZZ_RUNS) FUZZ_SEED=$(FUZZ_SEED) fuzz/run.sh test $(FUZZ_BUILD)

fuzz: fuzz-build
	FUZZ_JOBS=$(FUZZ_JOBS) fuzz/run.sh long $(FUZZ_BUILD) $(SECONDS)

clean-fuzz:
	rm -rf $(FUZZ_BUILD)
