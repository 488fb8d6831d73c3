#include "versiongate/version_gate.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "support/scoped_env.hpp"
#include "util/build_settings.hpp"
#include "versiongate/composite_store.hpp"
#include "versiongate/in_memory_store.hpp"
#include "versiongate/secret_service_store.hpp"
#include "versiongate/state_file_store.hpp"

namespace vorn {
namespace {

TEST(VersionGate, IsOlder) {
  struct Case {
    const char* a;
    const char* b;
    bool older;  // a < b
    bool newer;  // b < a
  };
  const std::vector<Case> cases{
      {"1.9", "1.10", true, false},  // numbers, not text
      {"1.2", "1.2.0", false, false},
      {"1.2.0-beta", "1.2.0", false, false},  // "0-beta" counts as 0
      {"1.2.1-beta", "1.2.1", true, false},   // ... even where the release has 1
      {"2", "1.9.9", false, true},
      {"1..2", "1.2", false, false},
      {".1.2.", "1.2", false, false},
      {"1..2", "1.3", true, false},
      {"", "0", false, false},
      {"", "", false, false},
      {"...", "0.0", false, false},
      {"", "0.0.1", true, false},
      {"+1", "1", false, false},
      {"-1", "0", true, false},
      {"1.-1", "1", true, false},
      {"1.+2", "1.2", false, false},
      {"+", "0", false, false},
      {"-", "0", false, false},
      {"+-1", "0", false, false},
      {"1 ", "1", true, false},  // a space does not parse
      {" 1", "1", true, false},
      {"1a", "1", true, false},
      {"0x10", "0", false, false},
      {"007.1", "7.1", false, false},
      {"9223372036854775807", "9223372036854775806", false, true},
      {"9223372036854775808", "0", false, false},  // overflow counts as 0
      {"9223372036854775808", "1", true, false},
      {"-9223372036854775808", "-9223372036854775807", true, false},
      {"-9223372036854775809", "0", false, false},
      {"\xd9\xa1.0", "0", false, false},   // ARABIC-INDIC DIGIT ONE is no digit
      {"\xef\xbc\x92", "1", true, false},  // nor is FULLWIDTH DIGIT TWO
      {"1.0.0.0.1", "1", false, true},
      {"10.0", "9.99", false, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(VersionGate::isOlder(c.a, c.b), c.older) << c.a << " < " << c.b;
    EXPECT_EQ(VersionGate::isOlder(c.b, c.a), c.newer) << c.b << " < " << c.a;
  }
}

TEST(MinVersionInfo, Decoding) {
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases{
      {R"({"minVersion": "1.4.2"})", "1.4.2"},
      {R"({"minVersion": "1.4.2", "notes": ["x"], "n": 3})", "1.4.2"},  // extra members are ignored
      {R"(  {"minVersion": ""} )", ""},
      {R"({"minVersion": " 2.0-rc "})", " 2.0-rc "},  // kept exactly as received
      {R"({"minVersion": 2})", std::nullopt},
      {R"({"minVersion": 2.0})", std::nullopt},
      {R"({"minVersion": null})", std::nullopt},
      {R"({"minVersion": ["1.0"]})", std::nullopt},
      {R"({"minversion": "1.0"})", std::nullopt},
      {R"({})", std::nullopt},
      {R"(["1.0"])", std::nullopt},
      {R"("1.0")", std::nullopt},
      {R"({"minVersion": "1.0"} trailing)", std::nullopt},
      {"<html>502 Bad Gateway</html>", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [text, expected] : cases) {
    const auto decoded = MinVersionInfo::decode(text);
    EXPECT_EQ(decoded, expected ? std::optional(MinVersionInfo{*expected}) : std::nullopt) << text;
  }
  const MinVersionInfo info{"3.1"};
  EXPECT_EQ(info.encoded(), R"({"minVersion":"3.1"})");
  EXPECT_EQ(MinVersionInfo::decode(info.encoded()), info);
}

std::string document(const std::string& minVersion) { return R"({"minVersion": ")" + minVersion + R"("})"; }

// A gate over a shared in-memory cache whose next download the test chooses.
struct GateFixture {
  std::shared_ptr<InMemoryStore> cache = std::make_shared<InMemoryStore>();
  std::optional<std::string> download;  // nothing: offline
  int fetches = 0;

  VersionGate gate(const std::string& currentVersion) {
    return VersionGate(currentVersion, cache, [this] {
      ++fetches;
      return download;
    });
  }
  std::optional<std::string> cached() const { return cache->string(VersionGate::cacheKey); }
};

TEST(VersionGate, CheckDecidesByTheFreshDocumentElseByTheCache) {
  struct Case {
    const char* current;
    std::optional<std::string> cachedBefore;
    std::optional<std::string> download;
    VersionStatus status;
    std::optional<std::string> cachedAfter;
  };
  const std::vector<Case> cases{
      // A fresh minimum wins over the cache and replaces it, also when lower.
      {"1.9", std::nullopt, document("1.10"), VersionStatus::mustUpdate, "1.10"},
      {"1.2", std::nullopt, document("1.2.0"), VersionStatus::ok, "1.2.0"},
      {"1.2.0-beta", "9.0", document("1.2.0"), VersionStatus::ok, "1.2.0"},
      {"2", "1.0", document("1.9.9"), VersionStatus::ok, "1.9.9"},
      {"1.0", "0.5", document("2.0"), VersionStatus::mustUpdate, "2.0"},
      {"0.0.0", std::nullopt, document("0.0.1"), VersionStatus::mustUpdate, "0.0.1"},
      {"1.0", "1.0", R"({"minVersion": "1.1", "released": "2030-01-01"})", VersionStatus::mustUpdate, "1.1"},
      // Offline or undecodable: the cache decides and stays as it was.
      {"1.0", std::nullopt, std::nullopt, VersionStatus::ok, std::nullopt},
      {"1.0", "9.0", std::nullopt, VersionStatus::mustUpdate, "9.0"},
      {"9.0", "9.0", std::nullopt, VersionStatus::ok, "9.0"},
      {"1.0", "9.0", R"({"minVersion": 1})", VersionStatus::mustUpdate, "9.0"},
      {"1.0", std::nullopt, R"({"minVersion": 9})", VersionStatus::ok, std::nullopt},
      {"1.0", "9.0", "<html>captive portal</html>", VersionStatus::mustUpdate, "9.0"},
      {"1.0", "0.1", "", VersionStatus::ok, "0.1"},
  };
  for (const auto& c : cases) {
    GateFixture fixture;
    fixture.cache->set(c.cachedBefore, VersionGate::cacheKey);
    fixture.download = c.download;
    const std::string label = std::string(c.current) + " / " + c.download.value_or("(offline)");
    EXPECT_EQ(fixture.gate(c.current).check(), c.status) << label;
    EXPECT_EQ(fixture.cached(), c.cachedAfter) << label;
    EXPECT_EQ(fixture.fetches, 1) << label;
  }
}

TEST(VersionGate, OfflineAfterAFetchKeepsTheRequirementUntilALowerOneIsFetched) {
  GateFixture fixture;
  const VersionGate gate = fixture.gate("1.5");
  EXPECT_EQ(gate.check(), VersionStatus::ok);  // nothing ever cached

  fixture.download = document("9.0");
  EXPECT_EQ(gate.check(), VersionStatus::mustUpdate);
  fixture.download = std::nullopt;
  EXPECT_EQ(gate.check(), VersionStatus::mustUpdate);
  fixture.download = R"({"minVersion": 1.0})";
  EXPECT_EQ(gate.check(), VersionStatus::mustUpdate);
  EXPECT_EQ(fixture.cached(), "9.0");

  fixture.download = document("1.0");
  EXPECT_EQ(gate.check(), VersionStatus::ok);
  EXPECT_EQ(fixture.cached(), "1.0");
  fixture.download = std::nullopt;
  EXPECT_EQ(gate.check(), VersionStatus::ok);
}

TEST(VersionGate, WithoutFetchOrStoreTheGateStillAnswers) {
  const auto cache = std::make_shared<InMemoryStore>();
  cache->set("2.0", VersionGate::cacheKey);
  EXPECT_EQ(VersionGate("1.0", cache, nullptr).check(), VersionStatus::mustUpdate);
  EXPECT_EQ(VersionGate("1.0", nullptr, [] { return std::optional(document("2.0")); }).check(),
            VersionStatus::mustUpdate);
  EXPECT_EQ(VersionGate("1.0", nullptr, nullptr).check(), VersionStatus::ok);
}

TEST(VersionGate, TheLiveCacheIsTheSecretServiceFirstThenTheStateFile) {
  const test::ScopedEnv home("HOME", "/home/u");
  const test::ScopedEnv state("XDG_STATE_HOME", "/home/u/xdg/state");
  const auto composite = std::dynamic_pointer_cast<CompositeStore>(VersionGate::liveStore());
  ASSERT_NE(composite, nullptr);
  ASSERT_EQ(composite->stores().size(), 2U);
  const auto secrets = std::dynamic_pointer_cast<SecretServiceStore>(composite->stores()[0]);
  ASSERT_NE(secrets, nullptr);
  EXPECT_EQ(secrets->service(), BuildSettings::bundleId);
  const auto file = std::dynamic_pointer_cast<StateFileStore>(composite->stores()[1]);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->file(), "/home/u/xdg/state/vorn/store.json");
}

}  // namespace
}  // namespace vorn
