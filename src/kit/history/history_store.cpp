#include "history/history_store.hpp"

#include <sqlite3.h>
#include <sys/stat.h>

#include <fmt/format.h>
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <limits>
#include <map>
#include <thread>

#include "model/environment.hpp"
#include "platform/set_aside.hpp"
#include "platform/system_calls.hpp"
#include "util/l10n.hpp"
#include "util/saturating.hpp"

namespace vorn {
namespace {

using Clock = std::chrono::system_clock;

// Two scans closer than this say nothing about a rate.
constexpr std::int64_t kMinGrowthSpanSeconds = 3600;

// Each step brings the schema from its index to the next version. Step 0
// makes the first schema; later steps only add, so old records keep their
// meaning.
constexpr std::array<const char*, 2> kMigrations{
    // Version 1: runs with their targets, scans with their targets.
    "CREATE TABLE runs(id INTEGER PRIMARY KEY, at INTEGER NOT NULL, source TEXT NOT NULL,"
    " freed_bytes INTEGER NOT NULL);"
    "CREATE TABLE run_targets(run_id INTEGER NOT NULL REFERENCES runs(id), target_id TEXT NOT NULL,"
    " name TEXT NOT NULL, freed_bytes INTEGER NOT NULL, outcome TEXT NOT NULL);"
    "CREATE TABLE scans(id INTEGER PRIMARY KEY, at INTEGER NOT NULL);"
    "CREATE TABLE scan_targets(scan_id INTEGER NOT NULL REFERENCES scans(id), target_id TEXT NOT NULL,"
    " name TEXT NOT NULL, size_bytes INTEGER NOT NULL);",
    // Version 2: a run's errors and budget, notices for the user, indexes
    // for the window queries.
    "ALTER TABLE runs ADD COLUMN errors INTEGER NOT NULL DEFAULT 0;"
    "ALTER TABLE runs ADD COLUMN goal TEXT;"
    "ALTER TABLE runs ADD COLUMN free_before INTEGER;"
    "ALTER TABLE runs ADD COLUMN free_after INTEGER;"
    "CREATE TABLE notices(id INTEGER PRIMARY KEY, at INTEGER NOT NULL, text TEXT NOT NULL,"
    " shown INTEGER NOT NULL DEFAULT 0);"
    "CREATE INDEX runs_at ON runs(at);"
    "CREATE INDEX scans_at ON scans(at);"
    "CREATE INDEX scan_targets_scan ON scan_targets(scan_id);"
    "CREATE INDEX run_targets_run ON run_targets(run_id);",
};

std::int64_t toSeconds(Clock::time_point at) {
  return std::chrono::duration_cast<std::chrono::seconds>(at.time_since_epoch()).count();
}

Clock::time_point fromSeconds(std::int64_t seconds) { return Clock::time_point(std::chrono::seconds(seconds)); }

// The failure of one step, with SQLite's code, so that a damaged file can be
// told from a busy one.
struct Failure {
  int code = SQLITE_OK;
  std::string message;
};

bool isDamage(int code) {
  const int primary = code & 0xff;
  return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT || primary == SQLITE_CANTOPEN;
}

class Statement {
 public:
  Statement(sqlite3* db, const char* sql) { rc_ = sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr); }
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  int prepared() const { return rc_; }
  // A bind fails only for an index the statement does not have, which the
  // tests of every statement would meet, or for want of memory, which the
  // step that follows reports.
  void bind(int i, std::int64_t v) { sqlite3_bind_int64(stmt_, i, v); }
  void bind(int i, std::string_view v) {
    sqlite3_bind_text(stmt_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
  }
  void bind(int i, const std::optional<std::int64_t>& v) { v ? bind(i, *v) : (void)sqlite3_bind_null(stmt_, i); }
  void bind(int i, const std::optional<std::string>& v) {
    v ? bind(i, std::string_view(*v)) : (void)sqlite3_bind_null(stmt_, i);
  }
  int step() { return sqlite3_step(stmt_); }
  void reset() {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
  }
  std::int64_t integer(int col) const { return sqlite3_column_int64(stmt_, col); }
  bool isNull(int col) const { return sqlite3_column_type(stmt_, col) == SQLITE_NULL; }
  std::string text(int col) const {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, col));
    return p == nullptr ? std::string() : std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, col)));
  }

 private:
  sqlite3_stmt* stmt_ = nullptr;
  int rc_ = SQLITE_OK;
};

// The log's length in pages past which a commit copies it into the database
// and empties it.
constexpr int kLogPagesKept = 256;

// After each commit (the write lock released): a log past kLogPagesKept is
// copied and emptied. Should readers or a writer hold it, it is left for a
// later commit; the commit went in either way.
int cutLongLog(void*, sqlite3* db, const char* name, int pages) {
  if (pages >= kLogPagesKept) (void)sqlite3_wal_checkpoint_v2(db, name, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
  return SQLITE_OK;
}

// One open database for the length of one operation.
class Connection {
 public:
  Connection() = default;
  ~Connection() { sqlite3_close_v2(db_); }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  sqlite3* db() const { return db_; }

  // Opens (creating) the file, in WAL mode, at the current schema. Opening
  // runs only fixed statements that succeed on any sound database this
  // program or an older one wrote, so an error of SQL there (an unsupported
  // file format, a schema that does not parse or lacks what a migration
  // expects) is the file's damage. Waits up to busyMs for another writer.
  std::optional<Failure> open(const std::filesystem::path& file, int busyMs) {
    return asDamage(openFile(file, busyMs));
  }

  // A fixed statement that does not prepare on an open database means the
  // schema in the file is not the one this program made.
  std::optional<Failure> checkPrepared(int rc) const { return asDamage(check(rc)); }

 private:
  static std::optional<Failure> asDamage(std::optional<Failure> f) {
    if (f && (f->code & 0xff) == SQLITE_ERROR) f->code = SQLITE_CORRUPT;
    return f;
  }

  std::optional<Failure> openFile(const std::filesystem::path& file, int busyMs) {
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    if (ec) return Failure{SQLITE_CANTOPEN, ec.message()};
    // A database made now holds nothing yet: it is set up without waiting
    // for the disk after each step (about 40 ms here, most of a first scan
    // of a small home). Should the system go down meanwhile, the next open
    // finds an empty or damaged file, sets it aside and starts again.
    struct stat st {};
    const bool made = ::lstat(file.c_str(), &st) != 0 && errno == ENOENT;
    int rc =
        sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW, nullptr);
    if (rc != SQLITE_OK) return failure(rc);
    sqlite3_extended_result_codes(db_, 1);
    // Every use opens a connection of its own, and the last one to close
    // would copy the log into the file and wait for the disk twice (up to
    // 50 ms here, for a record of a few rows). Yet each process that opens
    // the file alone reads the whole log again, and SQLite's own copying at
    // its threshold never shortens it across processes (only a later writer
    // of the same connection starts it afresh), so the log grew by every
    // record and each open read more (a third of a scan of an empty home at
    // 1,000 pages): past kLogPagesKept a commit copies it and cuts it off.
    sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    sqlite3_wal_hook(db_, &cutLongLog, nullptr);
    sqlite3_busy_timeout(db_, busyMs);
    if (made) {
      if (auto f = exec("PRAGMA synchronous=OFF")) return f;
    }
    // Switching to WAL takes a lock the busy handler does not wait for when
    // two first users meet; the switch is retried for as long as a writer
    // would wait.
    for (int waited = 0;; waited += 10) {
      rc = sqlite3_exec(db_, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
      if ((rc & 0xff) != SQLITE_BUSY && (rc & 0xff) != SQLITE_LOCKED) break;
      if (waited >= busyMs) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (rc != SQLITE_OK) return failure(rc);
    if (made) {
      if (auto f = exec("PRAGMA foreign_keys=ON")) return f;
      if (auto f = migrate()) return f;
      return exec("PRAGMA synchronous=NORMAL");
    }
    if (auto f = exec("PRAGMA foreign_keys=ON; PRAGMA synchronous=NORMAL")) return f;
    return migrate();
  }

 public:
  std::optional<Failure> exec(const char* sql) {
    char* message = nullptr;
    const int rc = sqlite3_exec(db_, sql, nullptr, nullptr, &message);
    if (rc == SQLITE_OK) return std::nullopt;
    Failure f{rc, message != nullptr ? message : sqlite3_errstr(rc)};
    sqlite3_free(message);
    return f;
  }

  Failure failure(int rc) const { return Failure{rc, db_ != nullptr ? sqlite3_errmsg(db_) : sqlite3_errstr(rc)}; }

  std::optional<Failure> check(int rc) const {
    if (rc == SQLITE_OK || rc == SQLITE_DONE || rc == SQLITE_ROW) return std::nullopt;
    return failure(rc);
  }

 private:
  std::optional<int> userVersion() {
    Statement s(db_, "PRAGMA user_version");
    if (s.prepared() != SQLITE_OK || s.step() != SQLITE_ROW) return std::nullopt;
    return static_cast<int>(s.integer(0));
  }

  std::optional<Failure> migrate() {
    auto version = userVersion();
    if (!version) return failure(sqlite3_errcode(db_));
    if (*version == static_cast<int>(kMigrations.size())) return std::nullopt;
    // Another process may be migrating at the same moment: the version is
    // read again under the write lock.
    if (auto f = exec("BEGIN IMMEDIATE")) return f;
    version = userVersion();
    if (!version) {
      exec("ROLLBACK");
      return failure(sqlite3_errcode(db_));
    }
    if (*version > static_cast<int>(kMigrations.size()) || *version < 0) {
      exec("ROLLBACK");
      return Failure{
          SQLITE_MISMATCH,
          fmt::format("the history was written by a newer version (schema {}); it is left as it is", *version)};
    }
    for (auto step = static_cast<std::size_t>(*version); step < kMigrations.size(); ++step) {
      if (auto f = exec(kMigrations[step])) {
        exec("ROLLBACK");
        return f;
      }
    }
    if (auto f = exec(fmt::format("PRAGMA user_version={}", kMigrations.size()).c_str())) {
      exec("ROLLBACK");
      return f;
    }
    return exec("COMMIT");
  }

  sqlite3* db_ = nullptr;
};

// Moves the damaged file (and what SQLite keeps beside it) out of the way,
// under a name nothing has; returns the new name, nothing when it could not
// be moved.
std::optional<std::filesystem::path> setAside(const std::filesystem::path& file) {
  const auto aside = setAsideFile(file, "damaged");
  if (!aside) return std::nullopt;
  for (const char* suffix : {"-wal", "-shm"}) {
    std::filesystem::path side = file;
    side += suffix;
    std::filesystem::path sideAside = *aside;
    sideAside += suffix;
    // What SQLite kept beside a file that is gone: moved with it when it is
    // there, and its absence is no failure.
    (void)sys::renameNoReplace(AT_FDCWD, side.c_str(), AT_FDCWD, sideAside.c_str());
  }
  return aside;
}

// What stands at the history's name when it is no regular file: "a folder",
// "a symbolic link", ...; nothing for a regular file or none at all.
std::optional<std::string_view> oddEntry(const std::filesystem::path& file) {
  struct stat st {};
  if (::lstat(file.c_str(), &st) != 0 || S_ISREG(st.st_mode)) return std::nullopt;
  if (S_ISDIR(st.st_mode)) return "a folder";
  if (S_ISLNK(st.st_mode)) return "a symbolic link";
  if (S_ISFIFO(st.st_mode)) return "a named pipe";
  if (S_ISSOCK(st.st_mode)) return "a socket";
  return "a device";
}

// Sets the file aside and starts a new database that keeps the notice of it.
std::optional<std::string> startAfresh(const std::filesystem::path& file, int busyMs, const std::string& why) {
  const auto aside = setAside(file);
  if (!aside) return why;
  Connection fresh;
  if (auto f = fresh.open(file, busyMs)) return f->message;
  Statement note(fresh.db(), "INSERT INTO notices(at, text) VALUES(?, ?)");
  note.bind(1, toSeconds(Clock::now()));
  const std::string text = fmt::format(
      "The history database could not be read ({}); it was moved to {} and a new one started.", why, aside->string());
  note.bind(2, std::string_view(text));
  note.step();
  return std::nullopt;
}

// Runs work on an open connection. A damaged database is set aside once and
// the work runs again on a new one, which records the notice.
template <class Work>
std::optional<std::string> withDatabase(const std::filesystem::path& file, std::chrono::milliseconds busyTimeout,
                                        Work&& work) {
  const int busyMs = static_cast<int>(busyTimeout.count());
  // A folder, link, pipe or socket at the name would fail every open for
  // good (a pipe could even block it): it is set aside as a damaged file is.
  if (const auto odd = oddEntry(file)) {
    if (auto problem = startAfresh(file, busyMs, fmt::format("{} stood in its place", *odd))) return problem;
  }
  for (int attempt = 0; attempt < 2; ++attempt) {
    std::optional<Failure> failure;
    {
      Connection c;
      failure = c.open(file, busyMs);
      if (!failure) failure = work(c);
    }
    if (!failure) return std::nullopt;
    if (!isDamage(failure->code) || attempt > 0) return failure->message;
    // Only a regular file is damaged; anything else was set aside above,
    // and one that appeared since is left to the next call.
    struct stat st {};
    if (::lstat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return failure->message;
    if (auto problem = startAfresh(file, busyMs, failure->message)) return problem;
  }
  return std::nullopt;
}

// Runs body inside one write transaction; any failure rolls it back.
template <class Body>
std::optional<Failure> inTransaction(Connection& c, Body&& body) {
  if (auto f = c.exec("BEGIN IMMEDIATE")) return f;
  if (auto f = body()) {
    c.exec("ROLLBACK");
    return f;
  }
  return c.exec("COMMIT");
}

// Hands out the notices not handed out before into notices.
std::optional<Failure> takeNoticesOf(Connection& c, std::vector<std::string>& notices) {
  notices.clear();
  return inTransaction(c, [&]() -> std::optional<Failure> {
    Statement select(c.db(), "SELECT text FROM notices WHERE shown = 0 ORDER BY id");
    if (auto f = c.checkPrepared(select.prepared())) return f;
    int rc = SQLITE_OK;
    while ((rc = select.step()) == SQLITE_ROW) notices.push_back(select.text(0));
    if (auto f = c.check(rc)) return f;
    return c.exec("UPDATE notices SET shown = 1 WHERE shown = 0");
  });
}

// Runs record in one write transaction, then, when it went in and notices
// are asked for, takes them; notices are a courtesy, so failing to take them
// fails nothing.
template <class Body>
std::optional<Failure> recordTakingNotices(Connection& c, std::vector<std::string>* notices, Body&& record) {
  if (auto f = inTransaction(c, record)) return f;
  if (notices != nullptr && takeNoticesOf(c, *notices)) notices->clear();
  return std::nullopt;
}

}  // namespace

std::string_view rawValue(RunSource source) {
  switch (source) {
    case RunSource::cli:
      return "cli";
    case RunSource::tray:
      return "tray";
    case RunSource::schedule:
      return "schedule";
  }
  return "cli";
}

std::optional<RunSource> runSourceFromRaw(std::string_view raw) {
  for (const RunSource s : {RunSource::cli, RunSource::tray, RunSource::schedule}) {
    if (rawValue(s) == raw) return s;
  }
  return std::nullopt;
}

HistoryStore::HistoryStore(std::filesystem::path file, std::chrono::milliseconds busyTimeout)
    : file_(std::move(file)), busyTimeout_(busyTimeout) {}

std::filesystem::path HistoryStore::defaultPath() {
  return Environment::currentXdgFolder(XdgFolder::state) / "vorn" / "history.sqlite";
}

int HistoryStore::schemaVersion() { return static_cast<int>(kMigrations.size()); }

std::optional<std::string> HistoryStore::makeIfMissing() const {
  struct stat st {};
  if (::lstat(file_.c_str(), &st) == 0 || errno != ENOENT) return std::nullopt;
  return withDatabase(file_, busyTimeout_, [](Connection&) -> std::optional<Failure> { return std::nullopt; });
}

std::optional<std::string> HistoryStore::recordRun(const RunRecord& run, std::vector<std::string>* notices) const {
  return withDatabase(file_, busyTimeout_, [&](Connection& c) {
    return recordTakingNotices(c, notices, [&]() -> std::optional<Failure> {
      Statement insert(c.db(),
                       "INSERT INTO runs(at, source, freed_bytes, errors, goal, free_before, free_after)"
                       " VALUES(?, ?, ?, ?, ?, ?, ?)");
      if (auto f = c.checkPrepared(insert.prepared())) return f;
      insert.bind(1, toSeconds(run.at));
      insert.bind(2, rawValue(run.source));
      insert.bind(3, run.freedBytes);
      insert.bind(4, run.errors);
      insert.bind(5, run.goal);
      insert.bind(6, run.freeBefore);
      insert.bind(7, run.freeAfter);
      if (auto f = c.check(insert.step())) return f;
      const std::int64_t runId = sqlite3_last_insert_rowid(c.db());
      Statement target(c.db(),
                       "INSERT INTO run_targets(run_id, target_id, name, freed_bytes, outcome) VALUES(?, ?, ?, ?, ?)");
      if (auto f = c.checkPrepared(target.prepared())) return f;
      for (const auto& t : run.targets) {
        target.bind(1, runId);
        target.bind(2, std::string_view(t.id));
        target.bind(3, std::string_view(t.name));
        target.bind(4, t.freedBytes);
        target.bind(5, std::string_view(t.outcome));
        if (auto f = c.check(target.step())) return f;
        target.reset();
      }
      return std::nullopt;
    });
  });
}

std::optional<std::string> HistoryStore::recordScan(const std::vector<CleanTarget>& targets, TimePoint at,
                                                    std::vector<std::string>* notices) const {
  return withDatabase(file_, busyTimeout_, [&](Connection& c) {
    return recordTakingNotices(c, notices, [&]() -> std::optional<Failure> {
      Statement insert(c.db(), "INSERT INTO scans(at) VALUES(?)");
      if (auto f = c.checkPrepared(insert.prepared())) return f;
      insert.bind(1, toSeconds(at));
      if (auto f = c.check(insert.step())) return f;
      const std::int64_t scanId = sqlite3_last_insert_rowid(c.db());
      Statement target(c.db(), "INSERT INTO scan_targets(scan_id, target_id, name, size_bytes) VALUES(?, ?, ?, ?)");
      if (auto f = c.checkPrepared(target.prepared())) return f;
      for (const auto& t : targets) {
        target.bind(1, scanId);
        target.bind(2, std::string_view(t.id()));
        target.bind(3, std::string_view(t.name()));
        target.bind(4, t.sizeBytes());
        if (auto f = c.check(target.step())) return f;
        target.reset();
      }
      return std::nullopt;
    });
  });
}

std::optional<HistoryReport> HistoryStore::report(std::optional<TimePoint> since, std::size_t maxGrowers) const {
  HistoryReport out;
  const std::int64_t from = since ? toSeconds(*since) : std::numeric_limits<std::int64_t>::min();
  const auto error = withDatabase(file_, busyTimeout_, [&](Connection& c) -> std::optional<Failure> {
    out = {};
    // One read transaction, so that the runs and the growth figures agree.
    if (auto f = c.exec("BEGIN")) return f;
    std::map<std::int64_t, std::size_t> runIndex;
    {
      Statement runs(c.db(),
                     "SELECT id, at, source, freed_bytes, errors, goal, free_before, free_after FROM runs"
                     " WHERE at >= ? ORDER BY at DESC, id DESC");
      if (auto f = c.checkPrepared(runs.prepared())) return f;
      runs.bind(1, from);
      int rc = SQLITE_OK;
      while ((rc = runs.step()) == SQLITE_ROW) {
        RunRecord r;
        r.at = fromSeconds(runs.integer(1));
        r.source = runSourceFromRaw(runs.text(2)).value_or(RunSource::cli);
        r.freedBytes = runs.integer(3);
        r.errors = runs.integer(4);
        if (!runs.isNull(5)) r.goal = runs.text(5);
        if (!runs.isNull(6)) r.freeBefore = runs.integer(6);
        if (!runs.isNull(7)) r.freeAfter = runs.integer(7);
        runIndex[runs.integer(0)] = out.runs.size();
        out.totalFreedBytes = saturatingAdd(out.totalFreedBytes, r.freedBytes);
        out.runs.push_back(std::move(r));
      }
      if (auto f = c.check(rc)) return f;
    }
    {
      Statement targets(c.db(),
                        "SELECT t.run_id, t.target_id, t.name, t.freed_bytes, t.outcome FROM run_targets t"
                        " JOIN runs r ON r.id = t.run_id WHERE r.at >= ? ORDER BY t.rowid");
      if (auto f = c.checkPrepared(targets.prepared())) return f;
      targets.bind(1, from);
      int rc = SQLITE_OK;
      while ((rc = targets.step()) == SQLITE_ROW) {
        const auto it = runIndex.find(targets.integer(0));
        if (it == runIndex.end()) continue;
        out.runs[it->second].targets.push_back({targets.text(1), targets.text(2), targets.integer(3), targets.text(4)});
      }
      if (auto f = c.check(rc)) return f;
    }
    {
      // Each target's sizes in time order: what scans found, and 0 where a
      // clean run removed it.
      Statement points(c.db(),
                       "SELECT target_id, name, at, size FROM ("
                       " SELECT t.target_id, t.name, s.at, t.size_bytes AS size, 0 AS removal, t.rowid AS seq"
                       "  FROM scan_targets t JOIN scans s ON s.id = t.scan_id WHERE s.at >= ?1"
                       " UNION ALL"
                       " SELECT t.target_id, t.name, r.at, 0, 1, t.rowid FROM run_targets t"
                       "  JOIN runs r ON r.id = t.run_id WHERE r.at >= ?1 AND t.outcome = 'deleted')"
                       " ORDER BY target_id, at, removal, seq");
      if (auto f = c.checkPrepared(points.prepared())) return f;
      points.bind(1, from);
      struct Series {
        std::string name;
        std::int64_t first = 0;
        std::int64_t last = 0;
        std::int64_t previous = 0;
        std::int64_t grown = 0;
        std::int64_t latestBytes = 0;
        bool any = false;
      };
      std::map<std::string, Series> series;
      int rc = SQLITE_OK;
      while ((rc = points.step()) == SQLITE_ROW) {
        Series& s = series[points.text(0)];
        const std::int64_t at = points.integer(2);
        const std::int64_t size = points.integer(3);
        if (!s.any) {
          s.first = at;
          s.any = true;
        } else if (size > s.previous) {
          s.grown += size - s.previous;
        }
        s.last = at;
        s.previous = size;
        s.latestBytes = size;
        s.name = points.text(1);
      }
      if (auto f = c.check(rc)) return f;
      for (const auto& [id, s] : series) {
        const std::int64_t span = s.last - s.first;
        if (span < kMinGrowthSpanSeconds || s.grown <= 0) continue;
        out.growers.push_back(
            {id, s.name, static_cast<double>(s.grown) * 86400.0 / static_cast<double>(span), s.latestBytes});
      }
      std::ranges::stable_sort(out.growers, std::ranges::greater{}, &GrowthRecord::bytesPerDay);
      if (out.growers.size() > maxGrowers) out.growers.resize(maxGrowers);
    }
    return c.exec("COMMIT");
  });
  if (error) return std::nullopt;
  return out;
}

std::optional<GrowthRecord> HistoryStore::growthOf(std::string_view targetId) const {
  const auto all = report(std::nullopt, std::numeric_limits<std::size_t>::max());
  if (!all) return std::nullopt;
  const auto it = std::ranges::find(all->growers, targetId, &GrowthRecord::id);
  if (it == all->growers.end()) return std::nullopt;
  return *it;
}

std::optional<std::int64_t> HistoryStore::lastScanBytes() const {
  std::optional<std::int64_t> bytes;
  const auto error = withDatabase(file_, busyTimeout_, [&](Connection& c) -> std::optional<Failure> {
    Statement last(c.db(),
                   "SELECT (SELECT COALESCE(SUM(size_bytes), 0) FROM scan_targets WHERE scan_id = s.id)"
                   " FROM scans s ORDER BY s.at DESC, s.id DESC LIMIT 1");
    if (auto f = c.checkPrepared(last.prepared())) return f;
    const int rc = last.step();
    if (rc == SQLITE_ROW) bytes = last.integer(0);
    return c.check(rc);
  });
  if (error) return std::nullopt;
  return bytes;
}

std::vector<std::string> HistoryStore::takeNotices() const {
  std::vector<std::string> notices;
  // Notices are a courtesy: a history that does not answer has none to give,
  // and the recording that went before has said why it does not.
  (void)withDatabase(file_, busyTimeout_, [&](Connection& c) { return takeNoticesOf(c, notices); });
  return notices;
}

namespace detail {

void mergeFinished(const ExecutionReport& finished, PerTargetOutcome& into) {
  mergeReport(into.report, finished);
  for (const auto& f : finished.finished) {
    into.targets.push_back({std::string(ExecutionReport::pendingRemovalsId),
                            L10n::t("report.finished.record", f.targetName), f.freedBytes,
                            f.complete ? "deleted" : "partial"});
  }
}

void mergeTargetReport(const CleanTarget& target, const ExecutionReport& part, PerTargetOutcome& into) {
  mergeReport(into.report, part);
  const auto listed = [&](const std::vector<std::string>& ids) { return std::ranges::count(ids, target.id()) > 0; };
  std::string outcome = "skipped";
  if (!part.errors.empty()) {
    outcome = "error";
  } else if (listed(part.partial)) {
    outcome = "partial";
  } else if (listed(part.freedUnknown)) {
    outcome = "freedUnknown";
  } else if (listed(part.deleted)) {
    outcome = "deleted";
  }
  into.targets.push_back({target.id(), target.name(), part.freedBytes, std::move(outcome)});
}

}  // namespace detail

RunRecord makeRunRecord(const PerTargetOutcome& outcome, RunSource source, std::chrono::system_clock::time_point at) {
  RunRecord run;
  run.at = at;
  run.source = source;
  run.freedBytes = outcome.report.freedBytes;
  run.errors = static_cast<std::int64_t>(outcome.report.errors.size());
  run.targets = outcome.targets;
  return run;
}

}  // namespace vorn
