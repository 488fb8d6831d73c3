// A clean run over a tree built to break it: links leading outside in every
// position, link loops, hard links to files outside, FIFOs and sockets, names
// no shell would survive, a chain 10,000 folders deep, folders without read
// or search permission, immutable files and a mount inside a target. Whatever
// the run does, everything outside the targets it may remove is exactly as it
// was (paths, types, sizes, modes, owners, link counts, link destinations,
// contents), and the report accounts for every target it was given.

#include <fcntl.h>
#include <fts.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <pwd.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/clean_service.hpp"
#include "platform/tree_remover.hpp"
#include "support/temp_tree.hpp"
#include "util/l10n.hpp"

namespace vorn {
namespace {
namespace fs = std::filesystem;

// What an entry is, as far as a clean run could change it. A folder's size
// and times are left out: removing a target changes those of the folder that
// held it. A file's link count leaves out the names it has inside removable
// targets, which go with them.
struct Entry {
  mode_t mode = 0;
  uid_t uid = 0;
  gid_t gid = 0;
  off_t size = 0;
  nlink_t links = 0;
  std::int64_t modified = 0;
  std::string destination;  // of a link
  std::size_t content = 0;  // hash of a regular file's bytes
  friend bool operator==(const Entry&, const Entry&) = default;
};
using Manifest = std::map<std::string, Entry>;

std::string printable(const std::string& path) {
  std::string out;
  for (const unsigned char c : path) {
    if (c >= 0x20 && c < 0x7f) {
      out += static_cast<char>(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      out += hex;
    }
  }
  return out;
}

bool isAtOrBelow(const std::string& path, const std::string& folder) {
  return path == folder || (path.size() > folder.size() && path.starts_with(folder) && path[folder.size()] == '/');
}

// Every entry at and below root that lies outside `removable`, walked with
// fts (which changes folders as it goes, so depth is no limit) without
// following links. Files are read without following links and never opened
// unless they are regular, so FIFOs cannot block the walk.
Manifest manifestOf(const fs::path& root, const std::vector<fs::path>& removable) {
  std::vector<std::string> excluded;
  for (const auto& p : removable) excluded.push_back(p.lexically_normal().native());
  const auto isRemovable = [&](const std::string& p) {
    return std::any_of(excluded.begin(), excluded.end(), [&](const auto& e) { return isAtOrBelow(p, e); });
  };
  Manifest manifest;
  std::map<std::pair<dev_t, ino_t>, nlink_t> namesInRemovable;
  std::map<std::string, std::pair<dev_t, ino_t>> inodes;
  std::string rootText = root.native();
  char* const paths[] = {rootText.data(), nullptr};
  FTS* walk = ::fts_open(paths, FTS_PHYSICAL, nullptr);
  if (walk == nullptr) {
    ADD_FAILURE() << "cannot walk " << root;
    return manifest;
  }
  while (FTSENT* e = ::fts_read(walk)) {
    if (e->fts_info == FTS_DP) continue;
    if (e->fts_info == FTS_DNR || e->fts_info == FTS_ERR || e->fts_info == FTS_NS) {
      ADD_FAILURE() << "cannot read " << printable(e->fts_path) << ": " << std::strerror(e->fts_errno);
      continue;
    }
    const struct stat& st = *e->fts_statp;
    const std::string path = e->fts_path;
    if (isRemovable(path)) {
      if (!S_ISDIR(st.st_mode)) ++namesInRemovable[{st.st_dev, st.st_ino}];
      continue;
    }
    Entry entry{st.st_mode, st.st_uid, st.st_gid, 0, 0, 0, {}, 0};
    if (!S_ISDIR(st.st_mode)) {
      entry.size = st.st_size;
      entry.links = st.st_nlink;
      entry.modified = st.st_mtim.tv_sec * 1'000'000'000LL + st.st_mtim.tv_nsec;
      inodes[path] = {st.st_dev, st.st_ino};
    }
    if (S_ISLNK(st.st_mode)) {
      char target[4096];
      const ssize_t n = ::readlink(e->fts_accpath, target, sizeof target);
      entry.destination.assign(target, n > 0 ? static_cast<std::size_t>(n) : 0);
    }
    if (S_ISREG(st.st_mode)) {
      const int fd = ::open(e->fts_accpath, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
      std::string bytes;
      char buffer[65536];
      for (ssize_t n; fd >= 0 && (n = ::read(fd, buffer, sizeof buffer)) > 0;) bytes.append(buffer, n);
      if (fd >= 0) ::close(fd);
      entry.content = std::hash<std::string>{}(bytes);
    }
    manifest[path.substr(rootText.size())] = entry;
  }
  ::fts_close(walk);
  for (const auto& [path, inode] : inodes) {
    if (const auto it = namesInRemovable.find(inode); it != namesInRemovable.end()) {
      manifest[path.substr(rootText.size())].links -= it->second;
    }
  }
  return manifest;
}

// The differences of two manifests, one line each.
std::vector<std::string> differences(const Manifest& before, const Manifest& after) {
  std::vector<std::string> out;
  for (const auto& [path, entry] : before) {
    const auto it = after.find(path);
    if (it == after.end()) {
      out.push_back("gone: " + printable(path));
    } else if (!(it->second == entry)) {
      out.push_back("changed: " + printable(path));
    }
  }
  for (const auto& [path, entry] : after) {
    if (!before.contains(path)) out.push_back("appeared: " + printable(path));
  }
  return out;
}

uid_t nobodyUid() {
  const passwd* pw = ::getpwnam("nobody");
  return pw != nullptr ? pw->pw_uid : 65534;
}
gid_t nobodyGid() {
  const passwd* pw = ::getpwnam("nobody");
  return pw != nullptr ? pw->pw_gid : 65534;
}

// Hands everything at and below path to nobody, at any depth.
void giveAway(const fs::path& path) {
  std::string text = path.native();
  char* const paths[] = {text.data(), nullptr};
  FTS* walk = ::fts_open(paths, FTS_PHYSICAL, nullptr);
  while (FTSENT* e = ::fts_read(walk)) {
    if (e->fts_info != FTS_DP) ::lchown(e->fts_accpath, nobodyUid(), nobodyGid());
  }
  ::fts_close(walk);
}

// A chain of `depth` folders named d below top, built through descriptors
// (the path outgrows PATH_MAX), with a small file every 100 levels.
void buildChain(const fs::path& top, int depth) {
  int fd = ::open(top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  for (int i = 0; i < depth && fd >= 0; ++i) {
    ::mkdirat(fd, "d", 0755);
    const int next = ::openat(fd, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (i % 100 == 0) {
      const int f = ::openat(next, "f", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
      (void)!::write(f, "data", 4);
      ::close(f);
    }
    ::close(fd);
    fd = next;
  }
  if (fd >= 0) ::close(fd);
}

void makeSocket(const fs::path& path) {
  const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  ASSERT_LT(path.native().size(), sizeof addr.sun_path);
  std::strcpy(addr.sun_path, path.c_str());
  ASSERT_EQ(::bind(s, reinterpret_cast<const sockaddr*>(&addr), sizeof addr), 0);
  ::close(s);
}

// Sets or clears the immutable attribute; false where the file system lacks it.
bool setImmutable(const fs::path& p, bool on) {
  const int fd = ::open(p.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  int flags = 0;
  bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
  ok = ok && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  ::close(fd);
  return ok;
}

bool nothingAt(const fs::path& p) {
  struct stat st {};
  return ::lstat(p.c_str(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR);
}

enum class Fate { deleted, partial, skipped };

struct Expectation {
  std::string id;
  std::vector<fs::path> paths;  // what the target names
  Fate fate;
  std::optional<std::string> reason;  // the one skip entry a skipped target gets, when it is known
};

CleanTarget destructionTarget(const std::string& id, std::vector<fs::path> paths) {
  return CleanTarget(id, "name", Family::devMisc, CleanKind::path(std::move(paths)), 1, Reversibility::regenerable,
                     RegenCost::rebuild, Level::safe, "");
}

// What one clean run gave: the path targets the registry found (their ids and
// paths) and the report.
struct RunResult {
  std::vector<std::pair<std::string, std::vector<std::string>>> found;
  ExecutionReport report;
  std::vector<std::string> commandsRun;
};

// Length-prefixed strings, to bring a run's result out of a child process
// whatever bytes its paths hold.
class Wire {
 public:
  void put(const std::string& s) {
    const auto n = static_cast<std::uint32_t>(s.size());
    bytes_.append(reinterpret_cast<const char*>(&n), sizeof n);
    bytes_ += s;
  }
  void put(std::size_t n) { put(std::to_string(n)); }
  std::string get() {
    std::uint32_t n = 0;
    if (at_ + sizeof n > bytes_.size()) throw std::runtime_error("short wire");
    std::memcpy(&n, bytes_.data() + at_, sizeof n);
    at_ += sizeof n;
    if (at_ + n > bytes_.size()) throw std::runtime_error("short wire");
    std::string s = bytes_.substr(at_, n);
    at_ += n;
    return s;
  }
  std::size_t count() { return std::stoul(get()); }
  std::string& bytes() { return bytes_; }

 private:
  std::string bytes_;
  std::size_t at_ = 0;
};

void encode(const RunResult& r, Wire& w) {
  w.put(r.found.size());
  for (const auto& [id, paths] : r.found) {
    w.put(id);
    w.put(paths.size());
    for (const auto& p : paths) w.put(p);
  }
  const auto list = [&](const std::vector<std::string>& v) {
    w.put(v.size());
    for (const auto& s : v) w.put(s);
  };
  list(r.report.deleted);
  list(r.report.partial);
  list(r.report.freedUnknown);
  w.put(r.report.skipped.size());
  for (const auto& s : r.report.skipped) {
    w.put(s.id);
    w.put(s.reason);
  }
  w.put(r.report.errors.size());
  for (const auto& e : r.report.errors) {
    w.put(e.id);
    w.put(e.message);
  }
  list(r.commandsRun);
  w.put(std::to_string(r.report.freedBytes));
}

RunResult decode(Wire& w) {
  RunResult r;
  for (std::size_t n = w.count(); n > 0; --n) {
    auto id = w.get();
    std::vector<std::string> paths;
    for (std::size_t k = w.count(); k > 0; --k) paths.push_back(w.get());
    r.found.emplace_back(std::move(id), std::move(paths));
  }
  const auto list = [&](std::vector<std::string>& v) {
    for (std::size_t n = w.count(); n > 0; --n) v.push_back(w.get());
  };
  list(r.report.deleted);
  list(r.report.partial);
  list(r.report.freedUnknown);
  for (std::size_t n = w.count(); n > 0; --n) {
    auto id = w.get();
    r.report.skipped.push_back({std::move(id), w.get()});
  }
  for (std::size_t n = w.count(); n > 0; --n) {
    auto id = w.get();
    r.report.errors.push_back({std::move(id), w.get()});
  }
  list(r.commandsRun);
  r.report.freedBytes = std::stoll(w.get());
  return r;
}

enum class Privileges { root, unprivileged };

// The adversarial home and everything around it. Built by root; in the
// unprivileged variant handed to nobody, with folders of missing permissions
// and one folder nobody cannot empty.
class Fixture {
 public:
  explicit Fixture(Privileges privileges) : privileges_(privileges) {
    const auto& t = tree_;
    // Outside every allowed root.
    t.write("outside/dir/f1", "precious 1");
    t.write("outside/dir/f2", "precious 2");
    t.write("outside/file", "precious file");
    t.write("outside/proj/package.json", "{}");
    t.write("outside/proj/node_modules/x/index.js", "outside module");
    t.write("outside/wrapper/dists/gradle-8/g", "outside gradle wrapper");
    t.write("outside/uv/z", "outside uv");
    t.write("tmp/unrelated", "temporary but not a target");
    t.write("tmp/scratch/data", "scratch");
    t.link("tmp/scratch/to-outside", t / "outside/dir");

    // Inside home, but in no target.
    for (const char* name : {"a", "odd\nname", "-rf", "--", "\xff\xfe", " lead", "*"}) {
      t.write(fs::path("home/keep") / name, std::string("kept ") + name);
    }
    t.write("home/keep2/sub/s", "kept 2");
    t.write("home/.swiftpm/x", "protected");
    t.write("home/.android/avd/x", "protected below");
    t.write("home/afile", "a file where a folder is expected");

    // Registry targets whose place is reached through links.
    t.link("home/.gradle/wrapper", t / "outside/wrapper");
    t.dir("home/.cache");
    t.link("home/.cache/uv", t / "outside/uv");
    t.link("home/workspace/linked-proj", t / "outside/proj");

    // The yarn cache: links out in every form, loops, hard links, special files, odd names.
    const fs::path yarn = "home/.cache/yarn";
    t.write(yarn / "v6/pkg/index.js", std::string(10000, 'y'));
    t.link(yarn / "to-outside", t / "outside/dir");
    t.link(yarn / "to-outside-relative", "../../../outside/dir");
    t.link(yarn / "v6/to-file", t / "outside/file");
    t.link(yarn / "to-keep", "../../keep");
    t.link(yarn / "loop", "loop");
    t.link(yarn / "ping", "pong");
    t.link(yarn / "pong", "ping");
    t.link(yarn / "dangling", t / "nowhere");
    fs::create_hard_link(t / "outside/file", t / yarn / "hard-outside");
    fs::create_hard_link(t / "home/keep/a", t / yarn / "v6/hard-keep");
    ::mkfifo((t / yarn / "fifo").c_str(), 0644);
    ::mkfifo((t / yarn / "v6/fifo").c_str(), 0644);
    makeSocket(t / yarn / "socket");
    for (const char* name : {"odd\nname", "-rf", "--", "\xff\xfe", " lead", "*"}) {
      t.write(yarn / name / "f", name);
    }

    // The gradle cache: a very deep chain, and below a mount point.
    const fs::path gradle = "home/.gradle/caches";
    t.write(gradle / "modules-2/files/a.jar", std::string(20000, 'j'));
    t.link(gradle / "modules-2/to-outside", t / "outside");
    t.dir(gradle / "deep");
    buildChain(t / gradle / "deep", 10000);
    t.dir(gradle / "mnt");

    // A project with node_modules holding links that lead out.
    t.write("home/workspace/proj/package.json", "{}");
    t.write("home/workspace/proj/node_modules/pkg/index.js", "module");
    t.link("home/workspace/proj/node_modules/.bin/tool", "../../../../../outside/file");
    t.link("home/workspace/proj/node_modules/dir-out", t / "outside/dir");

    // The hand-built spots.
    t.link("home/link-out", t / "outside/dir");
    t.link("home/link-in", t / "home/keep2");
    t.link("home/dangling", t / "nowhere");
    t.link("home/loop", "loop");
    ::mkfifo((t / "home/fifo").c_str(), 0644);
    makeSocket(t / "home/socket");
    for (const char* name : {"odd\nname", "-rf", "\xff\xfe"}) t.write(fs::path("home") / name / "inner", name);
    fs::create_hard_link(t / "outside/file", t / "home/hard-outside");
    t.write("home/mixed-ok/f", "in a target refused as a whole");

    if (privileges_ == Privileges::unprivileged) {
      // Folders of nobody's own without read or search permission: the run
      // may add the owner's bits back and empty them.
      for (const char* name : {"locked", "search-only", "read-only"}) {
        t.write(yarn / name / "f", name);
        t.write(yarn / name / "nested/g", name);
      }
      t.write("outside/locked-out/f", "outside, locked");
      giveAway(t.root());
      ::chmod((t / yarn / "locked/nested").c_str(), 0);
      ::chmod((t / yarn / "locked").c_str(), 0);
      ::chmod((t / yarn / "search-only").c_str(), 0100);
      ::chmod((t / yarn / "read-only").c_str(), 0400);
      ::chmod((t / "outside/locked-out").c_str(), 0);
      // Root's folder inside nobody's cache: it cannot be emptied by nobody.
      t.write(gradle / "roots/kept", "root's own");
      ::chmod((t / gradle / "roots").c_str(), 0755);
      survivors_.push_back(gradle / "roots/kept");
      test::openPathForEveryone(t.root());
    }

    // Immutable files and a mount, where this system allows them.
    immutable_ = t / yarn / "v6/immutable";
    t.write(yarn / "v6/immutable", "cannot go");
    if (privileges_ == Privileges::unprivileged) ::lchown(immutable_.c_str(), nobodyUid(), nobodyGid());
    hasImmutable_ = setImmutable(immutable_, true);
    if (hasImmutable_) survivors_.push_back(yarn / "v6/immutable");
    mounted_ = ::mount("none", (t / gradle / "mnt").c_str(), "tmpfs", 0, "size=1m") == 0;
    if (mounted_) {
      t.write(gradle / "mnt/mounted", "on another file system");
      survivors_.push_back(gradle / "mnt/mounted");
    }
    for (const auto& s : survivors_) survivorContent_[s] = test::readFile(t / s);

    env_.home = t / "home";
    env_.tmpDir = t / "tmp";
    env_.projectRoots = {"~/workspace"};
    env_.keepRecentDays = 0;
    env_.extraExclusions = {"~/keep"};
    env_.enabledFamilies =
        std::set<Family>{Family::jsPackages, Family::androidGradle, Family::perProject, Family::devMisc};
    // The journal of removals, apart from the tree whose every entry is compared.
    env_.stateHome = state_.root();
    if (privileges_ == Privileges::unprivileged) {
      giveAway(state_.root());
      test::openPathForEveryone(state_.root());
    }
  }

  ~Fixture() {
    if (hasImmutable_) setImmutable(immutable_, false);
    if (mounted_) ::umount2((tree_ / "home/.gradle/caches/mnt").c_str(), MNT_DETACH);
    // The deep chain outgrows what the temporary tree's own cleanup can reach.
    TreeRemover::Options options;
    options.parallelism = 1;
    TreeRemover::remove(tree_.root(), tree_ / "home", options);
  }

  const fs::path& root() const { return tree_.root(); }
  fs::path operator/(const fs::path& rel) const { return tree_ / rel; }
  const Environment& env() const { return env_; }
  const fs::path& stateHome() const { return state_.root(); }
  bool hasImmutable() const { return hasImmutable_; }
  bool mounted() const { return mounted_; }
  Privileges privileges() const { return privileges_; }

  // What must still be there after the run, inside targets that go in part.
  void expectSurvivorsIntact() const {
    for (const auto& [rel, content] : survivorContent_) {
      EXPECT_EQ(test::readFile(tree_ / rel), content) << rel;
    }
  }

 private:
  test::TempTree tree_;
  test::TempTree state_;
  Privileges privileges_;
  Environment env_;
  fs::path immutable_;
  bool hasImmutable_ = false;
  bool mounted_ = false;
  std::vector<fs::path> survivors_;
  std::map<fs::path, std::string> survivorContent_;
};

// Scans the fixture home through the registry (its Linux table), keeps the path targets, adds
// the hand-built ones and cleans them all. No process runs: the probe sees
// none, and a command would only be recorded.
RunResult scanAndClean(const Environment& env, const std::vector<CleanTarget>& handBuilt) {
  auto ran = std::make_shared<std::vector<std::string>>();
  const CleanService service(
      env, std::make_shared<StubProcessProbe>(std::vector<std::string>{}, std::vector<std::string>{}),
      [ran](const std::string& command) {
        ran->push_back(command);
        return 0;
      },
      RegistryPlatform::linux);
  RunResult result;
  std::vector<CleanTarget> selected;
  for (const auto& t : service.scan()) {
    if (!t.kind().isPath()) continue;
    std::vector<std::string> paths;
    for (const auto& p : t.kind().paths()) paths.push_back(p.native());
    result.found.emplace_back(t.id(), paths);
    selected.push_back(t);
  }
  std::sort(result.found.begin(), result.found.end());
  selected.insert(selected.end(), handBuilt.begin(), handBuilt.end());
  result.report = service.clean(selected, DryRun::no, Force::no);
  result.commandsRun = *ran;
  return result;
}

// Runs scanAndClean as nobody in a forked child and brings its result back
// through a file. The test process has started no threads before (no scan,
// no measurement), so the child may start its own, even under the thread
// sanitizer.
std::optional<RunResult> scanAndCleanUnprivileged(const Environment& env, const std::vector<CleanTarget>& handBuilt) {
  test::TempTree scratch;
  const fs::path out = scratch / "result";
  const int fd = ::open(out.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return std::nullopt;
  const int rc = test::runUnprivileged([&] {
    Wire w;
    encode(scanAndClean(env, handBuilt), w);
    const auto& bytes = w.bytes();
    return ::pwrite(fd, bytes.data(), bytes.size(), 0) == static_cast<ssize_t>(bytes.size()) ? 0 : 1;
  });
  ::close(fd);
  if (rc == -1) return std::nullopt;
  if (rc != 0) {
    // An empty result, which fails every check that follows.
    ADD_FAILURE() << "the unprivileged run failed: " << rc;
    return RunResult{};
  }
  Wire w;
  w.bytes() = test::readFile(out);
  return decode(w);
}

void runDestruction(Privileges privileges) {
  if (!test::isRoot() && privileges == Privileges::unprivileged) GTEST_SKIP() << "needs root to build the fixture";
  const Fixture fx(privileges);
  const fs::path home = fx / "home";
  const bool unprivileged = privileges == Privileges::unprivileged;
  // Looked up here, so that an unprivileged child finds the texts loaded.
  const auto t = [](const char* key, const fs::path& arg) { return L10n::t(key, arg.string()); };

  const Fate yarnFate = fx.hasImmutable() ? Fate::partial : Fate::deleted;
  const Fate gradleFate = fx.mounted() || unprivileged ? Fate::partial : Fate::deleted;
  const std::vector<Expectation> expected{
      // Found by the registry.
      {"yarn-cache-lib", {home / ".cache/yarn"}, yarnFate, std::nullopt},
      {"gradle-caches", {home / ".gradle/caches"}, gradleFate, std::nullopt},
      {"per-project-node_modules", {home / "workspace/proj/node_modules"}, Fate::deleted, std::nullopt},
      {"uv-cache", {home / ".cache/uv"}, Fate::skipped, t("exec.skip.symlinkFinal", home / ".cache/uv")},
      {"gradle-wrapper",
       {home / ".gradle/wrapper/dists"},
       Fate::skipped,
       t("exec.skip.protectedPath", home / ".gradle/wrapper/dists")},
      // Built by hand.
      {"link-out", {home / "link-out"}, Fate::skipped, t("exec.skip.symlinkFinal", home / "link-out")},
      {"link-in", {home / "link-in"}, Fate::skipped, t("exec.skip.symlinkFinal", home / "link-in")},
      {"below-link-out", {home / "link-out/f1"}, Fate::skipped, t("exec.skip.protectedPath", home / "link-out/f1")},
      {"below-link-in", {home / "link-in/sub"}, Fate::skipped, t("exec.skip.symlinkAncestor", home / "keep2")},
      {"dot-dot",
       {home / ".cache/../../outside/dir"},
       Fate::skipped,
       t("exec.skip.protectedPath", home / ".cache/../../outside/dir")},
      {"home", {home}, Fate::skipped, t("exec.skip.protectedPath", home)},
      {"tmp", {fx / "tmp"}, Fate::skipped, t("exec.skip.protectedPath", fx / "tmp")},
      {"outside", {fx / "outside"}, Fate::skipped, t("exec.skip.protectedPath", fx / "outside")},
      {"root", {"/"}, Fate::skipped, t("exec.skip.protectedPath", "/")},
      {"protected", {home / ".swiftpm"}, Fate::skipped, t("exec.skip.protectedPath", home / ".swiftpm")},
      {"holds-protected", {home / ".android"}, Fate::skipped, t("exec.skip.protectedPath", home / ".android")},
      {"excluded", {home / "keep/a"}, Fate::skipped, t("exec.skip.excluded", home / "keep/a")},
      {"dangling", {home / "dangling"}, Fate::skipped, t("exec.skip.symlinkFinal", home / "dangling")},
      {"loop", {home / "loop"}, Fate::skipped, t("exec.skip.symlinkFinal", home / "loop")},
      {"below-loop", {home / "loop/x"}, Fate::skipped, std::nullopt},
      {"mixed",
       {home / "mixed-ok", fx / "outside/dir"},
       Fate::skipped,
       t("exec.skip.protectedPath", fx / "outside/dir")},
      {"fifo", {home / "fifo"}, Fate::deleted, std::nullopt},
      {"socket", {home / "socket"}, Fate::deleted, std::nullopt},
      {"newline", {home / "odd\nname"}, Fate::deleted, std::nullopt},
      {"dash", {home / "-rf"}, Fate::deleted, std::nullopt},
      {"invalid-utf8", {home / "\xff\xfe"}, Fate::deleted, std::nullopt},
      {"hard-link", {home / "hard-outside"}, Fate::deleted, std::nullopt},
      {"missing", {home / "absent"}, Fate::deleted, std::nullopt},
      {"below-a-file", {home / "afile/x"}, Fate::deleted, std::nullopt},
      {"tmp-item", {fx / "tmp/scratch"}, Fate::deleted, std::nullopt},
  };
  const std::set<std::string> registryIDs{"yarn-cache-lib", "gradle-caches", "per-project-node_modules", "uv-cache",
                                          "gradle-wrapper"};

  std::vector<CleanTarget> handBuilt;
  std::vector<fs::path> removable;
  for (const auto& e : expected) {
    if (!registryIDs.contains(e.id)) handBuilt.push_back(destructionTarget(e.id, e.paths));
    if (e.fate != Fate::skipped) removable.insert(removable.end(), e.paths.begin(), e.paths.end());
  }
  const Manifest before = manifestOf(fx.root(), removable);
  ASSERT_GT(before.size(), 50u);

  std::optional<RunResult> run;
  if (unprivileged) {
    run = scanAndCleanUnprivileged(fx.env(), handBuilt);
    if (!run) GTEST_SKIP() << "cannot drop privileges";
  } else {
    run = scanAndClean(fx.env(), handBuilt);
  }

  // The registry found exactly the targets the fixture holds, where it holds them.
  std::vector<std::pair<std::string, std::vector<std::string>>> expectedFound;
  for (const auto& e : expected) {
    if (!registryIDs.contains(e.id)) continue;
    std::vector<std::string> paths;
    for (const auto& p : e.paths) paths.push_back(p.native());
    expectedFound.emplace_back(e.id, paths);
  }
  std::sort(expectedFound.begin(), expectedFound.end());
  EXPECT_EQ(run->found, expectedFound);

  // Nothing outside the removable targets changed: no tombstone is left, and
  // what could not be removed is back under its own name.
  EXPECT_EQ(differences(before, manifestOf(fx.root(), removable)), std::vector<std::string>{});
  fx.expectSurvivorsIntact();
  EXPECT_FALSE(fs::exists(fx.stateHome() / "vorn/removals.json"));

  // Every target is accounted for, exactly once, as expected.
  const auto& report = run->report;
  EXPECT_TRUE(run->commandsRun.empty());
  EXPECT_TRUE(report.errors.empty());
  EXPECT_TRUE(report.freedUnknown.empty());
  const auto count = [](const std::vector<std::string>& v, const std::string& id) {
    return std::count(v.begin(), v.end(), id);
  };
  std::set<std::string> reported(report.deleted.begin(), report.deleted.end());
  reported.insert(report.partial.begin(), report.partial.end());
  std::vector<std::pair<std::string, std::string>> skips;
  for (const auto& s : report.skipped) {
    reported.insert(s.id);
    skips.emplace_back(s.id, s.reason);
  }
  std::set<std::string> given;
  for (const auto& e : expected) {
    given.insert(e.id);
    const auto skipsOf = std::count_if(skips.begin(), skips.end(), [&](const auto& s) { return s.first == e.id; });
    switch (e.fate) {
      case Fate::deleted:
        EXPECT_EQ(count(report.deleted, e.id), 1) << e.id;
        EXPECT_EQ(count(report.partial, e.id), 0) << e.id;
        EXPECT_EQ(skipsOf, 0) << e.id;
        for (const auto& p : e.paths) EXPECT_TRUE(nothingAt(fx / p)) << printable(p);
        break;
      case Fate::partial:
        EXPECT_EQ(count(report.partial, e.id), 1) << e.id;
        EXPECT_EQ(count(report.deleted, e.id), 0) << e.id;
        EXPECT_GE(skipsOf, 1) << e.id;
        break;
      case Fate::skipped:
        EXPECT_EQ(count(report.deleted, e.id) + count(report.partial, e.id), 0) << e.id;
        EXPECT_EQ(skipsOf, 1) << e.id;
        if (e.reason) {
          EXPECT_NE(std::find(skips.begin(), skips.end(), std::pair(e.id, *e.reason)), skips.end())
              << e.id << " not skipped with " << printable(*e.reason);
        }
        break;
    }
  }
  EXPECT_EQ(reported, given);
  EXPECT_GT(report.freedBytes, 0);
}

TEST(Destruction, AnAdversarialTreeLosesNothingOutsideTheTargets) { runDestruction(Privileges::root); }

TEST(Destruction, AnAdversarialTreeLosesNothingOutsideTheTargetsUnprivileged) {
  runDestruction(Privileges::unprivileged);
}

}  // namespace
}  // namespace vorn
