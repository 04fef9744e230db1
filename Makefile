# make demo   installs what is missing, builds, makes demo/ and starts VOSK15 in it
# make test   installs what is missing, builds both configurations, runs every test
#             (the sanitizer build replays every fuzz target's corpus)
# make docs   builds, then draws the user guide's pictures (docs/images) from the programs
# make bench  builds and runs the benchmarks (selection speed, whole reports beside sqlite3,
#             the main program's steps); BENCH_BIN=DIR times the programs of another build
# make monkey random keys and mouse events under the sanitizers (SEEDS, COUNT events each)
# make crash  VOSK15 killed while it saves 1,000 clients and while it makes
#             1,000 changes in place (RECORDS, SEED)
JOBS ?= $(shell nproc)
PLAIN = build/plain
ASAN  = build/asan

FUZZ_TARGETS = fuzz_screenlib fuzz_formlib fuzz_formfile fuzz_layout fuzz_keys fuzz_settings \
               fuzz_backup fuzz_backuptar fuzz_snapshot fuzz_rptdef fuzz_rptdata fuzz_critimage \
               fuzz_escp
FUZZ_RUNS ?= 10000000

.PHONY: all deps build asan test test-plain test-asan test-fuzz demo docs fuzz fuzz-long bench monkey crash clean

all: build

deps:
	@sh scripts/install-deps.sh

build: deps
	@cmake -S . -B $(PLAIN) -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
	@cmake --build $(PLAIN) -j $(JOBS)

# The sanitizer build links its test programs from the test objects the
# optimised build compiled (the tests' own code is compiled alike in both).
asan: build
	@cmake -S . -B $(ASAN) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVOSK_SANITIZE=ON \
	  -DVOSK_TEST_OBJECTS=$(CURDIR)/$(PLAIN) >/dev/null
	@cmake --build $(ASAN) -j $(JOBS)

# Many tests spend most of their time waiting on a program they drive, so
# the tests run two to a core.
TEST_JOBS ?= $(shell echo $$(( $(JOBS) * 2 )))

test-plain: build
	@cd $(PLAIN) && ctest --output-on-failure -j $(TEST_JOBS) --timeout 300

test-asan: asan
	@cd $(ASAN) && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --output-on-failure -j $(TEST_JOBS) --timeout 600

test-fuzz: fuzz
	@cd build/fuzz && ctest -j 2 --output-on-failure -R '^fuzz_' --timeout 300

test: test-plain test-asan

fuzz: deps
	@CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVOSK_FUZZ=ON >/dev/null
	@cmake --build build/fuzz -j $(JOBS) --target $(FUZZ_TARGETS)

# make fuzz-long   runs every fuzz target for FUZZ_RUNS executions (make -j
# runs several at once); what each finds beyond its seeds is kept in
# build/fuzz/long/TARGET, a crash in build/fuzz/long/TARGET-crash-*, and the
# fuzzer's output in build/fuzz/long/TARGET.log.
fuzz-long: $(addprefix fuzz-long-,$(FUZZ_TARGETS))

fuzz-long-%: fuzz
	@mkdir -p build/fuzz/long/$*
	@echo "$*: $(FUZZ_RUNS) runs (log in build/fuzz/long/$*.log)"
	@seeds=$(CURDIR)/tests/fuzz/corpus/$(*:fuzz_%=%); built=$(CURDIR)/build/fuzz/tests/fuzz/seeds/$(*:fuzz_%=%); \
	  test -d $$built || built=; \
	  build/fuzz/bin/$* -runs=$(FUZZ_RUNS) -timeout=10 -rss_limit_mb=2048 \
	    -artifact_prefix=$(CURDIR)/build/fuzz/long/$*- $(CURDIR)/build/fuzz/long/$* $$seeds $$built \
	    >build/fuzz/long/$*.log 2>&1 \
	  || { tail -40 build/fuzz/long/$*.log; exit 1; }
	@grep -E '^(#[0-9]+|Done)' build/fuzz/long/$*.log | tail -1

BENCH_BIN ?=
bench: build
	@cmake --build $(PLAIN) -j $(JOBS) --target select_bench report_bench main_bench export_bench
	@echo "$$(nproc) cores"
	@$(PLAIN)/bin/select_bench
	@$(PLAIN)/bin/report_bench $(if $(BENCH_BIN),--bin $(BENCH_BIN))
	@$(PLAIN)/bin/main_bench $(if $(BENCH_BIN),--bin $(BENCH_BIN))
	@$(PLAIN)/bin/export_bench

SEEDS ?= 1 2 3 4 5
COUNT ?= 200000
monkey: asan
	@for seed in $(SEEDS); do sh scripts/monkey.sh $$seed $(COUNT) $(ASAN) || exit 1; done

RECORDS ?= 1000
SEED ?= 20261221
crash: build
	@sh scripts/crash.sh $(RECORDS) $(SEED) $(PLAIN)

demo: build
	@test -d demo || $(PLAIN)/bin/vosk-practice new demo --demo
	@cd demo && ../$(PLAIN)/bin/VOSK15

docs: build
	@sh scripts/make-docs.sh

clean:
	rm -rf build
