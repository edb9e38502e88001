// The library database's tables, and the migrations that bring a library written by any
// earlier version up to the current one.
//
// The schema version is SQLite's user_version: 0 for a new, empty file, then the number of
// migrations applied. Each migration runs in its own transaction, so an interrupted upgrade
// leaves the library at the last version it completed.
#pragma once

#include "base/status.h"
#include "library/sqlite_database.h"

namespace nc {

inline constexpr int kLibrarySchemaVersion = 4;

// Both first define, on the connection, the SQL function the schema's triggers call
// (search_words, searchableText).

// Brings `database` to kLibrarySchemaVersion. Fails, touching nothing, for a library of a newer
// version than this program knows, or for a file that is not a SQLite database.
Status migrateLibrary(SqliteDatabase& database);

// Ok when `database` has exactly this program's schema version; otherwise why it cannot be read.
Status checkLibraryVersion(SqliteDatabase& database);

}  // namespace nc
