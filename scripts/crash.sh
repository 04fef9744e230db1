#!/bin/sh
# scripts/crash.sh [RECORDS [SEED [BUILD]]]
#
# VOSK15 saves RECORDS clients with notes (default 1,000) while it is killed
# with SIGKILL at random moments (seeded) and started again each time; after
# every kill the data files must hold whole records only, each the one typed
# for its place, and every note position must point at its note.  Then, on
# the demo practice, it makes RECORDS changes that rewrite records in place
# (status changes of returns and their time sheets, the company record) and,
# every hundred of them, invoices that mark time sheets billed and a batch
# print that marks the invoices printed, killed the same way; after every kill
# each record must be either as before its change or as after it, byte for
# byte, and vosk-practice check must find nothing.  The test of make test
# does both with 200.
set -eu
RECORDS=${1:-1000}
SEED=${2:-20261221}
BUILD=${3:-build/plain}
ROOT=$(cd "$(dirname "$0")/.." && pwd)
VOSK_BIN=$ROOT/$BUILD/bin VOSK_LIB=$ROOT/$BUILD/lib VOSK_CRASH_RECORDS=$RECORDS VOSK_CRASH_SEED=$SEED \
    "$ROOT/$BUILD/bin/crash_test" --gtest_brief=1
