# The two commands that matter: `make run` and `make test`. Each installs what it
# needs first (scripts/install-deps, apt-get only, idempotent).
SHELL := /bin/bash
JOBS ?= $(shell nproc)
FORMAT_FILES = git ls-files -- '*.cpp' '*.hpp' | grep -v '^tests/fuzz/corpus/'

.PHONY: deps run app deb test portable asan tsan fuzz soak bench format format-check build-dev build-release

deps:
	@scripts/install-deps

build-dev: deps
	cmake --preset dev
	cmake --build --preset dev -j $(JOBS)

build-release: deps
	cmake --preset release
	cmake --build --preset release -j $(JOBS)

# The main job: a scan of the current user's home, shown as a table. Builds
# only the program it runs, and shows the build's output only when it fails.
run: deps
	@mkdir -p build
	@{ cmake --preset release && cmake --build --preset release -j $(JOBS) --target vorn; } >build/run.log 2>&1 \
	  || { cat build/run.log; echo "make run: the build failed (log in build/run.log)"; exit 1; }
	@build/release/bin/vorn scan

# The Debian package: both programs, texts, manual pages, completions, desktop
# entry, icons and metainfo, in build/release/package/vorn_<version>_amd64.deb.
deb: deps
	cmake --preset release
	cmake --build --preset release -j $(JOBS) --target vorn vorn-menubar vorn_docs vorn_package_docs
	cpack --config build/release/CPackConfig.cmake -G DEB -B build/release/package
	@ls build/release/package/*.deb

# The tray application (vorn-menubar), from the release build.
app: build-release
	build/release/bin/vorn-menubar

# Runs a test preset, then lists the tests that skipped with their reasons
# (tests/support/skip_report; under CI=true a skip that
# tests/support/allowed_skips does not accept fails the run).
run_tests = status=0; ctest --preset $(1) -j $(JOBS) || status=$$?; tests/support/skip_report build/$(1) || status=1; exit $$status

test: build-dev
	@$(call run_tests,dev)
	@$(MAKE) --no-print-directory format-check

# The kit and the command-line tool built with only POSIX.1-2008 system
# interfaces (every Linux-only fast path off), and their tests.
portable: deps
	cmake --preset portable
	cmake --build --preset portable -j $(JOBS)
	@$(call run_tests,portable)

asan: deps
	cmake --preset asan
	cmake --build --preset asan -j $(JOBS)
	@$(call run_tests,asan)

tsan: deps
	cmake --preset tsan
	cmake --build --preset tsan -j $(JOBS)
	@$(call run_tests,tsan)

# Runs every libFuzzer target on its corpus, FUZZ_TOTAL_SECONDS (210) shared
# out among them, at least 5 s each (FUZZ_SECONDS sets one length for every
# target instead). New finds go to build/fuzz/found/<target>; copy crashes
# into tests/fuzz/corpus/<target>.
FUZZ_TOTAL_SECONDS ?= 210
fuzz: deps
	cmake --preset fuzz
	cmake --build --preset fuzz -j $(JOBS) --target fuzz_targets
	@set -e; bins=(build/fuzz/bin/*_fuzz); \
	  seconds=$${FUZZ_SECONDS:-$$(( $(FUZZ_TOTAL_SECONDS) / $${#bins[@]} ))}; (( seconds >= 5 )) || seconds=5; \
	  for bin in "$${bins[@]}"; do \
	  name=$$(basename $$bin _fuzz); mkdir -p build/fuzz/found/$$name; \
	  echo "fuzz: $$name for $$seconds s"; \
	  $$bin -max_total_time=$$seconds -timeout=10 -rss_limit_mb=2048 -print_final_stats=0 \
	    -artifact_prefix=build/fuzz/found/$$name/ build/fuzz/found/$$name tests/fuzz/corpus/$$name 2>build/fuzz/found/$$name.log \
	    || { tail -40 build/fuzz/found/$$name.log; exit 1; }; \
	done; echo "fuzz: ok"

# The race and crash tests for many thousands of rounds each (a few minutes;
# not part of CI, whose runs keep their default hundreds).
SOAK_ROUNDS ?= 20000
SOAK_TESTS = TreeRemover.SwappingAFolderForALinkNeverRedirectsTheRemoval:ConcurrentChange.SwappingFoldersForLinksNeverLetsACleanRunReachOutside:Config.ASaveKilledAtAnyMomentLeavesTheOldOrTheNewContent:DetachedRemoval.ACleanKilledAtAnyMomentLeavesEachTargetWholeOrGone:RemovalJournal.AChangeKilledAtAnyMomentLeavesTheOldOrTheNewList
soak: build-dev
	VORN_SOAK_ROUNDS=$(SOAK_ROUNDS) build/dev/bin/kit_tests --gtest_filter='$(SOAK_TESTS)'

# VORN beside du, gdu, find and rm -rf on generated trees (bench/run; the trees
# stay in build/bench-data). QUICK=1: small trees, under a minute.
bench:
	@scripts/install-deps --bench
	cmake --preset release
	cmake --build --preset release -j $(JOBS) --target vorn_bench
	bench/run $(if $(QUICK),--quick)

format:
	$(FORMAT_FILES) | xargs -r clang-format -i

format-check:
	@$(FORMAT_FILES) | xargs -r clang-format --dry-run --Werror && echo "format: ok"
