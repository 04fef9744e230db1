# make demo   installs what is missing, builds, makes demo/ and starts VOSK15 in it
# make test   installs what is missing, builds both configurations, runs every test
# make docs   builds, then draws the user guide's pictures (docs/images) from the programs
# make bench  builds and runs the benchmarks (selection speed, a whole report beside sqlite3)
# make monkey random keys and mouse events under the sanitizers (SEEDS, COUNT events each)
# make crash  VOSK15 killed while it saves 1,000 clients (RECORDS, SEED)
JOBS ?= $(shell nproc)
PLAIN = build/plain
ASAN  = build/asan

.PHONY: all deps build asan test test-plain test-asan test-fuzz demo docs fuzz bench monkey crash clean

all: build

deps:
	@sh scripts/install-deps.sh

build: deps
	@cmake -S . -B $(PLAIN) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build $(PLAIN) -j $(JOBS)

asan: deps
	@cmake -S . -B $(ASAN) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVOSK_SANITIZE=ON >/dev/null
	@cmake --build $(ASAN) -j $(JOBS)

test-plain: build
	@cd $(PLAIN) && ctest --output-on-failure -j $(JOBS) --timeout 300

test-asan: asan
	@cd $(ASAN) && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --output-on-failure -j $(JOBS) --timeout 600

test-fuzz: fuzz
	@cd build/fuzz && ctest --output-on-failure -R '^fuzz_' --timeout 300

test: test-plain test-asan test-fuzz

fuzz: deps
	@CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVOSK_FUZZ=ON >/dev/null
	@cmake --build build/fuzz -j $(JOBS) --target fuzz_screenlib fuzz_formlib fuzz_formfile fuzz_layout

bench: build
	@cmake --build $(PLAIN) -j $(JOBS) --target select_bench client_bench
	@$(PLAIN)/bin/select_bench
	@$(PLAIN)/bin/client_bench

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
