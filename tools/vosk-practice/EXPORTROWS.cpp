// The rows of a table on their way to the sink; see EXPORTROWS.h.
#include "EXPORTROWS.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace {

// At most kBatchesAhead batches of kBatchRows rows wait for the sink.
constexpr size_t kBatchRows = 2048, kBatchesAhead = 4;

struct Batch {
    std::vector<std::vector<Cell>> rows;
    size_t used = 0;
};

struct RowQueue {
    std::mutex lock;
    std::condition_variable changed;
    std::deque<Batch> full;
    std::vector<Batch> spare;
    bool done = false, stop = false;
};

// The conversion thread: every record of the table, in order.
void ConvertRecords(Table& t, std::string_view bytes, std::string_view notes, bool notesReadable, RowQueue& q,
                    std::vector<Damage>& damages) {
    const size_t length = static_cast<size_t>(t.recordLength);
    const size_t count = static_cast<size_t>(RecordsIn(t, bytes));
    Batch batch;
    for (size_t k = 1; k <= count; ++k) {
        if (batch.used == batch.rows.size()) batch.rows.emplace_back();
        RecordCells(t, static_cast<int64_t>(k), bytes.substr((k - 1) * length, length), notes, notesReadable,
                    batch.rows[batch.used++], damages);
        if (batch.used == kBatchRows || k == count) {
            std::unique_lock<std::mutex> hold(q.lock);
            q.changed.wait(hold, [&] { return q.full.size() < kBatchesAhead || q.stop; });
            if (q.stop) break;
            q.full.push_back(std::move(batch));
            batch = Batch{};
            if (!q.spare.empty()) {
                batch = std::move(q.spare.back());
                q.spare.pop_back();
                batch.used = 0;
            }
            q.changed.notify_all();
        }
    }
    std::lock_guard<std::mutex> hold(q.lock);
    q.done = true;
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
    RowQueue q;
    std::vector<Damage> found;
    std::thread convert(ConvertRecords, std::ref(t), bytes, notes, notesReadable, std::ref(q), std::ref(found));
    bool ok = true;
    int64_t written = 0;
    while (ok) {
        Batch batch;
        {
            std::unique_lock<std::mutex> hold(q.lock);
            q.changed.wait(hold, [&] { return !q.full.empty() || q.done; });
            if (q.full.empty()) break;
            batch = std::move(q.full.front());
            q.full.pop_front();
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
    convert.join();
    damages.insert(damages.end(), found.begin(), found.end());
    return ok;
}

