// File access by handle and position, record files, and the one system error
// state through which every file operation reports failure.  No operation
// ever stops the program or asks anything: a failure (device errors included)
// ends the operation and leaves a non-zero code in the error state.
//
// Names: at most 64 characters.  A name is matched without regard to case
// (when the exact name is missing, the directory is searched for one that
// differs only in case); "\" counts as "/" and a drive prefix "C:" is ignored.
// Handles 0..4 stand for the standard devices and are never given out.
//
// The pieces, one concern each:
//   FILENAME   names and wildcards
//   FAULTSW    the fault switch (tests) and the counted calls on descriptors
//              of the caller's own
//   FILEOPS    the error state and the file operations by handle
//   FILEMAP    read-only mappings of whole files and their cache
//   FILELOCK   locks between sessions
//   FILEREC    record files
#pragma once
#include "FAULTSW.h"
#include "FILELOCK.h"
#include "FILEMAP.h"
#include "FILENAME.h"
#include "FILEOPS.h"
#include "FILEREC.h"
