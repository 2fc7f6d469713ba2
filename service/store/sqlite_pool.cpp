#include "service/store/sqlite_pool.h"

#include <chrono>
#include <thread>

namespace zem::service {

Statement::Statement(sqlite3* db, std::string_view sql) {
    if (sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &statement_, nullptr) !=
        SQLITE_OK) {
        sqlite3_finalize(statement_);
        statement_ = nullptr;
    }
}

Statement::~Statement() {
    sqlite3_finalize(statement_);
}

Statement& Statement::Bind(int index, std::string_view text) {
    bound_ = bound_ && statement_ &&
             sqlite3_bind_text(statement_, index, text.data(), static_cast<int>(text.size()),
                               SQLITE_TRANSIENT) == SQLITE_OK;
    return *this;
}

Statement& Statement::BindBlob(int index, std::string_view bytes) {
    bound_ = bound_ && statement_ &&
             sqlite3_bind_blob(statement_, index, bytes.data(), static_cast<int>(bytes.size()),
                               SQLITE_TRANSIENT) == SQLITE_OK;
    return *this;
}

Statement& Statement::Bind(int index, std::int64_t value) {
    bound_ = bound_ && statement_ && sqlite3_bind_int64(statement_, index, value) == SQLITE_OK;
    return *this;
}

int Statement::Step() {
    if (!statement_ || !bound_) return SQLITE_MISUSE;
    return sqlite3_step(statement_);
}

std::string Statement::Text(int column) const {
    const unsigned char* text = sqlite3_column_text(statement_, column);
    if (!text) return {};
    return std::string(reinterpret_cast<const char*>(text),
                       static_cast<std::size_t>(sqlite3_column_bytes(statement_, column)));
}

std::string Statement::Blob(int column) const {
    const void* bytes = sqlite3_column_blob(statement_, column);
    if (!bytes) return {};
    return std::string(static_cast<const char*>(bytes),
                       static_cast<std::size_t>(sqlite3_column_bytes(statement_, column)));
}

std::int64_t Statement::Int(int column) const {
    return sqlite3_column_int64(statement_, column);
}

Transaction::Transaction(sqlite3* db) : db_(db) {
    begun_ = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
}

Transaction::~Transaction() {
    if (begun_ && !done_) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
}

bool Transaction::Commit() {
    if (!begun_ || done_) return false;
    done_ = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    return done_;
}

std::unique_ptr<SqlitePool> SqlitePool::Open(const std::filesystem::path& file,
                                             std::string_view schema, std::string& error) {
    std::unique_ptr<SqlitePool> pool(new SqlitePool(file));
    sqlite3* db = pool->Connect(error);
    if (!db) return nullptr;
    // Taking the write lock first makes a second process that creates the file at the same
    // moment wait for it, instead of failing at once on a read lock it cannot upgrade.
    std::string script = "BEGIN IMMEDIATE;" + std::string(schema) + "COMMIT;";
    char* message = nullptr;
    if (!UseWriteAheadLog(db) ||
        sqlite3_exec(db, script.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
        error = message ? message : sqlite3_errmsg(db);
        sqlite3_free(message);
        sqlite3_close(db);
        return nullptr;
    }
    pool->Release(db);
    return pool;
}

bool SqlitePool::UseWriteAheadLog(sqlite3* db) {
    // Switching needs the file to itself; another process may hold it for a moment while it
    // creates the same database.
    for (int attempt = 0; attempt < 100; ++attempt) {
        Statement mode(db, "PRAGMA journal_mode=WAL");
        int rc = mode.Step();
        if (rc == SQLITE_ROW) return mode.Text(0) == "wal";
        if (rc != SQLITE_BUSY && rc != SQLITE_LOCKED) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

SqlitePool::~SqlitePool() {
    for (sqlite3* db : idle_) sqlite3_close(db);
}

sqlite3* SqlitePool::Connect(std::string& error) const {
    sqlite3* db = nullptr;
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(file_.c_str(), &db, flags, nullptr) != SQLITE_OK) {
        error = db ? sqlite3_errmsg(db) : "out of memory";
        sqlite3_close(db);
        return nullptr;
    }
    // Other processes (the admin commands) write the same file: wait for their locks.
    sqlite3_busy_timeout(db, 10'000);
    sqlite3_exec(db, "PRAGMA synchronous=FULL; PRAGMA foreign_keys=ON", nullptr, nullptr, nullptr);
    return db;
}

std::optional<SqlitePool::Lease> SqlitePool::Acquire() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!idle_.empty()) {
            sqlite3* db = idle_.back();
            idle_.pop_back();
            return std::optional<Lease>(std::in_place, *this, db);
        }
    }
    std::string error;
    sqlite3* db = Connect(error);
    if (!db) return std::nullopt;
    return std::optional<Lease>(std::in_place, *this, db);
}

void SqlitePool::Release(sqlite3* db) {
    std::lock_guard<std::mutex> lock(mutex_);
    idle_.push_back(db);
}

}  // namespace zem::service
