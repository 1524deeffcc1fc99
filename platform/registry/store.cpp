/*
 * Turns registry operations into SQL on three tables: keys form a tree through their parent ids,
 * values hang off a key id, and settings stand apart. Lookups go by the folded name, while the
 * name as first written is what callers get back. A key that is not there travels as kNoKey, which
 * the lookups and listings answer with "nothing found" instead of an error. No function here opens
 * or commits a transaction, so several calls can form one atomic step in the caller's.
 */
#include "registry/store.h"

#include "registry/text.h"

namespace registry {

// Can run again over a file that already has its tables: existing tables, root rows and keys are
// left as they are.
void CreateSchema(Connection& connection) {
    connection.Execute(
        "CREATE TABLE IF NOT EXISTS keys("
        " id INTEGER PRIMARY KEY AUTOINCREMENT,"
        " parent INTEGER NOT NULL, name TEXT NOT NULL, fold TEXT NOT NULL,"
        " UNIQUE(parent, fold))");
    // UNIQUE(key, fold) is also what WriteValue's ON CONFLICT clause names; without it SQLite
    // would reject that statement.
    connection.Execute(
        "CREATE TABLE IF NOT EXISTS vals("
        " id INTEGER PRIMARY KEY AUTOINCREMENT,"
        " key INTEGER NOT NULL, name TEXT NOT NULL, fold TEXT NOT NULL,"
        " type INTEGER NOT NULL, wide INTEGER NOT NULL, data BLOB NOT NULL,"
        " UNIQUE(key, fold))");
    // Lets ValueAt walk one key's values in id order without sorting them on each call.
    connection.Execute("CREATE INDEX IF NOT EXISTS vals_order ON vals(key, id)");
    connection.Execute(
        "CREATE TABLE IF NOT EXISTS settings(name TEXT PRIMARY KEY, value TEXT NOT NULL)");
    // AUTOINCREMENT keeps ids of deleted keys from coming back, so a handle to a deleted key
    // can never reach a newer key that took its id.
    connection.Execute(
        "INSERT OR IGNORE INTO keys(id, parent, name, fold) VALUES"
        " (1, 0, 'HKEY_LOCAL_MACHINE', 'HKEY_LOCAL_MACHINE'), (2, 0, 'HKEY_USERS', 'HKEY_USERS')");
    // The root rows must be in place first, since Software is filed under row 1. ClassesRoot only
    // looks these two keys up and never creates them.
    const std::int64_t software = CreateSubkey(connection, kMachineRootId, "Software");
    CreateSubkey(connection, software, "Classes");
    connection.Execute("PRAGMA user_version=1");
    static_assert(kSchemaVersion == 1);
}

// A setting without a row keeps the default from MachineSettings, and rows with other names are
// ignored.
MachineSettings ReadSettings(Connection& connection) {
    MachineSettings settings;
    Query query(connection, "SELECT name, value FROM settings");
    while (query.Step()) {
        const std::string_view name = query.Text(0);
        if (name == "user")
            settings.user = std::string(query.Text(1));
        if (name == "administrator")
            settings.administrator = query.Text(1) != "0";
    }
    return settings;
}

void WriteSetting(Connection& connection, std::string_view name, std::string_view value) {
    Query query(connection,
                "INSERT INTO settings(name, value) VALUES(?1, ?2)"
                " ON CONFLICT(name) DO UPDATE SET value = excluded.value");
    query.Bind(1, name).Bind(2, value).Step();
}

bool KeyExists(Connection& connection, std::int64_t key) {
    Query query(connection, "SELECT 1 FROM keys WHERE id = ?1");
    return query.Bind(1, key).Step();
}

// Passing kNoKey through lets lookups be chained without a check after each step.
std::int64_t FindSubkey(Connection& connection, std::int64_t parent, std::string_view name) {
    if (parent == kNoKey)
        return kNoKey;
    Query query(connection, "SELECT id FROM keys WHERE parent = ?1 AND fold = ?2");
    query.Bind(1, parent).Bind(2, FoldName(name));
    return query.Step() ? query.Int(0) : kNoKey;
}

// Returns the existing key when the folded name is taken, keeping its first spelling. Looking and
// inserting are two statements, so they need one write transaction: a second writer in between
// would make the insert break UNIQUE(parent, fold).
std::int64_t CreateSubkey(Connection& connection, std::int64_t parent, std::string_view name) {
    if (const std::int64_t found = FindSubkey(connection, parent, name); found != kNoKey) {
        return found;
    }
    Query query(connection, "INSERT INTO keys(parent, name, fold) VALUES(?1, ?2, ?3) RETURNING id");
    query.Bind(1, parent).Bind(2, name).Bind(3, FoldName(name));
    query.Step();
    return query.Int(0);
}

bool HasSubkeys(Connection& connection, std::int64_t key) {
    Query query(connection, "SELECT 1 FROM keys WHERE parent = ?1 LIMIT 1");
    return query.Bind(1, key).Step();
}

// The tables declare no foreign keys, so the values have to be deleted here explicitly. Rows of
// subkeys stay, which is why a caller needs HasSubkeys to be false first.
void DeleteKeyRow(Connection& connection, std::int64_t key) {
    {
        Query values(connection, "DELETE FROM vals WHERE key = ?1");
        values.Bind(1, key).Step();
    }
    Query keys(connection, "DELETE FROM keys WHERE id = ?1");
    keys.Bind(1, key).Step();
}

// Subkeys come in the order of their folded names, as Win32 keeps them sorted.
bool SubkeyAt(Connection& connection, std::int64_t key, DWORD index, std::string* name) {
    if (key == kNoKey)
        return false;
    // An index past the last subkey yields no row and so ends a walk. Positions are counted anew
    // on each call: with A, B and C, deleting A after reading index 0 makes index 1 return C, and
    // B is skipped.
    Query query(connection,
                "SELECT name FROM keys WHERE parent = ?1 ORDER BY fold LIMIT 1 OFFSET ?2");
    if (!query.Bind(1, key).Bind(2, static_cast<std::int64_t>(index)).Step())
        return false;
    *name = std::string(query.Text(0));
    return true;
}

// The query asks for no order, so callers must not rely on one; SubkeyAt is the sorted view.
std::vector<std::string> SubkeyNames(Connection& connection, std::int64_t key) {
    std::vector<std::string> names;
    if (key == kNoKey)
        return names;
    Query query(connection, "SELECT name FROM keys WHERE parent = ?1");
    query.Bind(1, key);
    while (query.Step())
        names.emplace_back(query.Text(0));
    return names;
}

std::int64_t ClassesRoot(Connection& connection) {
    return FindSubkey(connection, FindSubkey(connection, kMachineRootId, "Software"), "Classes");
}

// With create set this may insert a row, so the caller's transaction must then be a write one.
std::int64_t UserRoot(Connection& connection, std::string_view user, bool create) {
    return create ? CreateSubkey(connection, kUsersRootId, user)
                  : FindSubkey(connection, kUsersRootId, user);
}

namespace {

// Expects the columns name, type, wide, data in that order; each SELECT that feeds it must keep to
// it.
void ReadRow(const Query& query, StoredValue* value) {
    value->name = std::string(query.Text(0));
    value->type = static_cast<DWORD>(query.Int(1));
    value->wide = query.Int(2) != 0;
    const BYTE* data = query.Blob(3);
    // For empty data the range has no length, so the vector ends up empty even if the pointer is
    // null.
    value->data.assign(data, data + query.Bytes(3));
}

}  // namespace

bool ReadValue(Connection& connection, std::int64_t key, std::string_view name,
               StoredValue* value) {
    if (key == kNoKey)
        return false;
    Query query(connection, "SELECT name, type, wide, data FROM vals WHERE key = ?1 AND fold = ?2");
    if (!query.Bind(1, key).Bind(2, FoldName(name)).Step())
        return false;
    ReadRow(query, value);
    return true;
}

// Setting a value that exists keeps its name as first created and its place in the order.
void WriteValue(Connection& connection, std::int64_t key, std::string_view name, DWORD type,
                bool wide, const BYTE* data, size_t size) {
    // Type, wide and data are replaced together, so new bytes are never read with the type or the
    // call family of an earlier write.
    Query query(connection,
                "INSERT INTO vals(key, name, fold, type, wide, data) VALUES(?1, ?2, ?3, ?4, ?5, ?6)"
                " ON CONFLICT(key, fold) DO UPDATE SET type = excluded.type,"
                " wide = excluded.wide, data = excluded.data");
    query.Bind(1, key).Bind(2, name).Bind(3, FoldName(name)).Bind(4, std::int64_t{type});
    query.Bind(5, std::int64_t{wide ? 1 : 0}).BindBlob(6, data, size).Step();
}

bool DeleteValueRow(Connection& connection, std::int64_t key, std::string_view name) {
    if (key == kNoKey)
        return false;
    // RETURNING gives a row only when something was deleted, so Step tells the caller whether the
    // value existed.
    Query query(connection, "DELETE FROM vals WHERE key = ?1 AND fold = ?2 RETURNING 1");
    return query.Bind(1, key).Bind(2, FoldName(name)).Step();
}

// Order is that of creation: overwriting a value leaves its position alone, but deleting and
// setting it again gives it a new, higher id and moves it to the end.
bool ValueAt(Connection& connection, std::int64_t key, DWORD index, StoredValue* value) {
    if (key == kNoKey)
        return false;
    Query query(connection,
                "SELECT name, type, wide, data FROM vals WHERE key = ?1 ORDER BY id"
                " LIMIT 1 OFFSET ?2");
    if (!query.Bind(1, key).Bind(2, static_cast<std::int64_t>(index)).Step())
        return false;
    ReadRow(query, value);
    return true;
}

std::vector<StoredValue> AllValues(Connection& connection, std::int64_t key) {
    std::vector<StoredValue> values;
    if (key == kNoKey)
        return values;
    Query query(connection, "SELECT name, type, wide, data FROM vals WHERE key = ?1");
    query.Bind(1, key);
    // Each row is read straight into the element just added, so its data is not copied a second
    // time.
    while (query.Step())
        ReadRow(query, &values.emplace_back());
    return values;
}

}  // namespace registry
