#!/bin/sh
# scripts/monkey.sh SEED COUNT [BUILD]
#
# Random keys and mouse events over every command of VOSK15 on the demo
# practice (vosk-practice new --demo), in runs of CHUNK events (default 2000),
# each run starting one command of the main menu in turn (ONLY="17 18" just
# those: monkey-keys numbers them 1-20, the Reports items last), until COUNT
# events were fed.  BUILD is the build folder (default build/asan: the
# sanitizers watch every run).
#
# Everything happens in a scratch tree: the practice folder, a HOME, a TMPDIR
# and a folder of files that must stay as they were.  A run fails on a
# crash, a sanitizer report, a hang (TIMEOUT seconds, default 120) or a file
# changed outside the practice folder; with strace at hand (MONKEY_STRACE=1)
# every file a run opens for writing, creates, renames or removes must lie
# in the practice folder as well (beside the headless console's own snapshot
# and hand-over files).  A failing run keeps its script and the
# practice folder under monkey-failures/ and prints the line that replays it.
set -eu
SEED=${1:?usage: monkey.sh SEED COUNT [BUILD]}
COUNT=${2:?usage: monkey.sh SEED COUNT [BUILD]}
BUILD=${3:-build/asan}
CHUNK=${CHUNK:-2000}
TIMEOUT=${TIMEOUT:-120}
SNAPEVERY=100
COMMANDS=20
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BIN=$ROOT/$BUILD/bin
LIB=$ROOT/$BUILD/lib
KEEP=${KEEP:-$ROOT/monkey-failures}

SCRATCH=$(mktemp -d "${TMPDIR:-/tmp}/vosk-monkey-XXXXXX")
trap 'rm -rf "$SCRATCH"' EXIT
P=$SCRATCH/practice
mkdir -p "$SCRATCH/home" "$SCRATCH/tmp" "$SCRATCH/outside" "$SCRATCH/keys"
echo "must stay" > "$SCRATCH/outside/SENTINEL.DB"
"$BIN/vosk-practice" new "$P" --demo >/dev/null
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

# run KEYS LOG: VOSK15 in the practice folder on the headless console.
run() {
    ( cd "$P" && exec env -i PATH="$BIN:/usr/bin:/bin" HOME="$SCRATCH/home" TMPDIR="$SCRATCH/tmp" \
        SHELL=/bin/true LANG=C.UTF-8 ASAN_OPTIONS="$ASAN_OPTIONS" UBSAN_OPTIONS="$UBSAN_OPTIONS" \
        VOSK_CONSOLE=headless VOSK_KEYS="$1" VOSK_SCREEN="$SCRATCH/snaps" VOSK_NOW=2026-03-02T10:00:00 \
        timeout -s KILL "$TIMEOUT" $STRACE "$BIN/VOSK15" ) >"$2" 2>&1
}

STRACE=
if [ "${MONKEY_STRACE:-0}" = 1 ] && command -v strace >/dev/null; then
    # The leak checker cannot work under ptrace.
    ASAN_OPTIONS=$ASAN_OPTIONS:detect_leaks=0
    STRACE="strace -f -qq -o $SCRATCH/trace -e trace=openat,open,creat,rename,renameat,renameat2,unlink,unlinkat,mkdir,mkdirat,truncate,link,symlink"; fi

# Without demo data the practice gets a few clients and invoice terms to work on.
if [ ! -s "$P/CLIENT.DB" ]; then
    "$BIN/monkey-keys" fill > "$SCRATCH/keys/fill.keys"
    run "$SCRATCH/keys/fill.keys" "$SCRATCH/log" || true
fi

fail() {
    mkdir -p "$KEEP"
    cp "$KEYS" "$KEEP/$NAME.keys"
    cp "$SCRATCH/log" "$KEEP/$NAME.log" 2>/dev/null || true
    rm -rf "$KEEP/$NAME.practice"; cp -r "$PREV" "$KEEP/$NAME.practice"
    echo "monkey: seed $SEED run $RUN (command $COMMAND): $1"
    echo "  script   $KEEP/$NAME.keys   (monkey-keys $RUNSEED $CHUNK $COMMAND $SNAPEVERY)"
    echo "  replay   cd $KEEP/$NAME.practice && VOSK_CONSOLE=headless VOSK_KEYS=$KEEP/$NAME.keys $BIN/VOSK15"
    tail -n 30 "$SCRATCH/log"
    exit 1
}

listing() { (cd "$SCRATCH" && find . -path ./practice -prune -o -path ./snaps -prune -o -path ./log -prune \
    -o -path ./keys -prune -o -path ./trace -prune -o -path ./prev -prune -o -print | sort | while read -r f; do
    if [ -f "$f" ]; then echo "$f $(cksum < "$f")"; else echo "$f"; fi; done); }
BEFORE=$(listing)

FED=0 TAKEN=0 RUN=0 ENDED=0
START=$(date +%s)
while [ "$FED" -lt "$COUNT" ]; do
    RUN=$((RUN + 1))
    if [ -n "${ONLY:-}" ]; then
        # ONLY="17 18 19 20": those commands in turn (here the report menus).
        set -- $ONLY; K=$(( (RUN - 1) % $# + 1 )); eval COMMAND=\${$K}
    else
        COMMAND=$(( (RUN - 1) % COMMANDS + 1 ))
    fi
    RUNSEED=$((SEED * 100000 + RUN))
    NAME=seed$SEED-run$RUN
    KEYS=$SCRATCH/keys/run.keys
    "$BIN/monkey-keys" "$RUNSEED" "$CHUNK" "$COMMAND" "$SNAPEVERY" > "$KEYS"
    PREV=$SCRATCH/prev; rm -rf "$PREV"; cp -r "$P" "$PREV"
    STATUS=0; run "$KEYS" "$SCRATCH/log" || STATUS=$?
    FED=$((FED + CHUNK))
    SNAPS=$(grep -c '^--- snap' "$SCRATCH/snaps" 2>/dev/null || true)
    case $STATUS in
        3) TAKEN=$((TAKEN + CHUNK)) ;;
        0) ENDED=$((ENDED + 1)); TAKEN=$((TAKEN + SNAPS * SNAPEVERY)) ;;
        137) fail "no end within $TIMEOUT s (hang)" ;;
        *) fail "exit status $STATUS" ;;
    esac
    if grep -q -E 'AddressSanitizer|LeakSanitizer|runtime error:|UndefinedBehaviorSanitizer' "$SCRATCH/log"; then
        fail "sanitizer report"
    fi
    if [ "$(listing)" != "$BEFORE" ]; then fail "files outside the practice folder changed"; fi
    if [ -n "$STRACE" ] && [ -f "$SCRATCH/trace" ]; then
        # Paths written: every open with a write flag, every create, rename,
        # removal; relative ones lie in the practice folder (the working folder).
        BAD=$(grep -E 'O_WRONLY|O_RDWR|O_CREAT|creat\(|rename|unlink|mkdir|truncate|link\(' "$SCRATCH/trace" \
            | grep -v ' = -1 ' | grep -o '"[^"]*"' | tr -d '"' \
            | grep '^/' | grep -v -E "^($P(/|$)|$SCRATCH/snaps$|$SCRATCH/tmp/vosk-handover-|/dev/null$|/dev/tty|/dev/pts/)" || true)
        [ -z "$BAD" ] || fail "wrote outside the practice folder: $BAD"
        rm -f "$SCRATCH/trace"
    fi
done
# What the data checker says of the practice afterwards (random keys may
# well leave findings a user could make too; they are shown, not judged).
"$BIN/vosk-practice" check "$P" > "$SCRATCH/check" 2>&1 || true
sed -n "1,${SHOWFINDINGS:-0}p" "$SCRATCH/check"
CHECK=$(tail -n 1 "$SCRATCH/check")
echo "monkey: seed $SEED: $CHECK"
echo "monkey: seed $SEED: $RUN runs, $FED events fed, about $TAKEN taken, $ENDED runs quit by the keys, $(($(date +%s) - START)) s, no fault"
