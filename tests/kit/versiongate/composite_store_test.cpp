#include "versiongate/composite_store.hpp"

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "versiongate/in_memory_store.hpp"

namespace vorn {
namespace {

using Contents = std::map<std::string, std::string, std::less<>>;

// Records the writes it receives, so a test can tell a repair from no write.
class CountingStore final : public KeyValueStore {
 public:
  explicit CountingStore(Contents contents) : inner_(std::move(contents)) {}
  std::optional<std::string> string(std::string_view key) const override { return inner_.string(key); }
  void set(std::optional<std::string> value, std::string_view key) override {
    ++writes;
    inner_.set(std::move(value), key);
  }
  int writes = 0;

 private:
  InMemoryStore inner_;
};

TEST(CompositeStore, ReadTakesTheFirstValueAndFillsTheStoresWithout) {
  struct Case {
    const char* name;
    std::vector<std::optional<std::string>> before;  // per store, under "k"
    std::optional<std::string> read;
    std::vector<std::optional<std::string>> after;
    std::vector<int> writes;
  };
  const std::vector<Case> cases{
      {"only the primary", {"1.0", std::nullopt}, "1.0", {"1.0", "1.0"}, {0, 1}},
      {"only the synchronised", {std::nullopt, "2.0"}, "2.0", {"2.0", "2.0"}, {1, 0}},
      {"both agree", {"1.0", "1.0"}, "1.0", {"1.0", "1.0"}, {0, 0}},
      {"both differ: primary wins, nothing overwritten", {"1.0", "2.0"}, "1.0", {"1.0", "2.0"}, {0, 0}},
      {"neither", {std::nullopt, std::nullopt}, std::nullopt, {std::nullopt, std::nullopt}, {0, 0}},
      {"three, middle one holds", {std::nullopt, "3.0", std::nullopt}, "3.0", {"3.0", "3.0", "3.0"}, {1, 0, 1}},
      {"three, last two differ", {std::nullopt, "3.0", "4.0"}, "3.0", {"3.0", "3.0", "4.0"}, {1, 0, 0}},
  };
  for (const auto& c : cases) {
    std::vector<std::shared_ptr<CountingStore>> stores;
    std::vector<std::shared_ptr<KeyValueStore>> list;
    for (const auto& value : c.before) {
      Contents contents{{"other", "x"}};
      if (value) contents.emplace("k", *value);
      stores.push_back(std::make_shared<CountingStore>(contents));
      list.push_back(stores.back());
    }
    const CompositeStore composite(list);
    EXPECT_EQ(composite.string("k"), c.read) << c.name;
    for (size_t i = 0; i < stores.size(); ++i) {
      EXPECT_EQ(stores[i]->string("k"), c.after[i]) << c.name << ", store " << i;
      EXPECT_EQ(stores[i]->writes, c.writes[i]) << c.name << ", store " << i;
      EXPECT_EQ(stores[i]->string("other"), "x") << c.name << ", store " << i;
    }
  }
}

TEST(CompositeStore, WriteGoesToEveryStore) {
  const auto primary = std::make_shared<InMemoryStore>(Contents{{"k", "1.0"}});
  const auto synchronised = std::make_shared<InMemoryStore>(Contents{{"k", "2.0"}, {"other", "x"}});
  CompositeStore composite({primary, synchronised});

  composite.set("3.0", "k");
  EXPECT_EQ(primary->string("k"), "3.0");
  EXPECT_EQ(synchronised->string("k"), "3.0");

  composite.set(std::nullopt, "k");
  EXPECT_EQ(primary->string("k"), std::nullopt);
  EXPECT_EQ(synchronised->string("k"), std::nullopt);
  EXPECT_EQ(composite.string("k"), std::nullopt);
  EXPECT_EQ(synchronised->string("other"), "x");
}

TEST(CompositeStore, HoldersOfAnInMemoryStoreShareIt) {
  const auto shared = std::make_shared<InMemoryStore>();
  CompositeStore first({shared});
  const CompositeStore second({shared, nullptr});
  first.set("1.0", "k");
  EXPECT_EQ(second.string("k"), "1.0");
  EXPECT_EQ(second.stores().size(), 1U);
  EXPECT_EQ(CompositeStore({}).string("k"), std::nullopt);
}

}  // namespace
}  // namespace vorn
