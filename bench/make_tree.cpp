// Writes one generated file tree for the benchmarks, the same tree for the
// same seed and sizes on every machine:
//
//   make_tree deps DIR       a dependency folder: many small files (0 to 16 KiB)
//                            in folders 3 to 8 deep, shaped like node_modules
//   make_tree cache DIR      a package cache: files of 64 KiB to 4 MiB, one per
//                            hash folder, shaped like ~/.gradle/caches
//   make_tree workspace DIR  projects, each with node_modules, build, .gradle,
//                            __pycache__ and src
//   make_tree flat DIR       one folder of many small files with hashed names,
//                            shaped like a thumbnail cache
//   make_tree chain DIR      a chain of folders --depth deep, one small file in
//                            each, deeper than PATH_MAX allows a path to name
//
// The whole tree is planned first from the seed (names, sizes, layout) and
// then written by a few threads; the plan alone decides the result, so the
// order the threads finish in does not matter. Files hold real data (or, with
// --fill allocate, space reserved with fallocate), because what is measured is
// allocated space. Every entry gets one fixed modification time (2024-01-01),
// old enough that no age rule leaves an artefact alone. The last line printed
// is a summary whose digest changes whenever the plan does.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <CLI/CLI.hpp>

namespace {
namespace fs = std::filesystem;

constexpr std::int64_t kKiB = 1024;
constexpr std::int64_t kMiB = 1024 * kKiB;
constexpr std::int64_t kGiB = 1024 * kMiB;
constexpr std::int64_t kBlock = 4096;
constexpr std::time_t kFixedTime = 1704067200;  // 2024-01-01T00:00:00Z

// The random source of the plan. mt19937_64 is specified bit for bit by the
// standard, and the reductions below are our own, so a seed gives the same
// tree with any standard library.
class Random {
 public:
  explicit Random(std::uint64_t seed) : engine_(seed) {}
  std::uint64_t next() { return engine_(); }
  // A whole number in [low, high].
  std::int64_t between(std::int64_t low, std::int64_t high) {
    return low + static_cast<std::int64_t>(next() % static_cast<std::uint64_t>(high - low + 1));
  }
  double unit() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }
  bool chance(double p) { return unit() < p; }
  template <typename T, std::size_t N>
  const T& pick(const std::array<T, N>& items) {
    return items[next() % N];
  }

 private:
  std::mt19937_64 engine_;
};

constexpr std::array<std::string_view, 32> kWords = {
    "core",  "util",   "lib",    "dist",  "esm",    "cjs",   "types", "node",  "parse", "stream", "async",
    "color", "string", "array",  "path",  "fs",     "http",  "json",  "yaml",  "glob",  "debug",  "chalk",
    "tslib", "babel",  "plugin", "react", "loader", "cache", "proxy", "event", "queue", "micro"};
constexpr std::array<std::string_view, 8> kInner = {"lib", "dist", "src", "esm", "internal", "cjs", "utils", "helpers"};
constexpr std::array<std::string_view, 6> kScriptExtensions = {".js", ".js", ".d.ts", ".mjs", ".json", ".map"};

struct Folder {
  std::string path;  // relative to the tree's top; "" is the top itself
  int depth = 0;
};

struct File {
  std::size_t folder = 0;
  std::string name;
  std::int64_t size = 0;
};

class Plan {
 public:
  std::size_t addFolder(std::size_t parent, std::string_view name) {
    Folder f;
    f.path = folders_[parent].path.empty() ? std::string(name) : folders_[parent].path + "/" + std::string(name);
    f.depth = folders_[parent].depth + 1;
    folders_.push_back(std::move(f));
    names_.emplace_back(0);
    return folders_.size() - 1;
  }
  // A folder whose name is unique among its siblings: the stem and a counter.
  std::size_t addNumberedFolder(std::size_t parent, std::string_view stem) {
    return addFolder(parent, fmt::format("{}{}", stem, names_[parent]++));
  }
  // A name unique in its folder: the stem, a counter, the extension.
  void addFile(std::size_t folder, std::string_view stem, std::string_view extension, std::int64_t size) {
    files_.push_back({folder, fmt::format("{}{}{}", stem, names_[folder]++, extension), size});
  }
  void addNamedFile(std::size_t folder, std::string name, std::int64_t size) {
    files_.push_back({folder, std::move(name), size});
  }

  const std::vector<Folder>& folders() const { return folders_; }
  std::vector<File>& files() { return files_; }
  const std::vector<File>& files() const { return files_; }
  int depth(std::size_t folder) const { return folders_[folder].depth; }

  std::int64_t bytes() const {
    std::int64_t sum = 0;
    for (const auto& f : files_) sum += f.size;
    return sum;
  }
  // FNV-1a over every folder path and every file's path and size.
  std::uint64_t digest() const {
    std::uint64_t h = 1469598103934665603ULL;
    const auto mix = [&h](std::string_view text) {
      for (const unsigned char c : text) h = (h ^ c) * 1099511628211ULL;
      h = (h ^ 0xff) * 1099511628211ULL;
    };
    for (const auto& f : folders_) mix(f.path);
    for (const auto& f : files_) {
      mix(folders_[f.folder].path);
      mix(f.name);
      mix(std::to_string(f.size));
    }
    return h;
  }

 private:
  std::vector<Folder> folders_{Folder{}};
  std::vector<unsigned> names_{0};
  std::vector<File> files_;
};

// Small files as packages ship them: many below one block, few near the top.
std::int64_t smallFileSize(Random& random, std::int64_t most) {
  const double u = random.unit();
  return static_cast<std::int64_t>(u * u * static_cast<double>(most));
}

// A dependency folder below `top` in the plan: packages whose folders reach
// 3 to maxDepth levels below `top`, `folders` folders and `files` files in all.
void planDependencies(Plan& plan, Random& random, std::size_t top, std::int64_t folders, std::int64_t files,
                      int maxDepth, std::int64_t mostFileBytes) {
  const int base = plan.depth(top);
  constexpr std::int64_t kPerPackage = 10;  // folders of an average package
  std::vector<std::size_t> all;             // every folder of this tree but `top`
  all.reserve(static_cast<std::size_t>(folders));
  std::int64_t made = 0;
  std::int64_t packages = 0;
  for (std::int64_t p = 0; made < folders; ++p, ++packages) {
    // A package: one spine down to its own depth, then branches anywhere in it.
    std::size_t package = top;
    if (random.chance(0.1)) {
      package = plan.addFolder(top, fmt::format("@{}{}", random.pick(kWords), p));
      all.push_back(package);
      ++made;
    }
    package = plan.addFolder(package, fmt::format("{}-{}", random.pick(kWords), p));
    all.push_back(package);
    ++made;
    std::vector<std::size_t> own{package};
    const int leafDepth = static_cast<int>(random.between(3, maxDepth)) + base;
    std::size_t at = package;
    while (plan.depth(at) < leafDepth && made < folders) {
      at = plan.addNumberedFolder(at, random.pick(kInner));
      own.push_back(at);
      all.push_back(at);
      ++made;
    }
    const auto spare = std::max<std::int64_t>(0, kPerPackage - static_cast<std::int64_t>(own.size()));
    const std::int64_t branches = random.between(0, 2 * spare);
    for (std::int64_t b = 0; b < branches && made < folders; ++b) {
      std::size_t parent = own[random.next() % own.size()];
      if (plan.depth(parent) >= base + maxDepth) parent = package;
      const std::size_t f = plan.addNumberedFolder(parent, random.pick(kWords));
      own.push_back(f);
      all.push_back(f);
      ++made;
    }
    // What every package carries at its top.
    plan.addNamedFile(package, "package.json", smallFileSize(random, 4 * kKiB) + 200);
    plan.addNamedFile(package, "README.md", smallFileSize(random, mostFileBytes));
  }
  const std::int64_t rest = files - 2 * packages;
  for (std::int64_t i = 0; i < rest; ++i) {
    const std::size_t folder = all.empty() ? top : all[random.next() % all.size()];
    plan.addFile(folder, random.pick(kWords), random.pick(kScriptExtensions), smallFileSize(random, mostFileBytes));
  }
}

// A package cache in the layout of Gradle's files-2.1: group, artifact,
// version, then one folder per content hash holding one file.
void planCache(Plan& plan, Random& random, std::int64_t files, std::int64_t leastBytes, std::int64_t mostBytes,
               std::int64_t capBytes, double& scaledBy) {
  const std::size_t store = plan.addFolder(plan.addFolder(0, "modules-2"), "files-2.1");
  std::int64_t made = 0;
  for (std::int64_t g = 0; made < files; ++g) {
    const std::size_t group =
        plan.addFolder(store, fmt::format("org.{}.{}{}", random.pick(kWords), random.pick(kWords), g));
    const std::int64_t artifacts = random.between(1, 8);
    for (std::int64_t a = 0; a < artifacts && made < files; ++a) {
      const auto name = fmt::format("{}-{}", random.pick(kWords), a);
      const std::size_t artifact = plan.addFolder(group, name);
      const std::int64_t versions = random.between(1, 4);
      for (std::int64_t v = 0; v < versions && made < files; ++v) {
        const auto version = fmt::format("{}.{}.{}", random.between(0, 9), random.between(0, 30), v);
        const std::size_t versionFolder = plan.addFolder(artifact, version);
        constexpr std::array<std::string_view, 3> kinds = {".jar", "-sources.jar", ".pom"};
        const std::int64_t count = random.between(1, 3);
        for (std::int64_t k = 0; k < count && made < files; ++k) {
          const std::size_t hash =
              plan.addFolder(versionFolder, fmt::format("{:016x}{:016x}", random.next(), random.next() >> 32));
          // Sizes spread evenly on a log scale between the two bounds.
          const double logSize =
              std::log(static_cast<double>(leastBytes)) +
              random.unit() * (std::log(static_cast<double>(mostBytes)) - std::log(static_cast<double>(leastBytes)));
          plan.addNamedFile(hash, fmt::format("{}-{}{}", name, version, kinds[static_cast<std::size_t>(k)]),
                            static_cast<std::int64_t>(std::exp(logSize)));
          ++made;
        }
      }
    }
  }
  // The cap keeps the count of files, which is what a walk pays for, and
  // shrinks every file by one factor; each still occupies at least one block.
  scaledBy = 1.0;
  const std::int64_t total = plan.bytes();
  if (capBytes > 0 && total > capBytes) {
    scaledBy = static_cast<double>(capBytes) / static_cast<double>(total);
    for (auto& f : plan.files()) {
      const auto scaled = static_cast<std::int64_t>(static_cast<double>(f.size) * scaledBy);
      f.size = std::max(kBlock, scaled / kBlock * kBlock);
    }
  }
}

// Projects side by side, each with the artefact folders a per-project scan
// looks for and a source folder it must walk through.
void planWorkspace(Plan& plan, Random& random, std::int64_t projects, std::int64_t moduleFiles) {
  constexpr std::array<std::string_view, 6> kSource = {".ts", ".py", ".kt", ".java", ".c", ".md"};
  for (std::int64_t p = 0; p < projects; ++p) {
    const std::size_t project = plan.addFolder(0, fmt::format("{}-{}-{}", random.pick(kWords), random.pick(kWords), p));
    plan.addNamedFile(project, "package.json", smallFileSize(random, 4 * kKiB) + 300);
    plan.addNamedFile(project, "build.gradle", smallFileSize(random, 8 * kKiB) + 100);
    plan.addNamedFile(project, "setup.py", smallFileSize(random, 4 * kKiB) + 100);
    plan.addNamedFile(project, "README.md", smallFileSize(random, 16 * kKiB));

    const std::size_t modules = plan.addFolder(project, "node_modules");
    planDependencies(plan, random, modules, std::max<std::int64_t>(1, moduleFiles / 8), moduleFiles, 6, 16 * kKiB);

    const std::size_t src = plan.addFolder(project, "src");
    std::vector<std::size_t> sourceFolders{src};
    for (int i = 0; i < 8; ++i) {
      const std::size_t parent = sourceFolders[random.next() % sourceFolders.size()];
      sourceFolders.push_back(plan.addFolder(parent, fmt::format("{}{}", random.pick(kWords), i)));
    }
    for (int i = 0; i < 60; ++i) {
      plan.addFile(sourceFolders[random.next() % sourceFolders.size()], random.pick(kWords), random.pick(kSource),
                   smallFileSize(random, 16 * kKiB));
    }
    const std::size_t sourcePycache = plan.addFolder(sourceFolders[1], "__pycache__");
    for (int i = 0; i < 8; ++i) plan.addFile(sourcePycache, "mod", ".cpython-311.pyc", random.between(kKiB, 20 * kKiB));

    const std::size_t build = plan.addFolder(project, "build");
    std::array<std::size_t, 6> buildFolders{};
    buildFolders[0] = plan.addFolder(build, "classes");
    buildFolders[1] = plan.addFolder(buildFolders[0], "main");
    buildFolders[2] = plan.addFolder(build, "intermediates");
    buildFolders[3] = plan.addFolder(buildFolders[2], "javac");
    buildFolders[4] = plan.addFolder(build, "libs");
    buildFolders[5] = plan.addFolder(build, "tmp");
    for (int i = 0; i < 40; ++i) {
      plan.addFile(buildFolders[random.next() % buildFolders.size()], random.pick(kWords), ".class",
                   random.between(kKiB, 64 * kKiB));
    }

    const std::size_t gradle = plan.addFolder(project, ".gradle");
    const std::size_t gradleVersion = plan.addFolder(gradle, "8.5");
    const std::size_t hashes = plan.addFolder(gradleVersion, "fileHashes");
    const std::size_t cleanup = plan.addFolder(gradle, "buildOutputCleanup");
    for (int i = 0; i < 20; ++i) {
      plan.addFile(i % 3 == 0 ? cleanup : hashes, "state", ".bin", random.between(0, 32 * kKiB));
    }

    const std::size_t pycache = plan.addFolder(project, "__pycache__");
    for (int i = 0; i < 10; ++i) plan.addFile(pycache, "setup", ".cpython-311.pyc", random.between(kKiB, 20 * kKiB));
  }
}

// One folder holding every file, named by a content hash as thumbnail caches
// name theirs.
void planFlat(Plan& plan, Random& random, std::int64_t files, std::int64_t mostFileBytes) {
  for (std::int64_t i = 0; i < files; ++i) {
    plan.addNamedFile(0, fmt::format("{:016x}{:016x}.png", random.next(), random.next()),
                      smallFileSize(random, mostFileBytes) + 512);
  }
}

enum class Fill { write, allocate };

// Writes one file; false on failure (errno says why).
bool writeFile(const fs::path& path, std::int64_t size, Fill fill, const std::vector<char>& data, std::size_t offset) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  bool ok = true;
  if (size > 0 && fill == Fill::allocate) {
    const int rc = ::posix_fallocate(fd, 0, size);
    if (rc != 0) {
      errno = rc;
      ok = false;
    }
  } else {
    std::int64_t left = size;
    while (ok && left > 0) {
      const std::size_t start = offset % (data.size() / 2);
      const auto chunk =
          static_cast<std::size_t>(std::min<std::int64_t>(left, static_cast<std::int64_t>(data.size() / 2)));
      const ssize_t n = ::write(fd, data.data() + start, chunk);
      if (n <= 0) {
        ok = false;
        break;
      }
      left -= n;
      offset += static_cast<std::size_t>(n);
    }
  }
  const std::array<timespec, 2> times = {timespec{kFixedTime, 0}, timespec{kFixedTime, 0}};
  if (ok && ::futimens(fd, times.data()) != 0) ok = false;
  const int saved = errno;
  if (::close(fd) != 0 && ok) return false;
  errno = saved;
  return ok;
}

// Writes the plan below `top` with `threads` threads: folders first, in plan
// order (parents before children), then the files, then the folders' times.
bool writePlan(const Plan& plan, const fs::path& top, Fill fill, unsigned threads, std::uint64_t seed) {
  std::error_code ec;
  fs::create_directories(top, ec);
  if (ec) {
    std::fprintf(stderr, "make_tree: cannot create %s: %s\n", top.c_str(), ec.message().c_str());
    return false;
  }
  if (!fs::is_empty(top, ec) || ec) {
    std::fprintf(stderr, "make_tree: %s is not an empty folder\n", top.c_str());
    return false;
  }
  for (std::size_t i = 1; i < plan.folders().size(); ++i) {
    const fs::path path = top / plan.folders()[i].path;
    if (::mkdir(path.c_str(), 0755) != 0) {
      std::fprintf(stderr, "make_tree: mkdir %s: %s\n", path.c_str(), std::strerror(errno));
      return false;
    }
  }
  // Incompressible, repeatable content: twice the largest chunk, so a chunk
  // can start anywhere in the first half.
  std::vector<char> data(8 * kMiB);
  {
    Random random(seed ^ 0x5eedULL);
    for (auto& c : data) c = static_cast<char>(random.next() | 1);
  }
  std::atomic<bool> failed{false};
  std::atomic<std::size_t> next{0};
  {
    std::vector<std::jthread> workers;
    for (unsigned t = 0; t < threads; ++t) {
      workers.emplace_back([&] {
        constexpr std::size_t kBatch = 64;
        for (std::size_t start = next.fetch_add(kBatch); start < plan.files().size() && !failed;
             start = next.fetch_add(kBatch)) {
          for (std::size_t i = start; i < std::min(start + kBatch, plan.files().size()); ++i) {
            const File& f = plan.files()[i];
            const fs::path path = top / plan.folders()[f.folder].path / f.name;
            if (!writeFile(path, f.size, fill, data, i * 4099)) {
              std::fprintf(stderr, "make_tree: %s: %s\n", path.c_str(), std::strerror(errno));
              failed = true;
              return;
            }
          }
        }
      });
    }
  }
  if (failed) return false;
  const std::array<timespec, 2> times = {timespec{kFixedTime, 0}, timespec{kFixedTime, 0}};
  for (std::size_t i = plan.folders().size(); i-- > 0;) {
    const fs::path path = top / plan.folders()[i].path;
    if (::utimensat(AT_FDCWD, path.c_str(), times.data(), AT_SYMLINK_NOFOLLOW) != 0) {
      std::fprintf(stderr, "make_tree: times of %s: %s\n", path.c_str(), std::strerror(errno));
      return false;
    }
  }
  return true;
}

// Writes a chain of `depth` folders below `top`, each holding one small file,
// descriptor by descriptor: the deepest paths are longer than PATH_MAX. Its
// files are small, so they are written whole and their sizes come from the seed.
bool writeChain(const fs::path& top, int depth, std::uint64_t seed, std::int64_t& files, std::int64_t& bytes) {
  std::error_code ec;
  fs::create_directories(top, ec);
  if (ec || !fs::is_empty(top, ec) || ec) {
    std::fprintf(stderr, "make_tree: %s is not an empty folder\n", top.c_str());
    return false;
  }
  Random random(seed);
  const std::vector<char> data(16 * kKiB, 'x');
  const std::array<timespec, 2> times = {timespec{kFixedTime, 0}, timespec{kFixedTime, 0}};
  int at = ::open(top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  bool ok = at >= 0;
  for (int level = 0; ok && level < depth; ++level) {
    const auto size = static_cast<std::size_t>(smallFileSize(random, 8 * kKiB));
    const int fd =
        ::openat(at, fmt::format("file{}.txt", level).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    ok = fd >= 0 && ::write(fd, data.data(), size) == static_cast<ssize_t>(size) && ::futimens(fd, times.data()) == 0;
    if (fd >= 0) ::close(fd);
    ok = ok && ::mkdirat(at, "d", 0755) == 0;
    const int next = ok ? ::openat(at, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;
    ok = ok && next >= 0;
    ++files;
    bytes += static_cast<std::int64_t>(size);
    // A folder's time is set once nothing more is made in it.
    if (::futimens(at, times.data()) != 0) ok = false;
    ::close(at);
    at = next;
  }
  if (at >= 0) {
    ok = ok && ::futimens(at, times.data()) == 0;
    ::close(at);
  }
  if (!ok) std::fprintf(stderr, "make_tree: writing the chain in %s: %s\n", top.c_str(), std::strerror(errno));
  return ok;
}

std::string gib(std::int64_t bytes) { return fmt::format("{:.2f} GiB", static_cast<double>(bytes) / kGiB); }

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Writes a generated file tree for the benchmarks; the same seed and sizes give the same tree."};
  std::string kind;
  std::string dir;
  std::uint64_t seed = 1;
  std::int64_t files = 0;
  std::int64_t folders = 40000;
  int maxDepth = 8;
  std::int64_t mostKiB = 16;
  std::int64_t leastCacheKiB = 64;
  std::int64_t mostCacheKiB = 4096;
  double capGiB = 8;
  std::int64_t projects = 300;
  std::int64_t moduleFiles = 2000;
  int chainDepth = 2000;
  std::string fillName;
  unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1U, 8U);
  app.add_option("kind", kind, "deps, cache, workspace, flat or chain")
      ->required()
      ->check(CLI::IsMember({"deps", "cache", "workspace", "flat", "chain"}));
  app.add_option("dir", dir, "the folder to write (missing or empty)")->required();
  app.add_option("--seed", seed, "seed of the plan");
  app.add_option("--files", files, "files (deps: 400000, cache: 50000, flat: 200000)");
  app.add_option("--folders", folders, "deps: folders");
  app.add_option("--max-depth", maxDepth, "deps: deepest folder level")->check(CLI::Range(3, 64));
  app.add_option("--max-kib", mostKiB, "deps: largest file, KiB");
  app.add_option("--min-cache-kib", leastCacheKiB, "cache: smallest file, KiB");
  app.add_option("--max-cache-kib", mostCacheKiB, "cache: largest file, KiB");
  app.add_option("--cap-gib", capGiB, "cache: at most this many GiB in all (0: no cap)");
  app.add_option("--projects", projects, "workspace: projects");
  app.add_option("--module-files", moduleFiles, "workspace: files in each node_modules");
  app.add_option("--depth", chainDepth, "chain: folders in the chain")->check(CLI::Range(1, 100000));
  app.add_option("--fill", fillName, "write (real data) or allocate (fallocate); cache allocates, others write")
      ->check(CLI::IsMember({"write", "allocate"}));
  app.add_option("--threads", threads, "writer threads")->check(CLI::Range(1, 64));
  CLI11_PARSE(app, argc, argv);

  if (kind == "chain") {
    std::int64_t written = 0;
    std::int64_t bytes = 0;
    if (!writeChain(dir, chainDepth, seed, written, bytes)) return 1;
    std::printf("chain %s: %d folders, %lld files, %s of data (written), seed %llu\n", dir.c_str(), chainDepth,
                static_cast<long long>(written), gib(bytes).c_str(), static_cast<unsigned long long>(seed));
    return 0;
  }
  Plan plan;
  Random random(seed);
  std::string note;
  Fill fill = Fill::write;
  if (kind == "deps") {
    if (files == 0) files = 400000;
    planDependencies(plan, random, 0, folders, files, maxDepth, mostKiB * kKiB);
  } else if (kind == "cache") {
    if (files == 0) files = 50000;
    fill = Fill::allocate;
    double scaledBy = 1;
    planCache(plan, random, files, leastCacheKiB * kKiB, mostCacheKiB * kKiB,
              static_cast<std::int64_t>(capGiB * static_cast<double>(kGiB)), scaledBy);
    if (scaledBy < 1) {
      note = fmt::format(", sizes drawn {} KiB..{} KiB then scaled by {:.3f} to the {:g} GiB cap", leastCacheKiB,
                         mostCacheKiB, scaledBy, capGiB);
    }
  } else if (kind == "flat") {
    if (files == 0) files = 200000;
    planFlat(plan, random, files, mostKiB * kKiB);
  } else {
    planWorkspace(plan, random, projects, moduleFiles);
  }
  if (!fillName.empty()) fill = fillName == "write" ? Fill::write : Fill::allocate;

  if (!writePlan(plan, dir, fill, threads, seed)) return 1;
  std::printf("%s %s: %zu folders, %zu files, %s of data%s (%s), seed %llu, digest %016llx\n", kind.c_str(),
              dir.c_str(), plan.folders().size() - 1, plan.files().size(), gib(plan.bytes()).c_str(), note.c_str(),
              fill == Fill::write ? "written" : "allocated", static_cast<unsigned long long>(seed),
              static_cast<unsigned long long>(plan.digest()));
  return 0;
}
