# The two commands of the README: `make run` and `make test`.
SHELL := /bin/bash
BUILD      ?= build
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
JOBS       ?= $(shell nproc)
FUZZ_SECONDS ?= 60

PACKAGES := cmake g++ make ninja-build pkg-config libgtest-dev libgmock-dev libpng-dev \
            libbenchmark-dev libncurses-dev libvterm-dev clang libclang-rt-14-dev tmux ngspice faketime time \
            libsqlite3-dev libpq-dev postgresql chromium

.PHONY: all deps build run demo test test-other-day test-sanitize fuzz ci bench bench-scale coverage clean

all: build

# Installs with apt-get only what is missing; quick when everything is there.
deps:
	@missing=""; for p in $(PACKAGES); do \
	  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q "install ok installed" || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  echo "installing:$$missing"; \
	  SUDO=""; [ "$$(id -u)" = 0 ] || SUDO=sudo; \
	  $$SUDO apt-get update && DEBIAN_FRONTEND=noninteractive $$SUDO apt-get install -y --no-install-recommends $$missing; \
	fi

# Configured every time (quick), so that new subsystem folders are picked up.
build: deps
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo > $(BUILD).configure.log || { cat $(BUILD).configure.log; exit 1; }
	cmake --build $(BUILD) -j $(JOBS)

# The program on the simulated tester with the demo board in the fixture and
# the demo program loaded; ICT.CNF, backups and printer output stay in build/run.
# ARGS adds arguments; the demo program is loaded unless ARGS names a .ICT file.
run: build
	@mkdir -p $(BUILD)/run
	@[ -e $(BUILD)/run/DEMO.ICT ] || cp data/DEMO.ICT $(BUILD)/run/
	cd $(BUILD)/run && ../tev32 --board $(CURDIR)/data/DEMO.CIR $(ARGS) $(if $(filter %.ICT %.ict %.Ict,$(ARGS)),,DEMO.ICT)

# The demo program, learnt anew on the demo board from its step list
# (data/DEMO.LST); the same file every time.
demo: build
	tools/make_demo.sh $(BUILD)/ictool data/DEMO.ICT

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The suite once more with the system's calendar moved to a day that is not the
# demo program's (the 22nd): no test may depend on the date. The clock runs on
# from there; tmux and every program it starts see that date too.
test-other-day: build
	cd $(BUILD) && faketime '2031-03-07 10:00:00' ctest --output-on-failure -j $(JOBS)

# The whole suite once more under AddressSanitizer and UndefinedBehaviorSanitizer.
test-sanitize: deps
	cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTEV_SANITIZE=ON
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --output-on-failure -j $(JOBS)

# Every fuzz target for FUZZ_SECONDS under AddressSanitizer, from the seeds in fuzz/corpus.
fuzz: deps
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTEV_FUZZ=ON -DTEV_TESTS=OFF
	cmake --build $(FUZZ_BUILD) -j $(JOBS)
	@for f in $(FUZZ_BUILD)/fuzz/fuzz_*; do [ -x $$f ] || continue; \
	  name=$$(basename $$f); work=$$(mktemp -d); \
	  [ -d fuzz/corpus/$$name ] && cp fuzz/corpus/$$name/* $$work/ 2>/dev/null; \
	  echo "== $$name ($(FUZZ_SECONDS) s)"; \
	  $$f -max_total_time=$(FUZZ_SECONDS) -print_final_stats=0 $$work || exit 1; \
	  rm -rf $$work; \
	done

ci: test test-other-day test-sanitize fuzz

bench: build
	@for b in $(BUILD)/bench/bench_*; do [ -x $$b ] && $$b; done

# The simulated tester on generated boards of 50 to 2000 parts (a table).
bench-scale: build
	python3 bench/sim/scale.py --build $(BUILD) --sizes 50,200,800,2000

# Fault coverage and false calls of the demo, PSU and LOGIC programs (docs/coverage.md).
coverage: build
	python3 bench/coverage/coverage.py --build $(BUILD) -j $(JOBS) --out docs/coverage.md

# Programs from `ictool gen` and learning alone against the made ones, on the same faults
# (docs/gen-coverage.md).
.PHONY: gen-coverage
gen-coverage: build
	python3 bench/coverage/gen_compare.py --build $(BUILD) -j $(JOBS) --out docs/gen-coverage.md

# The README's tour in tmux, each stop drawn to a PNG in docs/screenshots/.
.PHONY: screenshots
screenshots: build
	python3 tools/screenshots/tour.py --build $(BUILD) --data data --out docs/screenshots

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD)

# make install [PREFIX=/usr/local] [DESTDIR=...]: the programs, their manual
# pages and the data directory (PREFIX/share/tev6814), by CMake's install rules.
PREFIX ?= /usr/local
PACKAGES += dpkg-dev
.PHONY: install deb speed
install: build
	DESTDIR='$(DESTDIR)' cmake --install $(BUILD) --prefix '$(PREFIX)'

# make deb: a Debian package of the install tree (prefix /usr) in $(BUILD)/deb/.
deb: build
	packaging/make_deb.sh $(BUILD) $(BUILD)/deb

# make speed: the speed report, docs/speed.md (every figure against its goal).
speed: build
	python3 bench/speed/speed.py --build $(BUILD) --out docs/speed.md
