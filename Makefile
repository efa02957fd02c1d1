# Front door: `make run` builds and starts Folianto, `make test` builds and runs every test.
JOBS ?= $(shell nproc)
# Every test runs once: a test that fails has found a fault.
CTEST = ctest --output-on-failure -j $(JOBS)
BUILD ?= build
SANITIZE_BUILD ?= build-sanitize

.PHONY: deps deps-run build run test test-plain test-sanitize bench deb clean pot update-po

# What building and running need (deps-run), and that with what the tests, benchmarks, fuzzing
# and the package need (deps).
deps:
	@scripts/install-deps.sh test

deps-run:
	@scripts/install-deps.sh run

# Everything: the program, the tests and the benchmarks.
build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFOLIANTO_TESTS=ON -DFOLIANTO_BENCH=ON
	cmake --build $(BUILD) -j $(JOBS)

# The program alone, with its translations. A build tree that make build or make test set up
# keeps its tests and benchmarks (they are just not built here); a new one leaves them out,
# so that configuring needs none of their packages. make build turns them on again.
run: deps-run
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  $(if $(wildcard $(BUILD)/CMakeCache.txt),,-DFOLIANTO_TESTS=OFF -DFOLIANTO_BENCH=OFF)
	cmake --build $(BUILD) -j $(JOBS) --target folianto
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

# The Debian package folianto_VERSION_amd64.deb, here: debian/ built by dpkg-buildpackage in a
# copy of the sources in $(DEB_BUILD), with its tests (DEB_BUILD_OPTIONS=nocheck leaves them
# out); the source package (.dsc and tarball) stays there beside it. `apt install
# ./folianto_*.deb` installs it.
DEB_BUILD ?= build-deb
deb: deps
	DEB_BUILD_OPTIONS="parallel=$(JOBS) $${DEB_BUILD_OPTIONS:-}" packaging/build-deb.sh $(DEB_BUILD)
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

# The translations' template po/folianto.pot, from the texts marked in the files of
# po/POTFILES (_ and N_ of GLib's gi18n-lib.h, g_dngettext, gettext_noop, the desktop entry's
# and the metainfo's keys), each text with its files but no line numbers, so that an edit
# elsewhere in a file leaves the template alone; update-po merges it into every po/LANG.po of
# po/LINGUAS. (POT=FILE writes the template there.)
VERSION = $(shell grep -o -m 1 'Folianto VERSION [0-9.]*' CMakeLists.txt | cut -d ' ' -f 3)

POT ?= po/folianto.pot
pot:
	xgettext --files-from=po/POTFILES --output=$(POT) --from-code=UTF-8 \
	  --keyword=_ --keyword=N_ --keyword=gettext_noop --keyword=g_dngettext:2,3 \
	  --add-comments=TRANSLATORS: --add-location=file \
	  --package-name=folianto --package-version=$(VERSION) \
	  --msgid-bugs-address=folianto@example.org --copyright-holder="The Folianto developers"

update-po: pot
	for language in $$(grep -v '^#' po/LINGUAS); do \
	  msgmerge --quiet --update --backup=none --add-location=file \
	    po/$$language.po po/folianto.pot || exit 1; \
	done
