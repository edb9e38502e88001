#include "library/library_schema.h"

#include <array>
#include <string>
#include <string_view>

#include "library/search_words.h"

namespace nc {
namespace {

// Migration N (from 1) takes a library from version N-1 to version N. Never edit one that has
// shipped: add the next.
constexpr std::array<std::string_view, kLibrarySchemaVersion> kMigrations = {
    // 1: books and their chapters.
    R"SQL(
CREATE TABLE books(
  id INTEGER PRIMARY KEY,
  source_url TEXT NOT NULL UNIQUE,
  title TEXT NOT NULL,
  author TEXT NOT NULL DEFAULT '',
  intro TEXT NOT NULL DEFAULT '',
  category TEXT NOT NULL DEFAULT '',
  directory_name TEXT NOT NULL UNIQUE,
  chapter_total TEXT NOT NULL DEFAULT '',
  merged_bytes INTEGER,
  merged_checksum INTEGER,
  added_at INTEGER NOT NULL,
  updated_at INTEGER NOT NULL);
CREATE TABLE chapters(
  id INTEGER PRIMARY KEY,
  book_id INTEGER NOT NULL REFERENCES books(id),
  position INTEGER NOT NULL,
  url TEXT NOT NULL,
  title TEXT NOT NULL DEFAULT '',
  file_name TEXT,
  state INTEGER NOT NULL DEFAULT 0,
  without_text INTEGER NOT NULL DEFAULT 0,
  bytes INTEGER NOT NULL DEFAULT 0,
  checksum INTEGER NOT NULL DEFAULT 0,
  tries INTEGER NOT NULL DEFAULT 0,
  last_failure TEXT NOT NULL DEFAULT '',
  fetched_at INTEGER NOT NULL DEFAULT 0,
  text BLOB,
  UNIQUE(book_id, position),
  UNIQUE(book_id, url),
  UNIQUE(book_id, file_name));
)SQL",
    // 2: chapter texts in a table of their own (a chapter's row stays small, so reading a book's
    // chapters never walks through their texts), the last crawled catalogue, when a chapter's
    // file was written, why a book's index failed.
    R"SQL(
CREATE TABLE chapter_texts(
  chapter_id INTEGER PRIMARY KEY REFERENCES chapters(id),
  format INTEGER NOT NULL DEFAULT 0,
  text BLOB NOT NULL);
INSERT INTO chapter_texts(chapter_id, text) SELECT id, text FROM chapters WHERE text IS NOT NULL;
ALTER TABLE chapters DROP COLUMN text;
ALTER TABLE chapters ADD COLUMN file_modified INTEGER NOT NULL DEFAULT 0;
ALTER TABLE books ADD COLUMN last_failure TEXT NOT NULL DEFAULT '';
CREATE TABLE catalogue_rows(
  position INTEGER PRIMARY KEY,
  url TEXT NOT NULL,
  title TEXT NOT NULL DEFAULT '',
  author TEXT NOT NULL DEFAULT '',
  intro TEXT NOT NULL DEFAULT '',
  category TEXT NOT NULL DEFAULT '',
  crawled_at INTEGER NOT NULL DEFAULT 0);
)SQL",
    // 3: the site profile each book is read with (its TOML text; empty for the bundled site) and
    // the book's cover picture.
    R"SQL(
ALTER TABLE books ADD COLUMN site_profile TEXT NOT NULL DEFAULT '';
ALTER TABLE books ADD COLUMN cover BLOB;
ALTER TABLE books ADD COLUMN cover_type TEXT NOT NULL DEFAULT '';
)SQL",
    // 4: every book any crawl listed (the last listing stays in catalogue_rows), found by words
    // through a full-text index of their searchable text (search_words.h) kept by triggers.
    R"SQL(
CREATE TABLE crawled_books(
  id INTEGER PRIMARY KEY,
  url TEXT NOT NULL UNIQUE,
  title TEXT NOT NULL DEFAULT '',
  author TEXT NOT NULL DEFAULT '',
  intro TEXT NOT NULL DEFAULT '',
  category TEXT NOT NULL DEFAULT '',
  crawled_at INTEGER NOT NULL DEFAULT 0);
CREATE VIRTUAL TABLE crawled_book_words USING fts5(title, author, intro, content='');
CREATE TRIGGER crawled_book_added AFTER INSERT ON crawled_books BEGIN
  INSERT INTO crawled_book_words(rowid, title, author, intro)
    VALUES(new.id, search_words(new.title), search_words(new.author), search_words(new.intro));
END;
CREATE TRIGGER crawled_book_changed AFTER UPDATE OF title, author, intro ON crawled_books
  WHEN old.title IS NOT new.title OR old.author IS NOT new.author OR old.intro IS NOT new.intro BEGIN
  INSERT INTO crawled_book_words(crawled_book_words, rowid, title, author, intro)
    VALUES('delete', old.id, search_words(old.title), search_words(old.author), search_words(old.intro));
  INSERT INTO crawled_book_words(rowid, title, author, intro)
    VALUES(new.id, search_words(new.title), search_words(new.author), search_words(new.intro));
END;
CREATE TRIGGER crawled_book_removed AFTER DELETE ON crawled_books BEGIN
  INSERT INTO crawled_book_words(crawled_book_words, rowid, title, author, intro)
    VALUES('delete', old.id, search_words(old.title), search_words(old.author), search_words(old.intro));
END;
INSERT OR IGNORE INTO crawled_books(url, title, author, intro, category, crawled_at)
  SELECT url, title, author, intro, category, crawled_at FROM catalogue_rows ORDER BY position;
)SQL",
};

Status readVersion(SqliteDatabase& database, int& version) {
  SqliteStatement query;
  if (Status prepared = database.prepare("PRAGMA user_version", query); !prepared.isOk()) return prepared;
  const Result<bool> row = query.step();
  version = row.isOk() && *row ? static_cast<int>(query.columnInteger(0)) : 0;
  return row.status();
}

// The SQL functions the schema's triggers call: every statement that writes a table with a
// trigger needs them, even to be prepared.
Status defineSchemaFunctions(SqliteDatabase& database) {
  return database.defineTextFunction("search_words", searchableText);
}

}  // namespace

Status migrateLibrary(SqliteDatabase& database) {
  if (Status defined = defineSchemaFunctions(database); !defined.isOk()) return defined;
  // A library already current needs no write lock: a search beside a running download goes on.
  if (int version = 0; readVersion(database, version).isOk() && version == kLibrarySchemaVersion) return Status::ok();
  // The version is read again inside each write transaction, so that two processes opening a
  // new library at once apply every migration exactly once between them.
  for (;;) {
    if (Status begun = database.execute("BEGIN IMMEDIATE"); !begun.isOk()) return begun;
    int version = 0;
    Status step = readVersion(database, version);
    if (step.isOk() && version > kLibrarySchemaVersion) {
      step = Status::failure("the library has schema version " + std::to_string(version) +
                             ", newer than this program's " + std::to_string(kLibrarySchemaVersion));
    }
    if (step.isOk() && version == kLibrarySchemaVersion) return database.execute("COMMIT");
    if (step.isOk()) {
      step = database.execute(std::string(kMigrations[static_cast<std::size_t>(version)]) +
                              "PRAGMA user_version = " + std::to_string(version + 1) + ";");
      if (!step.isOk()) {
        step = Status::failure("cannot upgrade the library to schema version " + std::to_string(version + 1) + ": " +
                               step.reason());
      }
    }
    if (step.isOk()) step = database.execute("COMMIT");
    if (!step.isOk()) {
      (void)database.execute("ROLLBACK");
      return step;
    }
  }
}

Status checkLibraryVersion(SqliteDatabase& database) {
  if (Status defined = defineSchemaFunctions(database); !defined.isOk()) return defined;
  int version = 0;
  if (Status read = readVersion(database, version); !read.isOk()) return read;
  if (version == kLibrarySchemaVersion) return Status::ok();
  if (version > kLibrarySchemaVersion) {
    return Status::failure("the library has schema version " + std::to_string(version) +
                           ", newer than this program's " + std::to_string(kLibrarySchemaVersion));
  }
  return Status::failure("the library has schema version " + std::to_string(version) +
                         ", older than this program's; the next download there upgrades it");
}

}  // namespace nc
