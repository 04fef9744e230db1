// Names and wildcards.  A name is matched without regard to case (when the
// exact name is missing, the directory is searched for one that differs
// only in case); "\" counts as "/" and a drive prefix "C:" is ignored.
// The look-ups here open no file; they set the error state as every file
// operation does.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The path to use for a name: separators and drive prefix handled, and the
// case-insensitive match applied to every component that exists.
std::string ResolveName(std::string_view name);
// Whether a name stays inside the current folder (the practice folder): a
// relative name without "..", none of whose folders, nor the file itself
// when it is there, is a symbolic link.  For names users write (report
// files, the files of batch jobs), which must not lead elsewhere.
bool NameInsideFolder(std::string_view name);
int FileExists(std::string_view name);      // wildcards * and ? allowed
int32_t FileSize(std::string_view name);    // wildcards allowed; -1 on failure
// Names in the current directory matching a pattern with * and ?, sorted.
std::vector<std::string> ListFiles(std::string_view pattern);
