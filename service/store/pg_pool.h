// Thin libpq helpers: a pool of connections to one PostgreSQL database (each used by one
// thread at a time, opened again when it broke) and parameterised statements. Any thread.
#pragma once

#include <libpq-fe.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zem::service {

// One statement's result; owns the PGresult.
class PgResult {
  public:
    explicit PgResult(PGresult* result) : result_(result) {}
    ~PgResult() { PQclear(result_); }
    PgResult(PgResult&& other) noexcept : result_(other.result_) { other.result_ = nullptr; }
    PgResult(const PgResult&) = delete;
    PgResult& operator=(const PgResult&) = delete;

    bool Ok() const;
    // The SQLSTATE of a failure ("23505" a duplicate key), empty when none.
    std::string State() const;
    int Rows() const { return result_ ? PQntuples(result_) : 0; }
    long long Affected() const;
    bool IsNull(int row, int column) const { return PQgetisnull(result_, row, column) == 1; }
    std::string Text(int row, int column) const;
    long long Int(int row, int column) const;

  private:
    PGresult* result_;
};

// A parameter: text, raw bytes (bytea) or NULL.
struct PgParam {
    std::optional<std::string> value;
    bool binary = false;
    static PgParam Text(std::string_view text) { return {std::string(text), false}; }
    static PgParam Bytes(std::string_view bytes) { return {std::string(bytes), true}; }
    static PgParam Null() { return {std::nullopt, false}; }
};

PgResult PgExec(PGconn* connection, const char* sql, const std::vector<PgParam>& params = {});

class PgPool {
  public:
    // Connects once and runs `schema`; nullptr with `error` set (the URL's password never in
    // it) when the database cannot be used.
    static std::unique_ptr<PgPool> Open(const std::string& url, std::string_view schema,
                                        std::size_t size, std::string& error);
    ~PgPool();

    class Lease {
      public:
        Lease(PgPool& pool, PGconn* connection) : pool_(pool), connection_(connection) {}
        ~Lease() { pool_.Release(connection_); }
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        PGconn* Get() const { return connection_; }

      private:
        PgPool& pool_;
        PGconn* connection_;
    };
    // A working connection; nullptr when the database cannot be reached.
    std::unique_ptr<Lease> Acquire();

  private:
    explicit PgPool(std::string url) : url_(std::move(url)) {}
    void Release(PGconn* connection);

    std::string url_;
    std::mutex mutex_;
    std::condition_variable freed_;
    std::vector<PGconn*> idle_;
    std::size_t open_ = 0;
    std::size_t size_ = 1;
};

}  // namespace zem::service
