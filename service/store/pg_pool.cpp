#include "service/store/pg_pool.h"

#include <cstdlib>

namespace zem::service {

bool PgResult::Ok() const {
    if (!result_) return false;
    ExecStatusType status = PQresultStatus(result_);
    return status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
}

std::string PgResult::State() const {
    const char* state = result_ ? PQresultErrorField(result_, PG_DIAG_SQLSTATE) : nullptr;
    return state ? state : "";
}

long long PgResult::Affected() const {
    const char* count = result_ ? PQcmdTuples(result_) : nullptr;
    return count && *count ? std::atoll(count) : 0;
}

std::string PgResult::Text(int row, int column) const {
    return std::string(PQgetvalue(result_, row, column),
                       static_cast<std::size_t>(PQgetlength(result_, row, column)));
}

long long PgResult::Int(int row, int column) const {
    return std::atoll(PQgetvalue(result_, row, column));
}

PgResult PgExec(PGconn* connection, const char* sql, const std::vector<PgParam>& params) {
    std::vector<const char*> values;
    std::vector<int> lengths;
    std::vector<int> formats;
    for (const PgParam& param : params) {
        values.push_back(param.value ? param.value->data() : nullptr);
        lengths.push_back(param.value ? static_cast<int>(param.value->size()) : 0);
        formats.push_back(param.binary ? 1 : 0);
    }
    // Results in binary would need per-type decoding; text is enough (bytea comes back as hex
    // text and is decoded by the caller with PQunescapeBytea).
    return PgResult(PQexecParams(connection, sql, static_cast<int>(params.size()), nullptr,
                                 values.data(), lengths.data(), formats.data(), 0));
}

std::unique_ptr<PgPool> PgPool::Open(const std::string& url, std::string_view schema,
                                     std::size_t size, std::string& error) {
    std::unique_ptr<PgPool> pool(new PgPool(url));
    pool->size_ = std::max<std::size_t>(size, 1);
    auto lease = pool->Acquire();
    if (!lease) {
        error = "cannot connect to the PostgreSQL store";
        return nullptr;
    }
    PgResult created(PQexec(lease->Get(), std::string(schema).c_str()));
    if (!created.Ok()) {
        error = std::string("PostgreSQL store: ") + PQerrorMessage(lease->Get());
        return nullptr;
    }
    return pool;
}

PgPool::~PgPool() {
    for (PGconn* connection : idle_) PQfinish(connection);
}

std::unique_ptr<PgPool::Lease> PgPool::Acquire() {
    std::unique_lock<std::mutex> lock(mutex_);
    freed_.wait(lock, [this] { return !idle_.empty() || open_ < size_; });
    PGconn* connection = nullptr;
    if (!idle_.empty()) {
        connection = idle_.back();
        idle_.pop_back();
    } else {
        ++open_;
        lock.unlock();
        connection = PQconnectdb(url_.c_str());
        lock.lock();
    }
    lock.unlock();
    // A connection the database ended (a restart) is opened again once.
    if (PQstatus(connection) != CONNECTION_OK) PQreset(connection);
    if (PQstatus(connection) != CONNECTION_OK) {
        Release(connection);
        return nullptr;
    }
    return std::make_unique<Lease>(*this, connection);
}

void PgPool::Release(PGconn* connection) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        idle_.push_back(connection);
    }
    freed_.notify_one();
}

}  // namespace zem::service
