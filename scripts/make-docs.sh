#!/bin/sh
# make docs: draws the pictures of the user guide from the programs.
#
#   scripts/make-docs.sh [NAME ...]
#
# Every docs/shots/NAME.keys (or only those named) is a key script with a
# few directive lines on top; it runs on the headless console in a practice
# folder of its own, made fresh by "vosk-practice new DIR --demo", and the
# snapshot it ends on is drawn into docs/images/NAME.png.  docs/shots/README.md
# describes the directives.  The clock stands at DOCS_NOW (default below), so
# the pictures come out the same on every run.
#
# Environment: VOSK_BIN, the folder of the built programs (default
# build/plain/bin); DOCS_NOW, the moment the programs see; DOCS_IMAGES, where
# the pictures go (default docs/images).
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
bin=${VOSK_BIN:-$root/build/plain/bin}
now=${DOCS_NOW:-2027-03-15T09:30:00}
shots=$root/docs/shots
images=${DOCS_IMAGES:-$root/docs/images}

for tool in vosk-practice vosk-snapshot; do
  if [ ! -x "$bin/$tool" ]; then
    echo "make-docs: $bin/$tool is missing; build first (make build)." >&2
    exit 1
  fi
done

scratch=$(mktemp -d "${TMPDIR:-/tmp}/vosk-docs-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
trap 'exit 130' INT TERM
mkdir -p "$images"

# The value of directive $1 in the header of file $2 (empty when absent).
directive() {
  awk -v key="$1" '
    !/^#/ { exit }
    { line = $0; sub(/^#[ \t]*/, "", line) }
    line == key { print "yes"; exit }
    index(line, key ":") == 1 { line = substr(line, length(key) + 2); sub(/^[ \t]+/, "", line);
                                sub(/[ \t]+$/, "", line); print line; exit }' "$2"
}

shoot() {
  name=$1
  keys=$shots/$name.keys
  if [ ! -f "$keys" ]; then
    echo "make-docs: there is no $keys" >&2
    return 1
  fi
  run=$(directive run "$keys")
  if [ -z "$run" ]; then
    echo "make-docs: $keys has no \"# run: PROGRAM ARGS\" line on top" >&2
    return 1
  fi
  work=$scratch/$name
  mkdir -p "$work"
  if ! VOSK_NOW=$now "$bin/vosk-practice" new "$work/practice" --demo >"$work/practice.log" 2>&1; then
    cat "$work/practice.log" >&2
    echo "make-docs: $name: the practice folder could not be made" >&2
    return 1
  fi
  # The key script without the directive lines.
  awk 'started || !/^#/ { started = 1; print }' "$keys" >"$work/keys"

  set -f
  # shellcheck disable=SC2086
  set -- $run
  set +f
  program=$1
  shift
  if [ ! -x "$bin/$program" ]; then
    echo "make-docs: $name: there is no program $bin/$program" >&2
    return 1
  fi
  status=0
  (cd "$work/practice" &&
     env -u VOSK_HANDOVER VOSK_CONSOLE=headless VOSK_KEYS="$work/keys" \
       VOSK_SCREEN="$work/screen" VOSK_NOW="$now" "$bin/$program" "$@" \
       </dev/null >"$work/run.log" 2>&1) || status=$?
  # 3: the key script was used up and the program left idle, as intended.
  if [ "$status" -ne 0 ] && [ "$status" -ne 3 ]; then
    cat "$work/run.log" >&2
    echo "make-docs: $name: $program ended with status $status" >&2
    return 1
  fi

  set --
  snap=$(directive snap "$keys")
  crop=$(directive crop "$keys")
  [ -n "$snap" ] && set -- "$@" --snap "$snap"
  [ -n "$crop" ] && set -- "$@" --crop "$crop"
  [ "$(directive cursor "$keys")" = yes ] && set -- "$@" --cursor
  "$bin/vosk-snapshot" "$@" "$work/screen" "$images/$name.png" || {
    echo "make-docs: $name: the picture could not be drawn" >&2
    return 1
  }
  echo "$images/$name.png"
}

if [ $# -eq 0 ]; then
  for keys in "$shots"/*.keys; do
    [ -f "$keys" ] || continue
    set -- "$@" "$(basename "$keys" .keys)"
  done
fi
failed=0
for name in "$@"; do
  shoot "$name" || failed=1
done
exit $failed
