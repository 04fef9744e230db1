// Names and wildcards: how a name given by a user or read from a data file
// becomes the path of a file (separators, drive prefix, the match without
// regard to case), the "*" and "?" patterns, and the look-ups by name that
// open nothing (FileExists, FileSize, ListFiles).  Reads folders only; the
// error state is set as every file operation sets it.
#include "FILEBASE.h"
#include "FILENAME.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <dirent.h>
#include <sys/stat.h>

using namespace filebase;

namespace {

bool EqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

// Names in a directory ("" = the current one), sorted; false when it cannot
// be read (errno set).
bool ReadDirectory(const std::string& dir, std::vector<std::string>& names) {
    names.clear();
    DIR* d = opendir(dir.empty() ? "." : dir.c_str());
    if (!d) return false;
    // A folder removed while it is the current one can still be opened, but
    // it is gone: searching it is a failure, not an empty result.
    struct stat st;
    if (fstat(dirfd(d), &st) == 0 && st.st_nlink == 0) {
        closedir(d);
        errno = ENOENT;
        return false;
    }
    errno = 0;
    while (dirent* e = readdir(d)) {
        std::string n = e->d_name;
        if (n != "." && n != "..") names.push_back(std::move(n));
        errno = 0;
    }
    int readErr = errno;
    closedir(d);
    std::sort(names.begin(), names.end());
    errno = readErr;
    return readErr == 0;
}

std::string JoinPath(const std::string& dir, const std::string& name) {
    if (dir.empty()) return name;
    if (dir.back() == '/') return dir + name;
    return dir + "/" + name;
}

// Splits a resolved path into its directory ("" for the current one) and
// last component.
void SplitPath(const std::string& path, std::string& dir, std::string& last) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        dir.clear();
        last = path;
    } else {
        dir = path.substr(0, slash == 0 ? 1 : slash);
        last = path.substr(slash + 1);
    }
}

// "*" any run of characters, "?" one character, without regard to case.
// "NAME.*" also matches "NAME" without extension (so "*.*" is every file).
bool WildMatch(std::string_view pattern, std::string_view name) {
    size_t p = 0, n = 0, starP = std::string_view::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starN = n;
        } else if (p < pattern.size() &&
                   (pattern[p] == '?' ||
                    std::tolower(static_cast<unsigned char>(pattern[p])) ==
                        std::tolower(static_cast<unsigned char>(name[n])))) {
            ++p;
            ++n;
        } else if (starP != std::string_view::npos) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    if (p == pattern.size()) return true;
    if (pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == ".*" &&
        name.find('.') == std::string_view::npos)
        return WildMatch(pattern.substr(0, pattern.size() - 2), name);
    return false;
}

bool HasWildcards(std::string_view s) {
    return s.find_first_of("*?") != std::string_view::npos;
}

}  // namespace

namespace filebase {

// The files (not directories) matching a name that may hold wildcards in
// its last component, as full paths, sorted.  False when the directory
// cannot be searched (errno set).
bool MatchingFiles(std::string_view name, std::vector<std::string>& out,
                   std::vector<std::string>* bareNames) {
    out.clear();
    std::string norm(name);
    std::replace(norm.begin(), norm.end(), '\\', '/');
    if (norm.size() >= 2 && std::isalpha(static_cast<unsigned char>(norm[0])) && norm[1] == ':')
        norm.erase(0, 2);
    std::string dirPart, pattern;
    SplitPath(norm, dirPart, pattern);
    if (!HasWildcards(pattern)) {
        std::string path = ResolveName(name);
        struct stat st;
        if (stat(path.c_str(), &st) == 0) {
            if (!S_ISDIR(st.st_mode)) {
                out.push_back(path);
                if (bareNames) {
                    std::string d, l;
                    SplitPath(path, d, l);
                    bareNames->push_back(l);
                }
            }
            return true;
        }
        if (errno == ENOENT) {
            // A missing file is no failure; a missing folder is.
            std::string d, l;
            SplitPath(path, d, l);
            struct stat ds;
            if (stat(d.empty() ? "." : d.c_str(), &ds) == 0 && S_ISDIR(ds.st_mode) &&
                ds.st_nlink > 0)
                return true;
            errno = ENOENT;
        }
        return false;
    }
    std::string dir = dirPart.empty() ? std::string() : ResolveName(dirPart);
    std::vector<std::string> names;
    if (!ReadDirectory(dir, names)) return false;
    for (const std::string& n : names) {
        if (!WildMatch(pattern, n)) continue;
        std::string path = JoinPath(dir, n);
        struct stat st;
        if (stat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) continue;
        out.push_back(path);
        if (bareNames) bareNames->push_back(n);
    }
    return true;
}

}  // namespace filebase

std::string ResolveName(std::string_view name) {
    std::string s(name);
    std::replace(s.begin(), s.end(), '\\', '/');
    if (s.size() >= 2 && std::isalpha(static_cast<unsigned char>(s[0])) && s[1] == ':')
        s.erase(0, 2);
    if (s.empty()) return s;
    bool absolute = s[0] == '/';
    bool trailingSlash = s.size() > 1 && s.back() == '/';
    std::string out = absolute ? "/" : "";
    bool searching = true;  // false once a component is missing altogether
    size_t pos = 0;
    while (pos <= s.size()) {
        size_t next = s.find('/', pos);
        if (next == std::string::npos) next = s.size();
        std::string comp = s.substr(pos, next - pos);
        pos = next + 1;
        if (comp.empty()) continue;
        std::string candidate = JoinPath(out, comp);
        if (searching && comp != "." && comp != "..") {
            struct stat st;
            if (lstat(candidate.c_str(), &st) != 0) {
                std::vector<std::string> names;
                bool found = false;
                if (ReadDirectory(out, names)) {
                    for (const std::string& n : names) {
                        if (EqualNoCase(n, comp)) {
                            candidate = JoinPath(out, n);
                            found = true;
                            break;
                        }
                    }
                }
                if (!found) searching = false;
            }
        }
        out = candidate;
    }
    if (out.empty()) out.assign(1, absolute ? '/' : '.');
    if (trailingSlash && out.back() != '/') out += '/';
    return out;
}

bool NameInsideFolder(std::string_view name) {
    std::string n(name);
    std::replace(n.begin(), n.end(), '\\', '/');
    if (n.size() >= 2 && std::isalpha(static_cast<unsigned char>(n[0])) && n[1] == ':') n.erase(0, 2);
    if (n.empty() || n[0] == '/') return false;
    for (size_t at = 0; at <= n.size();) {
        size_t slash = std::min(n.find('/', at), n.size());
        if (n.compare(at, slash - at, "..") == 0 && slash - at == 2) return false;
        at = slash + 1;
    }
    // Every part that is there, folder or file, is looked at as itself.
    const std::string path = ResolveName(n);
    for (size_t at = 0; at <= path.size();) {
        size_t slash = std::min(path.find('/', at), path.size());
        struct stat st;
        if (slash > 0 && lstat(path.substr(0, slash).c_str(), &st) == 0 && S_ISLNK(st.st_mode)) return false;
        at = slash + 1;
    }
    return true;
}

int FileExists(std::string_view name) {
    gError = 0;
    if (!NameUsable(name, kMaxShortName)) {
        Fail(BadName);
        return 0;
    }
    std::vector<std::string> files;
    if (!MatchingFiles(name, files)) {
        FailErrno();
        return 0;
    }
    return files.empty() ? 0 : -1;
}

int32_t FileSize(std::string_view name) {
    gError = 0;
    if (!NameUsable(name, kMaxShortName)) {
        Fail(BadName);
        return -1;
    }
    std::vector<std::string> files;
    if (!MatchingFiles(name, files)) {
        FailErrno();
        return -1;
    }
    if (files.empty()) {
        Fail(NoMatch);
        return -1;
    }
    struct stat st;
    if (stat(files.front().c_str(), &st) != 0) {
        FailErrno();
        return -1;
    }
    if (st.st_size > INT32_MAX) {
        Fail(TooLarge);
        return -1;
    }
    return static_cast<int32_t>(st.st_size);
}

std::vector<std::string> ListFiles(std::string_view pattern) {
    gError = 0;
    std::vector<std::string> paths, names;
    if (!NameUsable(pattern, PATH_MAX)) {
        Fail(BadName);
        return names;
    }
    if (!MatchingFiles(pattern, paths, &names)) {
        FailErrno();
        names.clear();
    }
    std::sort(names.begin(), names.end());
    return names;
}
