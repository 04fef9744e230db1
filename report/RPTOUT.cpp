// Report output (see RPTOUT.h).
#include "RPTOUT.h"

#include <algorithm>
#include <cstring>

#include "FILES.h"
#include "MEMORY.h"
#include "PAGER.h"
#include "KEYBOARD.h"
#include "SCREEN.h"
#include "TEXTLIB.h"
#include "TIMING.h"

namespace {

constexpr int kStatusAttr = 48;
constexpr int kCounterAttr = 112;
constexpr int kAbandonAttr = 31;
constexpr int kPromptAttr = 12;
constexpr size_t kFlushBytes = 64 * 1024;
const char kEsc[] = "\x1B";

// A look at the keyboard between records: takes a waiting key, never waits,
// and does not count as idle (an unattended run goes on to its end).
std::string KeyBetweenRecords() { return InKeyBusy(); }

bool Contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

// Placeholder runs of a section: (0-based start, length).
struct Run {
    size_t start = 0, length = 0;
};
bool NextPlaceholder(const std::string& text, size_t from, Run& run) {
    size_t s = text.find(kPlaceholderChar, from);
    if (s == std::string::npos) return false;
    size_t e = s;
    while (e < text.size() && text[e] == kPlaceholderChar) ++e;
    run.start = s;
    run.length = e - s;
    return true;
}
std::vector<Run> Placeholders(const std::string& text) {
    std::vector<Run> runs;
    Run r;
    size_t from = 0;
    while (NextPlaceholder(text, from, r)) {
        runs.push_back(r);
        from = r.start + r.length;
    }
    return runs;
}

// The output channel: the screen, a port, or a report file.
struct Channel {
    enum Kind { None, Screen, Port, File } kind = None;
    PortOutput port;
    int handle = -1;
    std::string name;
    std::string buffer;
    bool failed = false;
    std::string error;
};

// What the user can do about a failed output, shown below its message.
std::string Advice(const Channel& c) {
    if (c.kind == Channel::Port)
        return "Check the port in VOSK15.INI or the printer, then run the report again.";
    return "Check the file name and the disk space, then run the report again.";
}

void ShowFailure(const Channel& c, const std::string& text) {
    Print(text + "\r\n" + Advice(c));
}

bool Flush(Channel& c) {
    if (c.buffer.empty() || c.failed) {
        c.buffer.clear();
        return !c.failed;
    }
    if (c.kind == Channel::Port) {
        if (!PortWrite(c.port, c.buffer)) {
            c.failed = true;
            c.error = "Cannot send the report to " + c.name + ".";
        }
    } else if (c.kind == Channel::File) {
        FileWrite(c.handle, c.buffer);
        if (DosError() != 0) {
            c.failed = true;
            c.error = "Cannot write the report file " + c.name + " (the disk may be full).";
        }
    }
    c.buffer.clear();
    return !c.failed;
}

bool OpenChannel(Channel& c, const ReportJob& job) {
    std::string five = job.reportType.substr(0, 5);
    c.name = job.reportType;
    if (Contains(five, "Scrn:")) {
        c.kind = Channel::Screen;
        return true;
    }
    bool port = five == "Lpt1:" || five == "Lpt2:" || five == "Lpt3:" || job.reportType.rfind("Com", 0) == 0;
    if (port) {
        c.kind = Channel::Port;
        // "Com1: 9600,N,8,1": the port is the name up to its colon; the line
        // settings are the device's own.
        c.name = five;
        std::string why;
        if (!OpenPortOutput(c.name, c.port, &why)) {
            c.error = "Cannot send the report to " + c.name + ": " + why + ".";
            return false;
        }
        return true;
    }
    c.kind = Channel::File;
    if (!ReportFileNameAllowed(job.reportType)) {
        c.error = "The report file " + job.reportType + " must be in the practice folder.";
        return false;
    }
    if (job.appendOutput) {
        FileCreateOrOpen(job.reportType, c.handle);
        if (DosError() == 0) {
            int32_t end = FileLength(c.handle);
            if (end >= 0) FileSeek(c.handle, end);
        }
    } else {
        FileCreateFresh(job.reportType, c.handle);
    }
    if (DosError() != 0) {
        c.error = "Cannot write the report file " + job.reportType + ".";
        return false;
    }
    // A report file can be written again from the data: closing it need not
    // wait for the disk.
    FileMarkScratch(c.handle);
    return true;
}

bool CloseChannel(Channel& c) {
    Flush(c);
    if (c.kind == Channel::Port) {
        std::string why;
        if (!ClosePortOutput(c.port, &why) && !c.failed) {
            c.failed = true;
            c.error = "Cannot send the report to " + c.name + ": " + why + ".";
        }
    } else if (c.kind == Channel::File && c.handle >= 0) {
        FileFlush(c.handle);
        FileClose(c.handle);
        c.handle = -1;
    }
    c.kind = Channel::None;
    return !c.failed;
}

// A printer port gets every line ended by CR LF, so that a printer or a
// spooler that takes LF as the line feed moves the paper on; a line end that
// is CR LF already stays as it is.  The sections of the job are given these
// line ends for the one report and put back as they were when it ends (the
// set-up and reset codes are bytes for the printer and keep theirs).
std::string WithPrinterLineEnds(const std::string& text) {
    std::string out;
    out.reserve(text.size() + 8);
    for (size_t i = 0; i < text.size(); ++i) {
        out += text[i];
        if (text[i] == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n')) out += '\n';
    }
    return out;
}

struct PrinterLineEnds {
    ReportJob& job;
    std::string* const sections[8] = {&job.lineEnd,     &job.pageHeader,  &job.groupHeader,
                                      &job.dataSection, &job.groupTotals, &job.groupTrailer,
                                      &job.reportTotals, &job.pageFooter};
    std::string kept[8];
    bool active = false;

    explicit PrinterLineEnds(ReportJob& j) : job(j) {}
    void Apply() {
        for (size_t i = 0; i < 8; ++i) {
            kept[i] = *sections[i];
            *sections[i] = WithPrinterLineEnds(kept[i]);
        }
        active = true;
    }
    ~PrinterLineEnds() {
        if (active)
            for (size_t i = 0; i < 8; ++i) *sections[i] = std::move(kept[i]);
    }
};

// Everything one PrintReport keeps.
struct Printer {
    ReportJob* job = nullptr;
    Channel channel;
    LayoutSets sets;
    ColumnValues values;
    bool screen = false;
    int page = 1;
    int used = 0;
    ScreenPager pager;  // "Scrn:" output
    size_t formRef = 0;
    std::vector<double> grand, last, group;
    bool abandoned = false;
    // The records of matches cacheFirst .. cacheFirst + cacheCount - 1, read
    // ahead in file order: sorted matches would otherwise cost a read each.
    int32_t cacheFirst = 0, cacheCount = 0;
    std::vector<char> cache;
    // A mapped data file: the gathered copies of the matched records, and
    // per match its copy (from 1; 0 none).
    bool gatheredTried = false;
    LargeBuffer gathered;
    const char* gatheredAt = nullptr;  // the copies read: gathered, or the scan's
    size_t gatheredStride = 0;         // bytes per copy
    const MatchCopies* packed = nullptr;  // the scan's copies when they hold parts only
    std::vector<int32_t> slot;
    // Per column, worked out once for the run: the totals it feeds, and
    // for a plain column (PlainColumnPlace) its field's place in the record.
    std::vector<std::vector<size_t>> columnTotals;
    std::vector<char> plain;
    std::vector<size_t> plainAt, plainLength;
    // When every column is plain and has its placeholder: the data section
    // with blanks in the placeholders, each line started from it.
    bool allPlain = false;
    std::string lineImage;
    // Per column, the bytes of its field a line takes (plainCount) and,
    // when the lines are made straight from the copies (direct), where those
    // bytes lie in a copy.
    std::vector<size_t> plainCount, copyAt;
    bool direct = false;
};

constexpr size_t kReadAheadBytes = 8u << 20;
constexpr size_t kFetchAhead = 16;
// The most memory the gathered copies of the matched records may take.
constexpr size_t kGatherBytes = 64u << 20;

// For each match q, the number (from 1) of its record in records (record
// numbers ascending, each once; 0 for a match not among them).
std::vector<int32_t> SlotsOf(const std::vector<int32_t>& matches, const std::vector<int32_t>& records,
                             int32_t fileRecords) {
    std::vector<int32_t> numberOf(static_cast<size_t>(std::max(fileRecords, 0)) + 1, 0);
    for (size_t i = 0; i < records.size(); ++i) {
        int32_t r = records[i];
        if (r >= 1 && r <= fileRecords) numberOf[static_cast<size_t>(r)] = static_cast<int32_t>(i) + 1;
    }
    std::vector<int32_t> slot(matches.size(), 0);
    for (size_t q = 1; q < matches.size(); ++q) {
        int32_t r = matches[q];
        if (r >= 1 && r <= fileRecords) slot[q] = numberOf[static_cast<size_t>(r)];
    }
    return slot;
}

// With set 1's data file mapped: copies the records of all matches, in file
// order, into one buffer (each record once) and notes each match's copy, so
// that the report reads them in its sorted order from a compact buffer and
// not all over the file.  Nothing is gathered when the copies would take
// too much memory; the mapping is read instead.
void GatherMatches(Printer& p) {
    p.gatheredTried = true;
    const ReportDataFile& file = p.sets[1].file;
    const std::vector<int32_t>& matches = p.job->matches;
    size_t length = static_cast<size_t>(file.recordLength);
    int32_t m = static_cast<int32_t>(matches.size()) - 1;
    if (m < 1) return;
    const MatchCopies* copies = p.job->copies;
    if (copies != nullptr && copies->Of(file)) {
        p.gatheredAt = copies->bytes.data();
        p.gatheredStride = copies->copyLength;
        if (!copies->Whole()) p.packed = copies;
        // The scan's copies, none made here.  When the list holds the
        // scanned matches as they came, or sorted with the place each came
        // from, match q's copy is known at once (and checked).
        const std::vector<int32_t>& order = copies->order;
        const size_t count = copies->records.size();
        if (count == static_cast<size_t>(m) && (order.empty() || order.size() == matches.size())) {
            p.slot.assign(matches.size(), 0);
            bool direct = true;
            for (int32_t q = 1; q <= m && direct; ++q) {
                size_t i = order.empty() ? static_cast<size_t>(q) : static_cast<size_t>(order[static_cast<size_t>(q)]);
                direct = i >= 1 && i <= count && copies->records[i - 1] == matches[static_cast<size_t>(q)];
                p.slot[static_cast<size_t>(q)] = static_cast<int32_t>(i);
            }
            if (direct) return;
        }
        // Otherwise each match's copy is looked up by its record number.
        p.slot = SlotsOf(matches, copies->records, file.records);
        return;
    }
    if (static_cast<size_t>(m) * length > kGatherBytes) return;
    // The matched records in file order, each once.
    std::vector<int32_t> records;
    records.reserve(static_cast<size_t>(m));
    for (int32_t q = 1; q <= m; ++q) {
        int32_t r = matches[static_cast<size_t>(q)];
        if (r >= 1 && r <= file.records) records.push_back(r);
    }
    std::sort(records.begin(), records.end());
    records.erase(std::unique(records.begin(), records.end()), records.end());
    if (!p.gathered.Allocate(records.size() * length)) return;
    p.gatheredAt = p.gathered.data();
    p.gatheredStride = length;
    for (size_t i = 0; i < records.size(); ++i) {
        if (i + kFetchAhead < records.size()) {
            const char* at = file.mapped + static_cast<size_t>(records[i + kFetchAhead] - 1) * length;
            for (size_t b = 0; b < length; b += 64) __builtin_prefetch(at + b);
            __builtin_prefetch(at + length - 1);
        }
        std::memcpy(p.gathered.data() + i * length, file.mapped + static_cast<size_t>(records[i] - 1) * length, length);
    }
    p.slot = SlotsOf(matches, records, file.records);
}

// Match q's copy among the gathered ones (null when it has none); the one a
// few matches ahead is asked for early.
const char* CopyOfMatch(const Printer& p, int32_t q) {
    size_t ahead = static_cast<size_t>(q) + kFetchAhead;
    const size_t stride = p.gatheredStride;
    if (ahead < p.slot.size() && p.slot[ahead] > 0) {
        const char* at = p.gatheredAt + static_cast<size_t>(p.slot[ahead] - 1) * stride;
        for (size_t b = 0; b < stride; b += 64) __builtin_prefetch(at + b);
        __builtin_prefetch(at + stride - 1);
    }
    int32_t s = q >= 0 && static_cast<size_t>(q) < p.slot.size() ? p.slot[static_cast<size_t>(q)] : 0;
    return s > 0 ? p.gatheredAt + static_cast<size_t>(s - 1) * stride : nullptr;
}

// Set 1's record from a gathered copy (of the parts the report reads, when
// the copies hold parts only).
void PutTogether(Printer& p, const char* copy) {
    std::string& record = p.sets[1].record;
    if (p.packed != nullptr)
        p.packed->Unpack(copy, record.data());
    else
        std::memcpy(record.data(), copy, record.size());
}

// Reads match q of the list into set 1 (its record blank when it cannot be
// read).
void ReadMatch(Printer& p, int32_t q) {
    LayoutSet& set1 = p.sets[1];
    const std::vector<int32_t>& matches = p.job->matches;
    size_t length = set1.record.size();
    if (length == 0) return;
    ReportDataFile& file = set1.file;
    if (file.mapped != nullptr && static_cast<size_t>(file.recordLength) == length) {
        if (!p.gatheredTried) GatherMatches(p);
        if (!p.slot.empty()) {
            if (const char* copy = CopyOfMatch(p, q))
                PutTogether(p, copy);
            else
                ReadSetRecord(set1, matches[static_cast<size_t>(q)]);
            return;
        }
        ReadSetRecord(set1, matches[static_cast<size_t>(q)]);
        return;
    }
    if (q < p.cacheFirst || q >= p.cacheFirst + p.cacheCount) {
        if (q != p.cacheFirst + p.cacheCount && p.cacheCount != 0) {
            ReadSetRecord(set1, matches[static_cast<size_t>(q)]);
            return;
        }
        int32_t m = static_cast<int32_t>(matches.size()) - 1;
        int32_t count = static_cast<int32_t>(std::min<size_t>(std::max<size_t>(1, kReadAheadBytes / length),
                                                              static_cast<size_t>(m - q + 1)));
        std::vector<std::pair<int32_t, int32_t>> order;  // (record, position in the batch)
        order.reserve(static_cast<size_t>(count));
        for (int32_t i = 0; i < count; ++i) order.emplace_back(matches[static_cast<size_t>(q + i)], i);
        std::sort(order.begin(), order.end());
        p.cache.assign(static_cast<size_t>(count) * length, ' ');
        for (const auto& [record, i] : order) {
            std::string_view r = RecordView(set1.file, record);
            if (r.size() == length) std::memcpy(p.cache.data() + static_cast<size_t>(i) * length, r.data(), length);
        }
        p.cacheFirst = q;
        p.cacheCount = count;
    }
    std::memcpy(set1.record.data(), p.cache.data() + static_cast<size_t>(q - p.cacheFirst) * length, length);
}

void ShowAbandoned() {
    Color(kAbandonAttr);
    Print("Report Abandoned!");
    Color(7);
}

// Writes text to the channel; false when the report was abandoned at a
// screen pause.
bool OutputText(Printer& p, std::string_view text) {
    if (p.abandoned) return false;
    if (p.screen) {
        if (ShowPaged(p.pager, text, WaitKey)) return true;
        ShowAbandoned();
        p.abandoned = true;
        return false;
    }
    p.channel.buffer += text;
    if (p.channel.buffer.size() >= kFlushBytes) Flush(p.channel);
    return true;
}

std::string SpecialValue(Printer& p, const std::string& special, size_t width) {
    if (special.rfind("Today ", 0) == 0) return DateText();
    if (special.rfind("Now ", 0) == 0) return TimeText();
    if (special.rfind("Page ", 0) == 0) return FitLeft(NumberText(p.page), static_cast<int>(width));
    if (special.rfind("Form; ", 0) == 0) {
        std::string t = p.formRef < p.job->formRefTexts.size() ? p.job->formRefTexts[p.formRef] : std::string();
        ++p.formRef;
        return t;
    }
    return std::string();
}

bool StartPage(Printer& p) {
    // On the screen a page after the first starts with its heading on top.
    if (p.screen && p.page > 1 && !StartScreenPage(p.pager, WaitKey)) {
        ShowAbandoned();
        p.abandoned = true;
        return false;
    }
    std::string copy = p.job->pageHeader;
    p.formRef = 0;
    size_t from = 0;
    for (const std::string& special : p.job->headerSpecials) {
        Run run;
        if (!NextPlaceholder(copy, from, run)) break;
        std::string value = SpecialValue(p, special, run.length);
        copy.replace(run.start, std::min(value.size(), run.length), value.substr(0, run.length));
        from = run.start + run.length;
    }
    bool ok = OutputText(p, copy);
    ++p.page;
    return ok;
}

bool EndPage(Printer& p, int headerLines, int footerLines) {
    p.used += footerLines;
    // The blank lines that fill a printed page are not shown on the screen.
    for (int t = p.used; !p.screen && t <= p.job->pageSize - headerLines - 1; ++t)
        if (!OutputText(p, p.job->lineEnd)) return false;
    bool ok = OutputText(p, p.job->pageFooter);
    p.used = 0;
    return ok;
}

// A page break at a group change: the data line about to be printed (already
// counted) belongs to the new page, so the old page is filled without it.
bool NewPageBefore(Printer& p, int headerLines, int footerLines, int dataLines) {
    p.used -= dataLines;
    bool ok = EndPage(p, headerLines, footerLines) && StartPage(p);
    p.used += dataLines;
    return ok;
}

bool PrintGroupHeader(Printer& p) {
    const std::string& section = p.job->groupHeader;
    std::vector<Run> runs = Placeholders(section);
    size_t at = 0;
    for (size_t i = 0; i < runs.size(); ++i) {
        if (!OutputText(p, section.substr(at, runs[i].start - at))) return false;
        const std::vector<ReportColumn>& groups = p.job->columns.groups;
        std::string text = i < groups.size() ? GroupText(p.values, groups[i], static_cast<int>(runs[i].length))
                                             : section.substr(runs[i].start, runs[i].length);
        if (!OutputText(p, text)) return false;
        at = runs[i].start + runs[i].length;
    }
    return OutputText(p, section.substr(at));
}

// Sets up the per-column facts of PrintDataLine.
void PlanColumns(Printer& p, const std::vector<Run>& runs) {
    const std::vector<ReportColumn>& columns = p.job->columns.columns;
    const std::vector<ReportTotal>& totals = p.job->columns.totals;
    size_t n = columns.size();
    p.columnTotals.assign(n, {});
    p.plain.assign(n, 0);
    p.plainAt.assign(n, 0);
    p.plainLength.assign(n, 0);
    for (size_t i = 0; i < n; ++i) {
        for (size_t k = 0; k < totals.size(); ++k)
            if (totals[k].column == static_cast<int>(i) + 1) p.columnTotals[i].push_back(k);
        p.plain[i] = p.columnTotals[i].empty() &&
                     PlainColumnPlace(p.sets, columns[i], p.plainAt[i], p.plainLength[i]);
    }
    p.allPlain = n == runs.size() && std::all_of(p.plain.begin(), p.plain.end(), [](char c) { return c != 0; });
    for (size_t i = 0; i < n && p.allPlain; ++i)
        p.allPlain = static_cast<size_t>(std::max(columns[i].width, 0)) == runs[i].length;
    p.lineImage = p.job->dataSection;
    for (const Run& run : runs) p.lineImage.replace(run.start, run.length, run.length, ' ');
    const size_t length = p.sets[1].record.size();
    p.plainCount.assign(n, 0);
    for (size_t i = 0; i < n && i < runs.size(); ++i) {
        size_t at = p.plainAt[i];
        p.plainCount[i] = at < length ? std::min({p.plainLength[i], length - at, runs[i].length}) : 0;
    }
}

// Whether the data lines can be made straight from the copies of the
// matches, without putting each record together first: every column plain
// (nothing else of the record is read), no groups, output not to the
// screen, and every column's bytes inside a copy.
void PlanDirectLines(Printer& p, bool grouped) {
    p.direct = false;
    const LayoutSet& set1 = p.sets[1];
    const ReportDataFile& file = set1.file;
    const size_t length = set1.record.size();
    if (!p.allPlain || grouped || p.screen || length == 0 || file.mapped == nullptr ||
        static_cast<size_t>(file.recordLength) != length)
        return;
    if (!p.gatheredTried) GatherMatches(p);
    if (p.slot.empty()) return;
    p.copyAt.assign(p.plainCount.size(), 0);
    for (size_t i = 0; i < p.plainCount.size(); ++i) {
        if (p.plainCount[i] == 0) continue;
        if (p.packed == nullptr)
            p.copyAt[i] = p.plainAt[i];
        else if (!p.packed->PackedAt(p.plainAt[i], p.plainCount[i], p.copyAt[i]))
            return;
    }
    p.direct = true;
}

// A plain column's text for the current record, straight into the output.
void AppendPlain(std::string& out, const std::string& record, size_t at, size_t length, size_t width) {
    size_t n = at < record.size() ? std::min({length, record.size() - at, width}) : 0;
    out.append(record, at < record.size() ? at : 0, n);
    out.append(width - n, ' ');
}

// One data line of the current record, or, when copy is not null (direct
// lines), of the record whose copy that is.
bool PrintDataLine(Printer& p, const std::vector<Run>& runs, const char* copy) {
    std::string_view section = p.job->dataSection;
    std::vector<ReportColumn>& columns = p.job->columns.columns;
    StartDataLine(p.values);
    size_t at = 0;
    size_t count = std::max(runs.size(), columns.size());
    const bool buffered = !p.screen && !p.abandoned;
    // A line that is not made straight from the copy after all reads the
    // record, put together first.
    if (copy != nullptr && !(buffered && p.allPlain)) {
        PutTogether(p, copy);
        copy = nullptr;
    }
    if (buffered) {
        // Into the output buffer as it is built (the screen counts its
        // lines piece by piece instead).
        std::string& out = p.channel.buffer;
        const std::string& record = p.sets[1].record;
        if (p.allPlain) {
            // The line from its image, each field's bytes put in its place.
            const char* from = copy != nullptr ? copy : record.data();
            const size_t* place = copy != nullptr ? p.copyAt.data() : p.plainAt.data();
            size_t base = out.size();
            out.append(p.lineImage);
            char* line = out.data() + base;
            for (size_t i = 0; i < runs.size(); ++i)
                if (size_t n = p.plainCount[i]; n > 0) std::memcpy(line + runs[i].start, from + place[i], n);
            if (out.size() >= kFlushBytes) Flush(p.channel);
            return true;
        }
        for (size_t i = 0; i < count; ++i) {
            if (i < runs.size()) out.append(section.substr(at, runs[i].start - at));
            if (i < columns.size()) {
                if (p.plain[i]) {
                    if (i < runs.size())
                        AppendPlain(out, record, p.plainAt[i], p.plainLength[i],
                                    static_cast<size_t>(std::max(columns[i].width, 0)));
                } else {
                    double value = ColumnValue(p.values, columns[i], !p.columnTotals[i].empty());
                    for (size_t k : p.columnTotals[i]) p.grand[k] += value;
                    if (i < runs.size()) out.append(columns[i].text);
                }
            } else {
                out.append(section.substr(runs[i].start, runs[i].length));
            }
            if (i < runs.size()) at = runs[i].start + runs[i].length;
        }
        out.append(section.substr(at));
        if (out.size() >= kFlushBytes) Flush(p.channel);
        return true;
    }
    for (size_t i = 0; i < count; ++i) {
        if (i < runs.size() && !OutputText(p, section.substr(at, runs[i].start - at))) return false;
        if (i < columns.size()) {
            double value = ColumnValue(p.values, columns[i], !p.columnTotals[i].empty());
            for (size_t k : p.columnTotals[i]) p.grand[k] += value;
            if (i < runs.size() && !OutputText(p, columns[i].text)) return false;
        } else if (!OutputText(p, section.substr(runs[i].start, runs[i].length))) {
            return false;
        }
        if (i < runs.size()) at = runs[i].start + runs[i].length;
    }
    return OutputText(p, section.substr(at));
}

bool PrintTotals(Printer& p, const std::string& section, const std::vector<double>& values) {
    if (section.empty()) return true;
    std::string copy = section;
    size_t from = 0;
    const std::vector<ReportTotal>& totals = p.job->columns.totals;
    for (size_t k = 0; k < totals.size() && k < values.size(); ++k) {
        Run run;
        if (!NextPlaceholder(section, from, run)) break;
        from = run.start + run.length;
        int start = static_cast<int>(run.start) + 1, width = static_cast<int>(run.length);
        int field = totals[k].field;
        int type = field ? EffectiveType(p.sets, 1, field) : 0;
        const Layout& l = p.sets[1].layout;
        int decimals = field > 0 && field <= l.FieldCount ? l.fields[static_cast<size_t>(field)].Decimals : 0;
        NumberMaskResult m = NumberMask(type, decimals, width, values[k]);
        while (m.overflow) {
            if (start > 1) --start;
            ++width;
            m = NumberMask(type, decimals, width, values[k]);
        }
        std::string text = FormatNumber(m.mask, NumberText(values[k]));
        for (size_t i = 0; i < text.size() && static_cast<size_t>(start - 1) + i < copy.size(); ++i)
            copy[static_cast<size_t>(start - 1) + i] = text[i];
    }
    return OutputText(p, copy);
}

void GroupDifference(Printer& p) {
    for (size_t k = 0; k < p.grand.size(); ++k) {
        p.group[k] = p.grand[k] - p.last[k];
        p.last[k] = p.grand[k];
    }
}

void CloseSets(Printer& p) {
    for (int s = 1; s <= p.sets.Count(); ++s) CloseReportDataFile(p.sets[s].file);
}

ReportOutcome Finish(Printer& p, ReportEnd end, const std::string& text = std::string()) {
    CloseSets(p);
    bool closed = CloseChannel(p.channel);
    ReportOutcome o{end, text};
    if (!closed && end == ReportEnd::Done) o = {ReportEnd::Failed, p.channel.error};
    if (o.end == ReportEnd::Failed && p.channel.failed && o.text.empty()) o.text = p.channel.error;
    return o;
}

}  // namespace

int SectionLines(const std::string& section) {
    return static_cast<int>(std::count(section.begin(), section.end(), '\r'));
}

int BodyLimit(int pageSize, int headerLines, int footerLines, int dataLines) {
    if (pageSize == 0) return 32767;
    int room = pageSize - headerLines - footerLines;
    if (dataLines > 0) return dataLines * (room / dataLines) - 1;
    return room;
}

bool ReportFileNameAllowed(const std::string& name) { return NameInsideFolder(name); }

bool TestPrinter(int port) {
    for (;;) {
        if (PrinterReady(port) != 0) return true;
        Bell();
        std::string prompt = "Printer not Ready!   Press any key to try again or [Esc] to cancel report";
        PrintAt(FitLeft(prompt, 79), 25, 1, kPromptAttr);
        std::string key = WaitKey();
        PrintAt(std::string(79, ' '), 25, 1, 7);
        if (key == kEsc) return false;
    }
}

ReportOutcome PrintReport(ReportJob& job, void (*statusBox)()) {
    Printer p;
    p.job = &job;
    const int32_t matchCount = job.matches.empty() ? 0 : job.matches[0];
    std::string five = job.reportType.substr(0, 5);
    bool lpt1 = Contains(five, "Lpt1:");
    if (lpt1) {
        if (statusBox) statusBox();
        PrintAt("Printing record        of " + NumberText(matchCount) + " matching records.", 3, 3, kStatusAttr);
        Locate(3, 19);
        if (!TestPrinter(1)) return {ReportEnd::Cancelled, ""};
    } else {
        Cls();
    }
    p.screen = Contains(job.reportType, "Scrn:");
    if (!OpenChannel(p.channel, job)) {
        ShowFailure(p.channel, p.channel.error);
        return {ReportEnd::Failed, p.channel.error};
    }
    PrinterLineEnds lineEnds(job);
    if (p.channel.kind == Channel::Port) lineEnds.Apply();
    OutputText(p, job.initCodes);

    // The data file as set 1 and its linked forms.
    std::string base = StripExtension(job.dataFileName);
    if (!ReadLayout(base, p.sets[1].layout)) return Finish(p, ReportEnd::Missing, LayoutFileName(base));
    std::string dbName = base + ".DB";
    if (!FileExists(dbName) || !OpenRecordFile(dbName, p.sets[1])) return Finish(p, ReportEnd::Missing, dbName);
    std::string missing;
    ReportColumns& cols = job.columns;
    if (LoadLinkedSets(p.sets, job.dataFileName, missing, RelatedKeyFields(cols, p.sets[1].layout)) == 0)
        return Finish(p, ReportEnd::Missing, missing);
    // Taken after the linked sets are loaded: loading them moves the sets.
    LayoutSet& set1 = p.sets[1];
    p.values.sets = &p.sets;
    p.values.dataFileName = job.dataFileName;
    ParseRelatedColumns(p.values, cols.columns);
    ParseRelatedColumns(p.values, cols.groups);

    // The lines of each section, and the lines the body may use on a page.
    const int headerLines = SectionLines(job.pageHeader), groupHeaderLines = SectionLines(job.groupHeader),
              dataLines = SectionLines(job.dataSection), groupTotalLines = SectionLines(job.groupTotals),
              groupTrailerLines = SectionLines(job.groupTrailer), reportTotalLines = SectionLines(job.reportTotals),
              footerLines = SectionLines(job.pageFooter);
    const int bodyLimit = BodyLimit(job.pageSize, headerLines, footerLines, dataLines);
    std::vector<Run> dataRuns = Placeholders(job.dataSection);
    for (size_t i = 0; i < cols.columns.size(); ++i) {
        cols.columns[i].width = i < dataRuns.size() ? static_cast<int>(dataRuns[i].length) : 0;
        cols.columns[i].text.assign(static_cast<size_t>(cols.columns[i].width), ' ');
    }
    PlanColumns(p, dataRuns);
    size_t totals = cols.totals.size();
    p.grand.assign(totals, 0);
    p.last.assign(totals, 0);
    p.group.assign(totals, 0);
    bool grouped = !cols.groups.empty();
    // The first group field decides when a group changes; a related one
    // changes with its key.
    int groupField = !grouped ? 0 : cols.groups[0].field != 0 ? cols.groups[0].field : cols.groups[0].relatedKey;
    PlanDirectLines(p, grouped);
    std::string groupValue;
    bool groupValueSet = false;

    auto abandonedOutcome = [&]() { return Finish(p, ReportEnd::Abandoned); };
    p.page = 1;
    if (!StartPage(p)) return abandonedOutcome();
    p.used = 0;
    for (int32_t q = 1; q <= matchCount; ++q) {
        if (KeyBetweenRecords() == kEsc) {
            ShowAbandoned();
            return abandonedOutcome();
        }
        if (lpt1) {
            std::string count = NumberText(q);
            PrintAt(std::string(count.size() < 6 ? 6 - count.size() : 0, ' ') + count, CursorRow(), CursorCol(),
                    kCounterAttr);
        }
        p.used += dataLines;
        // Direct lines: the copy itself; otherwise the record, put together.
        const char* copy = p.direct ? CopyOfMatch(p, q) : nullptr;
        if (copy == nullptr) ReadMatch(p, q);
        bool ok = true;
        if (grouped) {
            std::string value(FieldBytes(set1, groupField));
            if (!groupValueSet || value != groupValue) {
                groupValue = value;
                groupValueSet = true;
                if (q > 1) {
                    if (p.used >= bodyLimit - groupTotalLines - groupTrailerLines) {
                        ok = ok && NewPageBefore(p, headerLines, footerLines, dataLines);
                        ReadMatch(p, q - 1);
                        ok = ok && PrintGroupHeader(p);
                        p.used += groupHeaderLines;
                        ReadMatch(p, q);
                    }
                    if (totals > 0) {
                        GroupDifference(p);
                        ok = ok && PrintTotals(p, job.groupTotals, p.group);
                        p.used += groupTotalLines;
                    }
                    ok = ok && OutputText(p, job.groupTrailer);
                    p.used += groupTrailerLines;
                }
                if (p.used >= bodyLimit - groupHeaderLines - dataLines - groupTotalLines - groupTrailerLines ||
                    cols.pagePerGroup)
                    ok = ok && NewPageBefore(p, headerLines, footerLines, dataLines);
                ok = ok && PrintGroupHeader(p);
                p.used += groupHeaderLines;
            }
        }
        ok = ok && PrintDataLine(p, dataRuns, copy);
        if (ok && bodyLimit < p.used) {
            ok = EndPage(p, headerLines, footerLines) && StartPage(p);
            if (ok && grouped) {
                ok = PrintGroupHeader(p);
                p.used += groupHeaderLines;
            }
        }
        if (!ok) return abandonedOutcome();
        if (p.channel.failed) break;
    }
    bool ok = !p.channel.failed;
    // The last group's totals (only when there was a group) and the report totals.
    if (ok && grouped && matchCount > 0) {
        if (totals > 0) {
            for (size_t k = 0; k < totals; ++k) p.group[k] = p.grand[k] - p.last[k];
            if (job.pageSize != 0 && job.pageSize - headerLines - groupTotalLines - groupTrailerLines -
                                             reportTotalLines - footerLines < p.used)
                ok = EndPage(p, headerLines, footerLines) && StartPage(p);
            ok = ok && PrintTotals(p, job.groupTotals, p.group);
            p.used += groupTotalLines;
        }
        ok = ok && OutputText(p, job.groupTrailer);
        p.used += groupTrailerLines;
    }
    if (ok && reportTotalLines > 0) {
        if (job.pageSize != 0 && job.pageSize - headerLines - reportTotalLines - footerLines < p.used)
            ok = EndPage(p, headerLines, footerLines) && StartPage(p);
        ok = ok && PrintTotals(p, job.reportTotals, p.grand);
        p.used += reportTotalLines;
    }
    ok = ok && EndPage(p, headerLines, footerLines);
    if (!ok && p.abandoned) return abandonedOutcome();
    OutputText(p, job.uninitCodes);
    if (p.channel.failed) {
        Channel::Kind kind = p.channel.kind;
        ReportOutcome o = Finish(p, ReportEnd::Failed, p.channel.error);
        p.channel.kind = kind;
        ShowFailure(p.channel, o.text);
        return o;
    }
    Channel::Kind kind = p.channel.kind;
    ReportOutcome o = Finish(p, ReportEnd::Done);
    p.channel.kind = kind;
    if (o.end == ReportEnd::Failed) ShowFailure(p.channel, o.text);
    return o;
}
