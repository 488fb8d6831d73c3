#include "versiongate/secret_service_store.hpp"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "support/scoped_env.hpp"
#include "support/temp_tree.hpp"

namespace vorn {
namespace {

// A round trip through a store that cannot reach a Secret Service: nothing is
// read, the write is dropped, and nothing is printed.
void expectBehavesAsEmpty(SecretServiceStore& store, const std::string& label) {
  testing::internal::CaptureStderr();
  testing::internal::CaptureStdout();
  EXPECT_EQ(store.string("minVersionCached"), std::nullopt) << label;
  store.set("1.0", "minVersionCached");
  EXPECT_EQ(store.string("minVersionCached"), std::nullopt) << label;
  store.set(std::nullopt, "minVersionCached");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << label;
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << label;
}

TEST(SecretServiceStore, WithoutAReachableBusItIsEmptyAndSilent) {
  test::TempTree tree;
  tree.dir("runtime");
  struct Case {
    const char* label;
    std::optional<std::string> busAddress;
  };
  const std::vector<Case> cases{
      {"no such socket", "unix:path=" + (tree / "no-such-socket").string()},
      {"malformed address", "not an address"},
      // Without an address or a per-user bus socket, no bus is started.
      {"no address", std::nullopt},
  };
  const test::ScopedEnv runtime("XDG_RUNTIME_DIR", (tree / "runtime").string());
  const test::ScopedEnv display("DISPLAY", std::nullopt);
  for (const auto& c : cases) {
    const test::ScopedEnv bus("DBUS_SESSION_BUS_ADDRESS", c.busAddress);
    SecretServiceStore store("dev.vorn.test");
    expectBehavesAsEmpty(store, c.label);
  }
}

// A bus socket that accepts connections and never answers, like a hung
// daemon: every operation gives up after its time-out.
TEST(SecretServiceStore, ABusThatNeverAnswersIsGivenUpOn) {
  test::TempTree tree;
  const auto path = tree / "silent-bus";
  const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(listener, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  ASSERT_LT(path.string().size(), sizeof(address.sun_path));
  std::strcpy(address.sun_path, path.c_str());
  ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
  ASSERT_EQ(::listen(listener, 16), 0);

  const test::ScopedEnv bus("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + path.string());
  SecretServiceStore store("dev.vorn.test", std::chrono::milliseconds(50));
  expectBehavesAsEmpty(store, "silent bus");
  ::close(listener);
}

}  // namespace
}  // namespace vorn
