#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "fuzz/fuzz_target.hpp"

namespace vorn::fuzz {
namespace {

std::map<std::string, TargetFn, std::less<>>& targets() {
  static std::map<std::string, TargetFn, std::less<>> all;
  return all;
}

}  // namespace

bool registerTarget(std::string_view name, TargetFn fn) {
  targets().emplace(std::string(name), fn);
  return true;
}

namespace {

class CorpusReplay : public testing::Test {
 public:
  CorpusReplay(std::string target, std::filesystem::path file) : target_(std::move(target)), file_(std::move(file)) {}
  void TestBody() override {
    std::ifstream in(file_, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    targets().at(target_)(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  }

 private:
  std::string target_;
  std::filesystem::path file_;
};

}  // namespace
}  // namespace vorn::fuzz

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  const std::filesystem::path corpus = std::filesystem::path(VORN_SOURCE_DIR) / "tests" / "fuzz" / "corpus";
  for (const auto& [name, fn] : vorn::fuzz::targets()) {
    std::vector<std::filesystem::path> files;
    if (std::filesystem::is_directory(corpus / name)) {
      for (const auto& entry : std::filesystem::directory_iterator(corpus / name)) files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    // An empty input is always part of the replay.
    testing::RegisterTest("FuzzReplay", (name + ".empty").c_str(), nullptr, nullptr, __FILE__, __LINE__,
                          [fn = fn]() -> testing::Test* {
                            struct Empty : testing::Test {
                              explicit Empty(vorn::fuzz::TargetFn f) : f_(f) {}
                              void TestBody() override { f_(nullptr, 0); }
                              vorn::fuzz::TargetFn f_;
                            };
                            return new Empty(fn);
                          });
    for (const auto& file : files) {
      testing::RegisterTest(
          "FuzzReplay", (name + "." + file.filename().string()).c_str(), nullptr, nullptr, __FILE__, __LINE__,
          [name = name, file]() -> testing::Test* { return new vorn::fuzz::CorpusReplay(name, file); });
    }
  }
  return RUN_ALL_TESTS();
}
