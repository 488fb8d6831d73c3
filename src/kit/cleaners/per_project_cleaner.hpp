#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "cleaners/cleaner.hpp"

namespace vorn {

// Build artefacts inside the user's project folders (dependency folders, build
// outputs, tool caches), recognised by folder name and reported as one target
// per artefact name across every project.
class PerProjectCleaner final : public Cleaner {
 public:
  // One kind of artefact folder.
  struct ArtifactSpec {
    // The exact, case-sensitive folder name; one ending in "*" names every
    // folder that starts with what comes before it ("cmake-build-*"). An exact
    // name is matched before any such pattern.
    std::string dirName;
    Level level;
    Reversibility reversibility;
    RegenCost regenCost;
    // Marker patterns that the entries beside the artefact (in its project
    // folder) must all satisfy; empty means no condition. A pattern holds
    // alternatives separated by "|": "*.ext" is satisfied by any name ending
    // in ".ext", anything else only by that exact name.
    std::vector<std::string> requiresSibling;
    // Names that must all exist inside the artefact folder itself (a virtual
    // environment is known by its own pyvenv.cfg); empty means no condition.
    std::vector<std::string> requiresInside = {};
  };

  // Artefacts modified less than keepRecentDays before now are left alone.
  // When two specs share a dirName the first one counts. The walk runs on the
  // sizer's walkers, up to maxThreads of them at once; 0 means one per core,
  // at most eight. The folders found are measured by the other walkers beside
  // the walk, maxThreads at once (0: as many as keep the walkers busy).
  PerProjectCleaner(std::vector<std::filesystem::path> roots, std::vector<ArtifactSpec> specs,
                    std::int64_t keepRecentDays, std::chrono::system_clock::time_point now, unsigned maxThreads = 0);

  // The same cleaner leaving out the given folders (as the user wrote them,
  // compared in normal form): they are not walked, and an artefact folder that
  // is one of them, lies in one or holds one is not reported.
  PerProjectCleaner withExclusions(std::vector<std::filesystem::path> exclusions) const;

  // The same cleaner knowing the home folder: a "build" folder's links are
  // followed, in the search for a release archive, only into home and the
  // roots (without it, only the roots).
  PerProjectCleaner withHome(std::filesystem::path home) const;

  // The 35 standard artefact kinds, in their order.
  static std::vector<ArtifactSpec> standardSpecs();
  // The catalogue's artefact kinds: the standard ones, then those of Rust,
  // Maven, CLion, Python virtual environments, Haskell, Elm, Zig, Android
  // native builds and Jekyll.
  static std::vector<ArtifactSpec> catalogueSpecs();

  // Whether a folder holding entries of these names is a project: it holds
  // a repository (.git) or a package.json, or its entries meet the marker
  // patterns of one of the catalogue's artefact kinds (Cargo.toml, pom.xml,
  // CMakeLists.txt, *.csproj…).
  static bool isProjectFolder(const std::vector<std::string>& names);
  // Whether the open folder fd (which stays open) is a project or holds one
  // right inside it; links inside are not followed.
  static bool holdsProject(int fd);
  // The same for the folder at path, itself not followed when a link; false
  // when it cannot be opened.
  static bool holdsProject(const std::filesystem::path& folder);

  const std::string& id() const override { return id_; }
  const std::string& name() const override { return name_; }
  Family family() const override { return Family::perProject; }
  const std::vector<std::filesystem::path>& roots() const { return roots_; }
  const std::vector<ArtifactSpec>& specs() const { return specs_; }
  std::int64_t keepRecentDays() const { return keepRecentDays_; }
  const std::vector<std::filesystem::path>& exclusions() const { return exclusions_; }
  std::chrono::system_clock::time_point now() const { return now_; }

  // One target per artefact name with at least one byte, in the order of specs: id
  // "per-project-<dirName>", the folders sorted by root then path, each folder
  // listed once however many roots reach it. Version-control internals,
  // installed-package trees and Python virtual environments are never
  // entered. A "build" folder that holds a release archive (an .xcarchive or
  // .aab, in it or behind a link in it), or one whose links lead further
  // than that search goes (more than 50,000 entries or 32 levels behind them,
  // or out of home and the roots), is kept: it is listed in its target's
  // leftOut() with why, and a target of which every folder is kept is still
  // returned, refused. Never fails; what cannot be read is left out.
  std::vector<CleanTarget> scan() const override;
  // Counts the artefact folders left out only for having changed within
  // keepRecentDays: those a period of 0 days would add (each folder once,
  // none that another test leaves out).
  std::vector<CleanTarget> scanCountingHeldBack(HeldBack& heldBack) const override;

 private:
  std::string id_ = "per-project";
  std::string name_ = "Artefactos por proyecto";
  std::vector<std::filesystem::path> roots_;
  std::vector<ArtifactSpec> specs_;
  std::int64_t keepRecentDays_;
  std::chrono::system_clock::time_point now_;
  unsigned maxThreads_;
  std::vector<std::filesystem::path> exclusions_;
  std::filesystem::path home_;
};

}  // namespace vorn
