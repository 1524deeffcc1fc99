#include "registry/database.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>

#include "registry/schema.h"

namespace registry {
namespace {

// Long enough for any honest writer to finish; a call that still finds the file locked reports
// an I/O failure rather than waiting for ever.
constexpr int kBusyTimeoutMs = 10000;

struct PathSetting {
    std::mutex mutex;
    std::string path;  // "" = default
    std::uint64_t generation = 1;
};

PathSetting& Setting() {
    static PathSetting setting;  // never destroyed before a thread's last call
    return setting;
}

std::string HomeDirectory() {
    if (const char* home = std::getenv("HOME"); home && *home)
        return home;
    struct passwd entry {};
    struct passwd* found = nullptr;
    char buffer[4096];
    if (getpwuid_r(getuid(), &entry, buffer, sizeof buffer, &found) == 0 && found) {
        return found->pw_dir;
    }
    return "/tmp";
}

std::string DefaultPath() {
    std::string dir;
    if (const char* simhostDir = std::getenv("SIMHOST_DIR"); simhostDir && *simhostDir) {
        dir = simhostDir;
    } else {
        dir = HomeDirectory() + "/.local/state/simhost/default";
    }
    return dir + "/registry.db";
}

// Creates the missing directories above the file, private to the user like the file itself.
void MakeParentDirectories(const std::string& path) {
    for (size_t slash = path.find('/', 1); slash != std::string::npos;
         slash = path.find('/', slash + 1)) {
        const std::string dir = path.substr(0, slash);
        if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
            return;
    }
}

struct ThreadConnection {
    std::unique_ptr<Connection> connection;
    std::uint64_t generation = 0;
};
thread_local ThreadConnection threadConnection;

void Throw(sqlite3* db, int rc) {
    throw DatabaseError(rc, db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
}

}  // namespace

void SetDatabasePath(const std::string& path) {
    PathSetting& setting = Setting();
    std::lock_guard lock(setting.mutex);
    setting.path = path;
    ++setting.generation;
}

std::string DatabasePath() {
    PathSetting& setting = Setting();
    std::lock_guard lock(setting.mutex);
    return setting.path.empty() ? DefaultPath() : setting.path;
}

Connection& Connection::ForThisThread() {
    PathSetting& setting = Setting();
    std::string path;
    std::uint64_t generation;
    {
        std::lock_guard lock(setting.mutex);
        generation = setting.generation;
        if (threadConnection.connection && threadConnection.generation == generation) {
            return *threadConnection.connection;
        }
        path = setting.path.empty() ? DefaultPath() : setting.path;
    }
    threadConnection.connection.reset();
    threadConnection.connection.reset(new Connection(path));
    threadConnection.generation = generation;
    return *threadConnection.connection;
}

void Connection::DropForThisThread() {
    threadConnection.connection.reset();
}

Connection::Connection(const std::string& path) {
    MakeParentDirectories(path);
    // SQLite would create the file world-readable; create it ourselves, private, first. Its
    // -wal and -shm companions take the same mode from it.
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        throw DatabaseError(SQLITE_CANTOPEN, "cannot create " + path);
    close(fd);

    const int rc =
        sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        const std::string message = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
        sqlite3_close_v2(db_);
        db_ = nullptr;
        throw DatabaseError(rc, message);
    }
    try {
        sqlite3_busy_timeout(db_, kBusyTimeoutMs);
        sqlite3_extended_result_codes(db_, 0);
        // Switching to WAL needs a moment alone with the file; another process opening at the
        // same time may hold it, and this pragma does not wait on the busy handler.
        for (int attempt = 0;; ++attempt) {
            try {
                Execute("PRAGMA journal_mode=WAL");
                break;
            } catch (const DatabaseError& error) {
                if (error.SqliteCode() != SQLITE_BUSY || attempt >= 1000)
                    throw;
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        }
        // In WAL mode NORMAL loses nothing when a process dies; only a power cut may take the
        // last commits back, never leaving the file inconsistent.
        Execute("PRAGMA synchronous=NORMAL");
        EnsureSchema();
    } catch (...) {
        for (auto& [sql, statement] : statements_)
            sqlite3_finalize(statement);
        statements_.clear();
        sqlite3_close_v2(db_);
        db_ = nullptr;
        throw;
    }
}

Connection::~Connection() {
    for (auto& [sql, statement] : statements_)
        sqlite3_finalize(statement);
    sqlite3_close_v2(db_);
}

void Connection::EnsureSchema() {
    {
        Query version(*this, "PRAGMA user_version");
        if (version.Step() && version.Int(0) >= kSchemaVersion)
            return;
    }
    Transaction transaction(*this, Transaction::Kind::Write);
    {
        Query version(*this, "PRAGMA user_version");
        if (version.Step() && version.Int(0) >= kSchemaVersion)
            return;
    }
    CreateSchema(*this);
    transaction.Commit();
}

sqlite3_stmt* Connection::Prepare(const char* sql) {
    if (auto found = statements_.find(sql); found != statements_.end())
        return found->second;
    sqlite3_stmt* statement = nullptr;
    const int rc = sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr);
    if (rc != SQLITE_OK)
        Throw(db_, rc);
    statements_.emplace(sql, statement);
    return statement;
}

void Connection::Execute(const char* sql) {
    Query query(*this, sql);
    while (query.Step()) {
    }
}

Query::Query(Connection& connection, const char* sql) : statement_(connection.Prepare(sql)) {}

Query::~Query() {
    sqlite3_reset(statement_);
    sqlite3_clear_bindings(statement_);
}

void Query::Check(int rc) const {
    if (rc != SQLITE_OK)
        Throw(sqlite3_db_handle(statement_), rc);
}

Query& Query::Bind(int index, std::int64_t value) {
    Check(sqlite3_bind_int64(statement_, index, value));
    return *this;
}

Query& Query::Bind(int index, std::string_view text) {
    Check(sqlite3_bind_text(statement_, index, text.data(), static_cast<int>(text.size()),
                            SQLITE_TRANSIENT));
    return *this;
}

Query& Query::BindBlob(int index, const void* data, size_t size) {
    // A zero-length blob still binds as a blob, never as NULL.
    Check(data && size
              ? sqlite3_bind_blob(statement_, index, data, static_cast<int>(size), SQLITE_TRANSIENT)
              : sqlite3_bind_zeroblob(statement_, index, 0));
    return *this;
}

bool Query::Step() {
    const int rc = sqlite3_step(statement_);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    Throw(sqlite3_db_handle(statement_), rc);
    return false;
}

std::int64_t Query::Int(int column) const {
    return sqlite3_column_int64(statement_, column);
}

std::string_view Query::Text(int column) const {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
    const int size = sqlite3_column_bytes(statement_, column);
    return text ? std::string_view(text, static_cast<size_t>(size)) : std::string_view();
}

const BYTE* Query::Blob(int column) const {
    return static_cast<const BYTE*>(sqlite3_column_blob(statement_, column));
}

size_t Query::Bytes(int column) const {
    return static_cast<size_t>(sqlite3_column_bytes(statement_, column));
}

Transaction::Transaction(Connection& connection, Kind kind) : connection_(connection) {
    connection_.Execute(kind == Kind::Write ? "BEGIN IMMEDIATE" : "BEGIN DEFERRED");
}

Transaction::~Transaction() {
    if (!open_)
        return;
    try {
        connection_.Execute("ROLLBACK");
    } catch (const DatabaseError&) {
        // SQLite may already have rolled back after the error that brought us here.
    }
}

void Transaction::Commit() {
    connection_.Execute("COMMIT");
    open_ = false;
}

}  // namespace registry
