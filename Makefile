# SPDX-License-Identifier: MIT
# The two commands that matter: `make run` and `make test`. Each installs what it
# needs first (scripts/install-deps, apt-get only, idempotent).
SHELL := /bin/bash
JOBS ?= $(shell nproc)
FORMAT_FILES = git ls-files -- '*.cpp' '*.hpp' | grep -v '^tests/fuzz/corpus/'

.PHONY: deps run install install-files uninstall clean app deb reproducible test portable asan tsan fuzz soak bench format format-check build-dev build-release

deps:
	@scripts/install-deps

# Under CI (CI=true) the dev tree compiles the product code and the large test
# suites in batches, as the other CI trees do (a third less to compile from
# scratch); at a desk each file stays its own, for quick rebuilds, and the
# package build keeps compiling each file alone, so that a file that misses an
# include still fails somewhere in CI. UNITY_TESTS=ON|OFF chooses.
UNITY_TESTS ?= $(if $(filter true,$(CI)),ON,OFF)
build-dev: deps
	cmake --preset dev -DVORN_UNITY_TESTS=$(UNITY_TESTS) -DVORN_UNITY=$(UNITY_TESTS)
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
	@status=0; build/release/bin/vorn scan || status=$$?; echo; \
	  echo "The program is $(CURDIR)/build/release/bin/vorn. To run it as plain 'vorn':"; \
	  echo "  make install     puts it in $(PREFIX)/bin, with its manual page and Tab completion"; \
	  echo "  export PATH=\"$(CURDIR)/build/release/bin:\$$PATH\"     for this shell only"; \
	  exit $$status

# `make install` puts vorn into PREFIX/bin, its texts into PREFIX/share/vorn/l10n,
# its manual page and its bash, zsh and fish completions below PREFIX/share (the
# layout of cmake/packaging.cmake), and keeps the list of what it installed in
# PREFIX/share/vorn/installed-files; `make uninstall` removes exactly those files.
PREFIX ?= $(HOME)/.local
# The build tree install-files copies from.
BUILD ?= build/release
INSTALLED = $(PREFIX)/share/vorn/installed-files

install: deps
	@mkdir -p build
	@{ cmake --preset release && cmake --build --preset release -j $(JOBS) --target vorn vorn_docs; } >build/install.log 2>&1 \
	  || { cat build/install.log; echo "make install: the build failed (log in build/install.log)"; exit 1; }
	@$(MAKE) --no-print-directory install-files BUILD=build/release

install-files:
	@cmake --install $(BUILD) --component cli --prefix "$(PREFIX)" >$(BUILD)/install.log \
	  || { cat $(BUILD)/install.log; exit 1; }
	@cp $(BUILD)/install_manifest_cli.txt "$(INSTALLED)"
	@echo "Installed vorn as $(PREFIX)/bin/vorn, with its manual page (man vorn) and Tab completion."
	@case ":$$PATH:" in *":$(PREFIX)/bin:"*) echo "Run it: vorn scan";; \
	  *) echo "$(PREFIX)/bin is not on your PATH; add it (for bash):"; \
	     echo "  echo 'export PATH=\"$(PREFIX)/bin:\$$PATH\"' >> ~/.bashrc && . ~/.bashrc";; esac

uninstall:
	@test -f "$(INSTALLED)" || { echo "make uninstall: nothing installed in $(PREFIX) ($(INSTALLED) is missing)"; exit 1; }
	@xargs -d '\n' rm -f -- < "$(INSTALLED)"
	@rm -f "$(INSTALLED)"
	@rmdir --ignore-fail-on-non-empty "$(PREFIX)/share/vorn/l10n" "$(PREFIX)/share/vorn"
	@echo "Removed vorn from $(PREFIX); your settings in ~/.config/vorn stay."

# Everything built: the build folder of every preset.
clean:
	rm -rf build

# The Debian packages, built by dpkg-buildpackage from debian/ into build/deb:
# vorn (the command-line tool, its texts, manual page and completions) and
# vorn-menubar (the tray application, its desktop entry, icons, metainfo and
# manual page), with their debug symbols.
deb: deps
	packaging/build-deb build/deb $(JOBS)

# The Debian packages built again, elsewhere, and compared byte for byte with
# those that `make test` left in build/dev/packages (built first if absent).
reproducible: deps
	tests/packaging/check_reproducible . build/dev/packages

# The tray application (vorn-menubar), from the release build.
app: build-release
	build/release/bin/vorn-menubar

# Runs a test preset, then lists the tests that skipped with their reasons
# (tests/support/skip_report; under CI=true a skip that
# tests/support/allowed_skips does not accept fails the run).
# Many tests mostly wait (on processes, terminals, timeouts), so ctest runs
# twice as many at once as there are cores (TEST_JOBS).
TEST_JOBS ?= $(shell echo $$(( $(JOBS) * 2 )))
# $(2): more ctest arguments (a label filter).
run_tests = status=0; ctest --preset $(1) -j $(TEST_JOBS) $(2) || status=$$?; tests/support/skip_report build/$(1) || status=1; exit $$status

test: build-dev
	@$(call run_tests,dev)
	@$(MAKE) --no-print-directory format-check

# The kit and the command-line tool built with only POSIX.1-2008 system
# interfaces (every Linux-only fast path off), and their tests (the picker's
# screen model and the fuzz replays, which use no system interface, run in the
# other trees).
portable: deps
	cmake --preset portable
	cmake --build --preset portable -j $(JOBS) --target kit_tests cli_tests
	@$(call run_tests,portable,-L '^(kit|cli)$$')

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
# target instead), JOBS targets at a time. New finds go to
# build/fuzz/found/<target>; copy crashes into tests/fuzz/corpus/<target>.
# The targets are built in the asan tree, whose code carries the fuzzers'
# coverage instrumentation.
FUZZ_TOTAL_SECONDS ?= 210
fuzz: deps
	cmake --preset asan
	cmake --build --preset asan -j $(JOBS) --target fuzz_targets
	@bins=(build/asan/bin/*_fuzz); rm -f build/fuzz/found/*.failed; \
	  seconds=$${FUZZ_SECONDS:-$$(( $(FUZZ_TOTAL_SECONDS) / $${#bins[@]} ))}; (( seconds >= 5 )) || seconds=5; \
	  for bin in "$${bins[@]}"; do \
	  while (( $$(jobs -rp | wc -l) >= $(JOBS) )); do wait -n || true; done; \
	  name=$$(basename $$bin _fuzz); mkdir -p build/fuzz/found/$$name; \
	  echo "fuzz: $$name for $$seconds s"; \
	  { $$bin -max_total_time=$$seconds -timeout=10 -rss_limit_mb=2048 -print_final_stats=0 \
	    -artifact_prefix=build/fuzz/found/$$name/ build/fuzz/found/$$name tests/fuzz/corpus/$$name 2>build/fuzz/found/$$name.log \
	    || { tail -40 build/fuzz/found/$$name.log; touch build/fuzz/found/$$name.failed; }; } & \
	done; wait; \
	if ls build/fuzz/found/*.failed >/dev/null 2>&1; then echo "fuzz: failed: $$(cd build/fuzz/found && ls *.failed)"; exit 1; fi; \
	echo "fuzz: ok"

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
