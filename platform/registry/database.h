// The registry file: one SQLite connection per thread, cached statements, and the short
// transactions every call runs in.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>

#include "win32/types.h"

namespace registry {

// A failure of SQLite itself; caught at the edge of every registry call and turned into a Win32
// error code there.
class DatabaseError : public std::runtime_error {
  public:
    DatabaseError(int sqliteCode, const std::string& what)
        : std::runtime_error(what), sqliteCode_(sqliteCode) {}
    int SqliteCode() const { return sqliteCode_; }

  private:
    int sqliteCode_;
};

void SetDatabasePath(const std::string& path);  // "" chooses the default
std::string DatabasePath();                     // the path in force, default resolved

class Connection {
  public:
    // This thread's connection to the file in force, opened on first use and again after the
    // path changed.
    static Connection& ForThisThread();
    // Drops this thread's connection, so that the next call opens afresh (after an error that
    // may have left it unusable).
    static void DropForThisThread();

    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    sqlite3_stmt* Prepare(const char* sql);  // cached by the address of the literal
    void Execute(const char* sql);

  private:
    explicit Connection(const std::string& path);
    void EnsureSchema();

    sqlite3* db_ = nullptr;
    std::unordered_map<const char*, sqlite3_stmt*> statements_;
};

// One cached statement for one use: binds, steps, reads columns, and leaves the statement reset
// for the next user.
class Query {
  public:
    Query(Connection& connection, const char* sql);
    ~Query();
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;

    Query& Bind(int index, std::int64_t value);
    Query& Bind(int index, std::string_view text);
    Query& BindBlob(int index, const void* data, size_t size);

    bool Step();  // true while there is a row
    std::int64_t Int(int column) const;
    std::string_view Text(int column) const;
    const BYTE* Blob(int column) const;
    size_t Bytes(int column) const;

  private:
    void Check(int rc) const;
    sqlite3_stmt* statement_;
};

// One short transaction; rolled back unless committed. Writers take the write lock at BEGIN, so
// two writers queue on the busy time-out instead of failing on a lock upgrade.
class Transaction {
  public:
    enum class Kind { Read, Write };
    Transaction(Connection& connection, Kind kind);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void Commit();

  private:
    Connection& connection_;
    bool open_ = true;
};

}  // namespace registry
