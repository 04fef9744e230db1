// Printed pages as PDF files.
//
// The stream is read page by page (ESCP) and each page drawn at once, so a
// long job never holds more than one page of characters.  The drawing is done
// by the module PDFDRAW (cairo), loaded the first time a job is rendered: a
// program that never prints to a pdf: destination never loads cairo and the
// font libraries.  The PDF is made in memory and then written to a new file
// opened exclusively, so a job never overwrites another and a failed job
// leaves no half file.
#include "ESCPPDF.h"

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "ESCP.h"
#include "PROCESS.h"
#include "SETTINGS.h"
#include "TIMING.h"

namespace {

// The drawing module (PDFDRAW), beside the program in a build, in
// lib/vosk beside the bin folder of an installed copy.
constexpr const char* kDrawModule = "vosk_pdf.so";
constexpr const char* kInstalledModuleDir = "/../lib/vosk/";
constexpr const char* kDefaultPrefix = "PRINT";
// Tries at a free job number when another program takes one at the same time.
constexpr int kNameTries = 100;

std::string gPrefix = kDefaultPrefix;

void SetText(std::string* errorText, const std::string& text) {
    if (errorText != nullptr) *errorText = text;
}

// Writes bytes into a new file; 0, or the errno of the failure (EEXIST when
// the name is taken).  A failed write leaves no file behind.
int WriteNewFile(const std::string& path, const std::string& bytes) {
    int fd;
    do {
        fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return errno;
    size_t done = 0;
    int err = 0;
    while (done < bytes.size()) {
        ssize_t w = write(fd, bytes.data() + done, bytes.size() - done);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) {
            err = w < 0 ? errno : EIO;
            break;
        }
        done += static_cast<size_t>(w);
    }
    if (err == 0 && fsync(fd) != 0 && errno != EINVAL) err = errno;
    if (close(fd) != 0 && err == 0 && errno != EINTR) err = errno;
    if (err != 0) unlink(path.c_str());
    return err;
}

bool WriteNewFile(const std::string& path, const std::string& bytes, std::string* errorText) {
    const int err = WriteNewFile(path, bytes);
    if (err != 0) SetText(errorText, "cannot write " + path + ": " + std::strerror(err));
    return err == 0;
}

std::string CleanPrefix(std::string_view prefix) {
    std::string out;
    for (char c : prefix) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
            c == '_')
            out += c;
    }
    return out.empty() ? std::string(kDefaultPrefix) : out;
}

// The job number of a file named PREFIX-YYYY-MM-DD-HHMM-NNNN.pdf, else 0.
long JobNumberOf(const std::string& name, const std::string& prefix) {
    const std::string head = prefix + "-";
    constexpr std::string_view tail = ".pdf";
    if (name.size() <= head.size() + tail.size() || name.compare(0, head.size(), head) != 0 ||
        name.compare(name.size() - tail.size(), tail.size(), tail) != 0)
        return 0;
    const std::string stem = name.substr(0, name.size() - tail.size());
    const size_t dash = stem.rfind('-');
    if (dash == std::string::npos || dash < head.size()) return 0;
    const std::string digits = stem.substr(dash + 1);
    if (digits.empty() || digits.size() > 9 ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return 0;
    return std::stol(digits);
}

long HighestJobNumber(const std::string& folder, const std::string& prefix) {
    long highest = 0;
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) return 0;
    while (dirent* e = readdir(dir)) highest = std::max(highest, JobNumberOf(e->d_name, prefix));
    closedir(dir);
    return highest;
}

// "YYYY-MM-DD-HHMM" of now, date and time taken from one moment.
std::string JobStamp() {
    std::string date, time;
    do {
        date = DateText();
        time = TimeText();
    } while (DateText() != date);
    if (date.size() < 10 || time.size() < 5) return "0000-00-00-0000";
    return date.substr(6, 4) + "-" + date.substr(0, 2) + "-" + date.substr(3, 2) + "-" + time.substr(0, 2) +
           time.substr(3, 2);
}

std::string JobName(const std::string& prefix, const std::string& stamp, long job) {
    char number[24];
    std::snprintf(number, sizeof number, "%04ld", job);
    return prefix + "-" + stamp + "-" + number + ".pdf";
}

bool EnsureFolder(const std::string& folder, std::string* errorText) {
    struct stat st;
    if (stat(folder.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return true;
        SetText(errorText, folder + " is not a folder");
        return false;
    }
    if (mkdir(folder.c_str(), 0777) == 0 || errno == EEXIST) return true;
    SetText(errorText, "cannot make the folder " + folder + ": " + std::strerror(errno));
    return false;
}

using DrawPages = bool (*)(const char* stream, size_t length, std::string* pdf, std::string* errorText);

// The drawing module's entry, loaded the first time; null, with the reason,
// when it cannot be loaded.
DrawPages LoadDrawModule(std::string* errorText) {
    static DrawPages draw = nullptr;
    static std::string failure;
    if (draw != nullptr) return draw;
    if (failure.empty()) {
        const std::string dir = ExecutableDir();
        for (const std::string& path : {dir + "/" + kDrawModule, dir + kInstalledModuleDir + kDrawModule}) {
            if (access(path.c_str(), F_OK) != 0) continue;
            void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
            void* entry = module != nullptr ? dlsym(module, "VoskDrawPdfPages") : nullptr;
            if (entry != nullptr) {
                draw = reinterpret_cast<DrawPages>(entry);
                return draw;
            }
            const char* why = dlerror();
            failure = "cannot load the PDF renderer " + path + (why != nullptr ? std::string(": ") + why : "");
            break;
        }
        if (failure.empty()) failure = std::string("the PDF renderer ") + kDrawModule + " is not installed";
    }
    SetText(errorText, failure);
    return nullptr;
}

// Renders the stream into PDF bytes; pdf stays empty for a stream that
// prints no page.
bool RenderToBytes(std::string_view stream, std::string& pdf, std::string* errorText) {
    pdf.clear();
    // A first reading counts the pages, so a job too long is refused before
    // any page is drawn.
    int count = 0;
    ReadEscpPages(stream, [&](const EscpPage&) { return ++count <= kMaxPdfPages; });
    if (count > kMaxPdfPages) {
        SetText(errorText, "the print job has more than " + std::to_string(kMaxPdfPages) + " pages");
        return false;
    }
    // A stream that prints no page needs no drawing.
    if (count == 0) return true;
    DrawPages draw = LoadDrawModule(errorText);
    return draw != nullptr && draw(stream.data(), stream.size(), &pdf, errorText);
}

bool RenderJob(const std::string& stream, const std::string& folder, std::string* errorText) {
    std::string pdf;
    if (!RenderToBytes(stream, pdf, errorText)) return false;
    if (pdf.empty()) return true;  // nothing printed
    if (!EnsureFolder(folder, errorText)) return false;
    const std::string stamp = JobStamp();
    long job = HighestJobNumber(folder, gPrefix) + 1;
    for (int attempt = 0; attempt < kNameTries; ++attempt, ++job) {
        const std::string path = folder + "/" + JobName(gPrefix, stamp, job);
        const int err = WriteNewFile(path, pdf);
        if (err == 0) return true;
        if (err != EEXIST) {
            SetText(errorText, "cannot write " + path + ": " + std::strerror(err));
            return false;
        }
    }
    SetText(errorText, "no free job file name in " + folder);
    return false;
}

}  // namespace

void RegisterPdfPrinting(std::string_view prefix) {
    gPrefix = CleanPrefix(prefix);
    SetPdfRenderer(RenderJob);
}

bool RenderEscpToPdf(std::string_view stream, const std::string& path, std::string* errorText) {
    std::string pdf;
    if (!RenderToBytes(stream, pdf, errorText)) return false;
    if (pdf.empty()) return true;
    return WriteNewFile(path, pdf, errorText);
}

std::string NextPdfJobName(const std::string& folder, std::string_view prefix) {
    const std::string clean = CleanPrefix(prefix);
    return JobName(clean, JobStamp(), HighestJobNumber(folder, clean) + 1);
}
