// The rows of a table on their way to the sink; see EXPORTROWS.h.
#include "EXPORTROWS.h"

#include <condition_variable>
#include <algorithm>
#include <map>
#include <mutex>
#include <thread>

#include "PROCESS.h"

namespace {

// Batches of kBatchRows rows; a batch is converted only while fewer than
// kBatchesAhead per converter are ahead of the one the sink takes next.
constexpr size_t kBatchRows = 2048, kBatchesAhead = 2, kMostConverters = 4;

struct Batch {
    std::vector<std::vector<Cell>> rows;
    size_t used = 0;
};

struct RowQueue {
    std::mutex lock;
    std::condition_variable changed;
    std::map<size_t, Batch> ready;  // by batch number
    std::vector<Batch> spare;
    size_t next = 0;       // the batch the sink takes next
    size_t ahead = 0;      // how far past it a converter may go
    size_t running = 0;    // converters not finished
    bool stop = false;
};

// A conversion thread: batches first, first + step, ... of the table, with
// a table of its own (the conversion uses the form's strings).
void ConvertRecords(Table t, std::string_view bytes, std::string_view notes, bool notesReadable, RowQueue& q,
                    size_t first, size_t step, std::vector<Damage>& damages) {
    const size_t length = static_cast<size_t>(t.recordLength);
    const size_t count = static_cast<size_t>(RecordsIn(t, bytes));
    for (size_t b = first; b * kBatchRows < count; b += step) {
        Batch batch;
        {
            std::unique_lock<std::mutex> hold(q.lock);
            q.changed.wait(hold, [&] { return b < q.next + q.ahead || q.stop; });
            if (q.stop) break;
            if (!q.spare.empty()) {
                batch = std::move(q.spare.back());
                q.spare.pop_back();
            }
        }
        batch.used = 0;
        const size_t last = std::min(count, (b + 1) * kBatchRows);
        for (size_t k = b * kBatchRows + 1; k <= last; ++k) {
            if (batch.used == batch.rows.size()) batch.rows.emplace_back();
            RecordCells(t, static_cast<int64_t>(k), bytes.substr((k - 1) * length, length), notes, notesReadable,
                        batch.rows[batch.used++], damages);
        }
        std::lock_guard<std::mutex> hold(q.lock);
        q.ready.emplace(b, std::move(batch));
        q.changed.notify_all();
    }
    std::lock_guard<std::mutex> hold(q.lock);
    --q.running;
    q.changed.notify_all();
}

}  // namespace

int64_t RecordsIn(const Table& table, std::string_view bytes) {
    const size_t length = static_cast<size_t>(table.recordLength);
    return length == 0 ? 0 : static_cast<int64_t>((bytes.size() + length - 1) / length);
}

bool WriteTableRows(Table& t, std::string_view bytes, std::string_view notes, bool notesReadable, ExportSink& sink,
                    const std::function<void(int64_t, int64_t)>& progress, std::vector<Damage>& damages) {
    const int64_t count = RecordsIn(t, bytes);
    const size_t batches = (static_cast<size_t>(count) + kBatchRows - 1) / kBatchRows;
    const size_t converters =
        std::max<size_t>(1, std::min({kMostConverters, batches, static_cast<size_t>(UsableProcessors()) / 2}));
    RowQueue q;
    q.ahead = kBatchesAhead * converters;
    q.running = converters;
    std::vector<std::vector<Damage>> found(converters);
    std::vector<std::thread> threads;
    for (size_t c = 0; c < converters; ++c)
        threads.emplace_back(ConvertRecords, t, bytes, notes, notesReadable, std::ref(q), c, converters,
                             std::ref(found[c]));
    bool ok = true;
    int64_t written = 0;
    while (ok) {
        Batch batch;
        {
            std::unique_lock<std::mutex> hold(q.lock);
            q.changed.wait(hold, [&] { return q.ready.count(q.next) != 0 || q.running == 0; });
            auto at = q.ready.find(q.next);
            if (at == q.ready.end()) break;
            batch = std::move(at->second);
            q.ready.erase(at);
            ++q.next;
            q.changed.notify_all();
        }
        for (size_t r = 0; r < batch.used && ok; ++r) {
            ok = sink.Row(batch.rows[r]);
            progress(++written, count);
        }
        std::lock_guard<std::mutex> hold(q.lock);
        q.spare.push_back(std::move(batch));
    }
    {
        std::lock_guard<std::mutex> hold(q.lock);
        q.stop = true;
        q.changed.notify_all();
    }
    for (std::thread& th : threads) th.join();
    // Each converter's damage is in record order; so is the whole.
    std::vector<Damage> all;
    for (std::vector<Damage>& f : found) all.insert(all.end(), f.begin(), f.end());
    std::stable_sort(all.begin(), all.end(), [](const Damage& a, const Damage& b) { return a.record < b.record; });
    damages.insert(damages.end(), all.begin(), all.end());
    return ok;
}
