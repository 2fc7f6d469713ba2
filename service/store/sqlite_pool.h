// Thin SQLite helpers: a pool of connections to one database file (each used by one thread
// at a time), prepared statements and a transaction guard. Any thread.
#pragma once

#include <sqlite3.h>

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zem::service {

class Statement {
  public:
    Statement(sqlite3* db, std::string_view sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool Valid() const { return statement_ != nullptr; }
    Statement& Bind(int index, std::string_view text);
    Statement& BindBlob(int index, std::string_view bytes);
    Statement& Bind(int index, std::int64_t value);
    // SQLITE_ROW, SQLITE_DONE or an error code.
    int Step();
    bool Run() { return Step() == SQLITE_DONE && bound_; }
    std::string Text(int column) const;
    std::string Blob(int column) const;
    std::int64_t Int(int column) const;

  private:
    sqlite3_stmt* statement_ = nullptr;
    bool bound_ = true;
};

// BEGIN IMMEDIATE on construction; rolls back unless Commit succeeded.
class Transaction {
  public:
    explicit Transaction(sqlite3* db);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    bool Begun() const { return begun_; }
    bool Commit();

  private:
    sqlite3* db_;
    bool begun_ = false;
    bool done_ = false;
};

class SqlitePool {
  public:
    // Opens (or creates) the file and runs `schema` once; nullptr with `error` set on failure.
    static std::unique_ptr<SqlitePool> Open(const std::filesystem::path& file,
                                            std::string_view schema, std::string& error);
    ~SqlitePool();

    class Lease {
      public:
        Lease(SqlitePool& pool, sqlite3* db) : pool_(pool), db_(db) {}
        ~Lease() { pool_.Release(db_); }
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        sqlite3* Get() const { return db_; }

      private:
        SqlitePool& pool_;
        sqlite3* db_;
    };
    // nullopt when no connection can be opened.
    std::optional<Lease> Acquire();

  private:
    explicit SqlitePool(std::filesystem::path file) : file_(std::move(file)) {}
    sqlite3* Connect(std::string& error) const;
    static bool UseWriteAheadLog(sqlite3* db);
    void Release(sqlite3* db);

    std::filesystem::path file_;
    std::mutex mutex_;
    std::vector<sqlite3*> idle_;
};

}  // namespace zem::service
