// The export's SQLite database; see SQLITEOUT.h.
#include "SQLITEOUT.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "FILES.h"
#include "PROCESS.h"

namespace {

// A code column: unique ones are the keys of their table.
struct KeySpec {
    const char* table;
    const char* column;
    bool unique;
};

constexpr KeySpec kKeys[] = {
    {"CLIENT", "ACCOUNT", true}, {"EMPLOY", "EMPNO", true},  {"RETINP", "RETNO", true},
    {"WORKCO", "CODE", true},    {"INVTERM", "CODE", true},  {"STATUS", "CODE", true},
    {"RETTYPE", "CODE", true},   {"RETINP", "ACCOUNT", false}, {"TIMESH", "RETNO", false},
    {"TIMESH", "EMPNO", false},  {"INVINP", "RETURN", false},
};

struct ViewSpec {
    const char* name;
    const char* needs;  // "TABLE.COLUMN ..." the view reads
    const char* select;
};

const ViewSpec kViews[] = {
    {"UNBILLED_TIME",
     "TIMESH.RETNO TIMESH.HOURS TIMESH.AMOUNT TIMESH.BILLED TIMESH.IS_DELETED RETINP.RETNO RETINP.ACCOUNT "
     "RETINP.IS_DELETED CLIENT.ACCOUNT CLIENT.NAME CLIENT.IS_DELETED",
     "SELECT t.RETNO AS RETNO, r.ACCOUNT AS ACCOUNT, c.NAME AS CLIENT, count(*) AS SHEETS,\n"
     "       sum(t.HOURS) AS HOURS, sum(t.AMOUNT) AS AMOUNT\n"
     "FROM TIMESH t\n"
     "LEFT JOIN RETINP r ON r.RETNO = t.RETNO AND r.IS_DELETED = 'N'\n"
     "LEFT JOIN CLIENT c ON c.ACCOUNT = r.ACCOUNT AND c.IS_DELETED = 'N'\n"
     "WHERE t.IS_DELETED = 'N' AND t.BILLED <> 'B'\n"
     "GROUP BY t.RETNO ORDER BY t.RETNO"},
    {"OPEN_RETURNS",
     "RETINP.DUEDATE RETINP.RETNO RETINP.ACCOUNT RETINP.RETTYPE RETINP.RSTATUS RETINP.PREPARER RETINP.EXTEND "
     "RETINP.DONE RETINP.IS_DELETED CLIENT.ACCOUNT CLIENT.NAME CLIENT.PHONE CLIENT.IS_DELETED STATUS.CODE "
     "STATUS.MEANING STATUS.IS_DELETED",
     "SELECT r.DUEDATE AS DUEDATE, r.RETNO AS RETNO, r.ACCOUNT AS ACCOUNT, c.NAME AS CLIENT,\n"
     "       c.PHONE AS PHONE, r.RETTYPE AS RETTYPE, r.RSTATUS AS RSTATUS, s.MEANING AS MEANING,\n"
     "       r.PREPARER AS PREPARER, r.EXTEND AS EXTEND\n"
     "FROM RETINP r\n"
     "LEFT JOIN CLIENT c ON c.ACCOUNT = r.ACCOUNT AND c.IS_DELETED = 'N'\n"
     "LEFT JOIN STATUS s ON s.CODE = r.RSTATUS AND s.IS_DELETED = 'N'\n"
     "WHERE r.IS_DELETED = 'N' AND r.DONE IS NULL\n"
     "ORDER BY r.DUEDATE IS NULL, r.DUEDATE, r.RETNO"},
    {"INVOICES_BY_MONTH",
     "INVINP.INVDATE INVINP.AMOUNT INVINP.TOTAL INVINP.PRINTED INVINP.IS_DELETED",
     "SELECT substr(INVDATE, 1, 7) AS MONTH, count(*) AS INVOICES, sum(AMOUNT) AS AMOUNT,\n"
     "       sum(TOTAL) AS TOTAL, sum(PRINTED <> 'P') AS NOT_PRINTED\n"
     "FROM INVINP WHERE IS_DELETED = 'N'\n"
     "GROUP BY MONTH ORDER BY MONTH"},
};

std::string Quoted(const std::string& name) {
    std::string q = "\"";
    for (char c : name) {
        if (c == '"') q += '"';
        q += c;
    }
    return q + "\"";
}

const char* TypeName(ColumnKind kind) {
    switch (kind) {
        case ColumnKind::Integer: return "INTEGER";
        case ColumnKind::Real: return "REAL";
        case ColumnKind::Text: return "TEXT";
    }
    return "TEXT";
}

// Records inserted by one statement, and the most values a statement may
// carry (the library's smallest limit of bound values).
constexpr size_t kRowsPerInsert = 32, kMostValues = 999;
// A table's rows are written in parts of at most kPartRows records or about
// kPartBytes of text, each into a database of its own in memory by a thread
// of its own, at most kPartsAtOnce at a time; each thread then copies its
// part whole into the file, one after the other in record order, so that
// every copy adds to the end of the table.  Binding and inserting the values
// is most of the work, and it is spread over several processors this way;
// the copy of a finished part takes its records as they are stored.
constexpr size_t kPartRows = 8192, kPartBytes = 8u << 20, kPartsAtOnce = 4;

// Parts written at once: at most kPartsAtOnce, and fewer than the
// processors the export may use (the conversion runs beside them).
size_t PartsAtOnce() {
    const size_t usable = static_cast<size_t>(UsableProcessors());
    return std::max<size_t>(1, std::min(kPartsAtOnce, usable > 1 ? usable - 1 : 1));
}
constexpr const char* kPragmas = "PRAGMA page_size = 65536; PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF; ";

std::string SqliteError(sqlite3* db) { return db != nullptr ? sqlite3_errmsg(db) : ""; }

bool ExecOn(sqlite3* db, const std::string& sql, std::string& error) {
    char* message = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) == SQLITE_OK) return true;
    error = message != nullptr ? message : SqliteError(db);
    sqlite3_free(message);
    return false;
}

// An insert of rows records at once into the table.
sqlite3_stmt* PrepareInsert(sqlite3* db, const std::string& table, size_t columns, size_t rows) {
    std::string sql = "INSERT INTO " + Quoted(table) + " VALUES ";
    for (size_t r = 0; r < rows; ++r) {
        sql += r == 0 ? "(" : ", (";
        for (size_t c = 0; c < columns; ++c) sql += c == 0 ? "?" : ", ?";
        sql += ")";
    }
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) return nullptr;
    return statement;
}

// Inserts rows[from, from + count) with the statement made for count rows.
bool InsertRows(sqlite3_stmt* statement, const std::vector<std::vector<Cell>>& rows, size_t from, size_t count,
                size_t columns) {
    for (size_t r = 0; r < count; ++r)
        for (size_t c = 0; c < columns; ++c) {
            const Cell& cell = rows[from + r][c];
            const int at = static_cast<int>(r * columns + c) + 1;
            switch (cell.kind) {
                case CellKind::Null: sqlite3_bind_null(statement, at); break;
                case CellKind::Integer: sqlite3_bind_int64(statement, at, cell.integer); break;
                case CellKind::Real: sqlite3_bind_double(statement, at, cell.real); break;
                case CellKind::Text:
                    sqlite3_bind_text(statement, at, cell.text.data(), static_cast<int>(cell.text.size()),
                                      SQLITE_STATIC);
                    break;
            }
        }
    const int rc = sqlite3_step(statement);
    sqlite3_reset(statement);
    return rc == SQLITE_DONE;
}

// Some rows of a table and the database in memory they are written to.
struct Part {
    std::vector<std::vector<Cell>> rows;
    size_t used = 0, bytes = 0;
    size_t number = 0;  // of the table's parts, from 0: the order of the copies
    std::string name;   // of the database, shared within the process
    sqlite3* db = nullptr;
    std::thread writer;
    std::string error;  // empty when written

    ~Part() {
        if (writer.joinable()) writer.join();
        if (db != nullptr) sqlite3_close(db);
    }
};

// The part's table, made as create says, and its rows.
void BuildPart(Part& part, const std::string& create, const std::string& table, size_t columns,
               size_t rowsPerInsert) {
    std::string& error = part.error;
    if (sqlite3_open_v2(("file:" + part.name + "?vfs=memdb").c_str(), &part.db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
        error = SqliteError(part.db);
        return;
    }
    if (!ExecOn(part.db, std::string(kPragmas) + "BEGIN; " + create, error)) return;
    const size_t whole = part.used / rowsPerInsert * rowsPerInsert, rest = part.used - whole;
    for (size_t pass = 0; pass < 2; ++pass) {
        const size_t rows = pass == 0 ? rowsPerInsert : rest, from = pass == 0 ? 0 : whole,
                     to = pass == 0 ? whole : part.used;
        if (from == to) continue;
        sqlite3_stmt* insert = PrepareInsert(part.db, table, columns, rows);
        bool ok = insert != nullptr;
        for (size_t at = from; ok && at < to; at += rows) ok = InsertRows(insert, part.rows, at, rows, columns);
        if (!ok) error = SqliteError(part.db);
        sqlite3_finalize(insert);
        if (!ok) return;
    }
    ExecOn(part.db, "COMMIT", error);
}

struct Database : ExportSink {
    std::string file, part;
    sqlite3* db = nullptr;
    std::string table_;  // the table being written
    std::string create_;  // its CREATE TABLE statement
    size_t columns = 0, rowsPerInsert = 1;
    // The parts of the table on their way, oldest first, the one being
    // filled, and row buffers to use again.
    std::vector<std::unique_ptr<Part>> writing;
    std::unique_ptr<Part> filling;
    std::vector<std::vector<std::vector<Cell>>> spareRows;
    size_t parts = 0;         // made so far, for their names
    size_t partsOfTable = 0;  // of the table being written
    // Whose turn it is to copy its part (the number of parts copied), and
    // whether a copy failed, when the later ones are not made.
    std::mutex turn;
    std::condition_variable turnChanged;
    size_t copied = 0;
    bool copyFailed = false;
    // The columns of every table written, for the keys and views.
    std::map<std::string, std::vector<std::string>> tables;

    explicit Database(std::string f) : file(std::move(f)), part(file + ".part") {}
    ~Database() override { Abandon(); }

    bool Failed(const std::string& what) {
        error = "Could not write " + part + " (" + what + "): " + SqliteError(db) + ".";
        return false;
    }

    bool Exec(const std::string& sql) {
        std::string message;
        if (ExecOn(db, sql, message)) return true;
        error = "Could not write " + part + ": " + message + ".";
        return false;
    }

    bool Start() override {
        if (!CreatePrivateFile(part)) {
            error = "Could not write " + part + ": " + std::strerror(errno) + ".";
            part.clear();
            return false;
        }
        // No count of the memory in use: it costs a lock on every allocation.
        sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
        if (sqlite3_open_v2(part.c_str(), &db,
                            SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX,
                            nullptr) != SQLITE_OK)
            return Failed("open");
        // A new file that is renamed into place only when complete needs no
        // journal at all nor a flush after every page: any failed statement
        // ends the export, and the file is removed.  The largest pages make
        // the fewest of them to write and, for the indexes, to read back.
        // Each copy of a part is a transaction of its own, since a part's
        // database is attached between transactions.
        return Exec(std::string(kPragmas) +
                    "PRAGMA locking_mode = EXCLUSIVE; PRAGMA temp_store = MEMORY; PRAGMA cache_size = -65536");
    }

    bool Has(const std::string& table, const std::string& column) const {
        auto t = tables.find(table);
        if (t == tables.end()) return false;
        for (const std::string& c : t->second)
            if (c == column) return true;
        return false;
    }

    bool BeginTable(const Table& table) override {
        std::string create = "CREATE TABLE " + Quoted(table.form) + " (";
        std::vector<std::string>& names = tables[table.form];
        for (size_t c = 0; c < table.columns.size(); ++c) {
            const Column& col = table.columns[c];
            names.push_back(col.name);
            if (c > 0) create += ", ";
            create += Quoted(col.name) + " " + TypeName(col.kind);
            if (col.field == kRecordNumber) create += " PRIMARY KEY";
            if (col.field == kDeletedMark) create += " NOT NULL";
        }
        table_ = table.form;
        create_ = create + ")";
        columns = table.columns.size();
        rowsPerInsert = std::max<size_t>(1, std::min(kRowsPerInsert, kMostValues / std::max<size_t>(1, columns)));
        return Exec(create_);
    }

    bool Row(std::vector<Cell>& cells) override {
        if (!filling) {
            filling = std::make_unique<Part>();
            filling->number = partsOfTable++;
            filling->name = "/export-" + std::to_string(reinterpret_cast<uintptr_t>(this)) + "-" +
                            std::to_string(++parts);
            if (!spareRows.empty()) {
                filling->rows.swap(spareRows.back());
                spareRows.pop_back();
            }
        }
        Part& p = *filling;
        if (p.rows.size() <= p.used) p.rows.resize(p.used + 1);
        for (const Cell& c : cells) p.bytes += c.text.size();
        p.rows[p.used++].swap(cells);
        return (p.used < kPartRows && p.bytes < kPartBytes) || SendPart();
    }

    // The thread of a part: its database, then, in its turn, the copy.
    // While the table's rows are written, the file is used by these threads
    // alone, one at a time.
    void WriteAndCopy(Part& p) {
        BuildPart(p, create_, table_, columns, rowsPerInsert);
        std::unique_lock<std::mutex> hold(turn);
        turnChanged.wait(hold, [&] { return copied == p.number; });
        if (p.error.empty() && !copyFailed) {
            std::string message;
            const std::string from = "file:" + p.name + "?vfs=memdb";
            sqlite3_stmt* attach = nullptr;
            bool ok = sqlite3_prepare_v2(db, "ATTACH ? AS part", -1, &attach, nullptr) == SQLITE_OK &&
                      sqlite3_bind_text(attach, 1, from.c_str(), -1, SQLITE_TRANSIENT) == SQLITE_OK &&
                      sqlite3_step(attach) == SQLITE_DONE;
            if (!ok) message = SqliteError(db);
            sqlite3_finalize(attach);
            // Same columns and no index yet: the records are copied as
            // they are stored.
            ok = ok && ExecOn(db, "INSERT INTO main." + Quoted(table_) + " SELECT * FROM part." + Quoted(table_),
                              message);
            std::string detached;
            if (!ExecOn(db, "DETACH part", detached) && ok) {
                ok = false;
                message = detached;
            }
            if (!ok) p.error = message;
        }
        copyFailed = copyFailed || !p.error.empty();
        ++copied;
        turnChanged.notify_all();
    }

    // Starts the thread of the part being filled, after the oldest one
    // has finished when there are as many as may be at once.
    bool SendPart() {
        if (writing.size() >= PartsAtOnce() && !FinishOldest()) return false;
        Part& p = *filling;
        p.writer = std::thread(&Database::WriteAndCopy, this, std::ref(p));
        writing.push_back(std::move(filling));
        return true;
    }

    // Waits for the oldest part's thread; its rows are used again.
    bool FinishOldest() {
        std::unique_ptr<Part> p = std::move(writing.front());
        writing.erase(writing.begin());
        p->writer.join();
        p->rows.resize(p->used);
        spareRows.push_back(std::move(p->rows));
        if (p->error.empty()) return true;
        error = "Could not write " + part + " (insert into " + table_ + "): " + p->error + ".";
        return false;
    }

    bool EndTable() override {
        bool ok = !filling || SendPart();
        while (!writing.empty()) ok = FinishOldest() && ok;
        partsOfTable = copied = 0;
        copyFailed = false;
        return ok;
    }

    // Records not marked deleted that share a code with an earlier one.
    bool Duplicates(const KeySpec& key, std::vector<Damage>& damages, bool& found) {
        found = false;
        const std::string t = Quoted(key.table), c = Quoted(key.column);
        const std::string sql = "SELECT a.RECORD_NO, a." + c + ", min(b.RECORD_NO) FROM " + t + " a JOIN " + t +
                                " b ON b." + c + " = a." + c + " AND b.RECORD_NO < a.RECORD_NO AND b.IS_DELETED = 'N'" +
                                " WHERE a.IS_DELETED = 'N' AND a." + c + " <> '' GROUP BY a.RECORD_NO ORDER BY a.RECORD_NO";
        sqlite3_stmt* q = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &q, nullptr) != SQLITE_OK) return Failed("keys");
        int rc;
        while ((rc = sqlite3_step(q)) == SQLITE_ROW) {
            found = true;
            const char* code = reinterpret_cast<const char*>(sqlite3_column_text(q, 1));
            damages.push_back({std::string(key.table) + ".DB", sqlite3_column_int64(q, 0),
                               std::string(key.column) + " " + (code != nullptr ? code : "") +
                                   " is also that of record " + std::to_string(sqlite3_column_int64(q, 2)) +
                                   "; the database has no unique key on " + key.column});
        }
        sqlite3_finalize(q);
        return rc == SQLITE_DONE || Failed("keys");
    }

    bool Keys(std::vector<Damage>& damages) {
        for (const KeySpec& key : kKeys) {
            if (!Has(key.table, key.column)) {
                notes.push_back(std::string("no index on ") + key.table + "." + key.column +
                                ": the form has no such field");
                continue;
            }
            const std::string t = Quoted(key.table), c = Quoted(key.column);
            const std::string index = std::string(key.table) + "_" + key.column;
            if (!Exec("CREATE INDEX " + Quoted(index) + " ON " + t + " (" + c + ")")) return false;
            if (!key.unique || !Has(key.table, kDeletedName)) continue;
            bool duplicates = false;
            if (!Duplicates(key, damages, duplicates)) return false;
            if (!duplicates &&
                !Exec("CREATE UNIQUE INDEX " + Quoted(index + "_KEY") + " ON " + t + " (" + c + ") WHERE " +
                      "IS_DELETED = 'N' AND " + c + " <> ''"))
                return false;
        }
        return true;
    }

    bool Views() {
        for (const ViewSpec& view : kViews) {
            std::string missing;
            const std::string needs = view.needs;
            for (size_t from = 0; from < needs.size();) {
                size_t end = needs.find(' ', from);
                if (end == std::string::npos) end = needs.size();
                const std::string item = needs.substr(from, end - from);
                const size_t dot = item.find('.');
                if (!Has(item.substr(0, dot), item.substr(dot + 1))) missing += (missing.empty() ? "" : ", ") + item;
                from = end + 1;
            }
            if (!missing.empty()) {
                notes.push_back(std::string("no view ") + view.name + ": the forms have no " + missing);
                continue;
            }
            if (!Exec(std::string("CREATE VIEW ") + view.name + " AS\n" + view.select)) return false;
        }
        return true;
    }

    bool Finish(std::vector<Damage>& damages) override {
        if (!Exec("BEGIN") || !Keys(damages) || !Views() || !Exec("COMMIT")) return false;
        if (sqlite3_close(db) != SQLITE_OK) return Failed("close");
        db = nullptr;
        // On the disk before it takes the name.
        const int fd = CountedOpen(part.c_str(), O_RDONLY | O_CLOEXEC);
        const bool flushed = fd >= 0 && CountedFsync(fd) == 0;
        const int e = errno;
        if (fd >= 0) ::close(fd);
        if (!flushed) {
            error = "Could not write " + part + ": " + std::strerror(e) + ".";
            return false;
        }
        FileRename(part, file);
        if (DosError() != 0) {
            const int code = DosErrorCode();
            error = "Could not put " + file + " in place: " +
                    (code > 0 && code < 1000 ? std::strerror(code) : "error " + std::to_string(code)) + ".";
            SetDosError(0);
            return false;
        }
        part.clear();
        return true;
    }

    void Abandon() override {
        {
            // The threads still waiting for their turn copy nothing.
            std::lock_guard<std::mutex> hold(turn);
            copyFailed = true;
        }
        writing.clear();  // each waits for its thread
        filling.reset();
        if (db != nullptr) sqlite3_close(db);
        db = nullptr;
        if (!part.empty()) FileDelete(part);
        part.clear();
        SetDosError(0);
    }
};

}  // namespace

std::unique_ptr<ExportSink> SqliteSink(const std::string& file) { return std::make_unique<Database>(file); }
