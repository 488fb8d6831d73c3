# The two commands that matter: `make run` and `make test`. Each installs what it
# needs first (scripts/install-deps, apt-get only, idempotent).
SHELL := /bin/bash
JOBS ?= $(shell nproc)
FORMAT_FILES = git ls-files -- '*.cpp' '*.hpp' | grep -v '^tests/fuzz/corpus/'

.PHONY: deps run test asan format format-check build-dev build-release

deps:
	@scripts/install-deps

build-dev: deps
	cmake --preset dev
	cmake --build --preset dev -j $(JOBS)

build-release: deps
	cmake --preset release
	cmake --build --preset release -j $(JOBS)

# The main job: a scan of the current user's home, shown as a table.
run: build-release
	build/release/bin/vorn scan

test: build-dev
	ctest --preset dev -j $(JOBS)
	@$(MAKE) --no-print-directory format-check

asan: deps
	cmake --preset asan
	cmake --build --preset asan -j $(JOBS)
	ctest --preset asan -j $(JOBS)

format:
	$(FORMAT_FILES) | xargs -r clang-format -i

format-check:
	@$(FORMAT_FILES) | xargs -r clang-format --dry-run --Werror && echo "format: ok"
