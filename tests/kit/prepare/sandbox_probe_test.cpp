/*
 * Checks how a running sandboxed app is recognised: first with a real forked process whose root
 * holds a .flatpak-info file, then with a stub that answers from a fixed set. The info file must
 * exist before the fork, and the live probe is asked only once the child has reported its change
 * of root. A last test pins which texts the key file parser accepts.
 */
#include "prepare/sandbox_probe.hpp"

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "prepare/key_file.hpp"
#include "support/temp_tree.hpp"

namespace vorn {
namespace {

using test::TempTree;

// A real process whose root is a folder holding the "/.flatpak-info" a
// Flatpak sandbox has: what the live probe must recognise.
class SandboxedProcess {
 public:
  // Waits for the child's one-byte answer, so the probe is never asked before the new root is in
  // place.
  explicit SandboxedProcess(const std::filesystem::path& root) {
    int ready[2];
    if (::pipe(ready) != 0 || ::pipe(hold_) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(ready[0]);
      ::close(hold_[1]);
      // chroot needs privileges and leaves the working directory where it was, hence the chdir
      // into the new root.
      const char answer = ::chroot(root.c_str()) == 0 && ::chdir("/") == 0 ? 'y' : 'n';
      (void)!::write(ready[1], &answer, 1);
      char byte;
      (void)!::read(hold_[0], &byte, 1);  // until the test lets go
      ::_exit(0);
    }
    ::close(ready[1]);
    ::close(hold_[0]);
    char answer = 'n';
    // A child that dies early closes its end of the pipe, read returns 0 and started_ stays false.
    if (pid_ > 0 && ::read(ready[0], &answer, 1) == 1) started_ = answer == 'y';
    ::close(ready[0]);
  }
  ~SandboxedProcess() {
    ::close(hold_[1]);
    if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
  }
  SandboxedProcess(const SandboxedProcess&) = delete;
  SandboxedProcess& operator=(const SandboxedProcess&) = delete;

  bool started() const { return started_; }

 private:
  pid_t pid_ = -1;
  int hold_[2] = {-1, -1};
  bool started_ = false;
};

TEST(SandboxProbeTest, LiveProbeFindsAProcessInsideAFlatpakSandbox) {
  TempTree tree;
  tree.write("sandbox/.flatpak-info",
             "[Application]\nname=org.example.Sandboxed\nruntime=runtime/org.example.Platform/x86_64/1\n\n"
             "[Instance]\ninstance-id=1234\n");
  const LiveSandboxProbe probe;
  // Asked before the process exists, so the later true can only come from it.
  EXPECT_FALSE(probe.isRunningInSandbox("org.example.Sandboxed"));
  const SandboxedProcess process(tree / "sandbox");
  if (!process.started()) GTEST_SKIP() << "cannot change a process's root here";
  EXPECT_TRUE(probe.isRunningInSandbox("org.example.Sandboxed"));
  // The runtime's name and a mere prefix of the app's name must not match.
  EXPECT_FALSE(probe.isRunningInSandbox("org.example.Platform"));
  EXPECT_FALSE(probe.isRunningInSandbox("org.example"));
  EXPECT_FALSE(probe.isRunningInSandbox(""));
}

TEST(SandboxProbeTest, StubAnswersFromItsSet) {
  const StubSandboxProbe probe({"org.example.App"});
  EXPECT_TRUE(probe.isRunningInSandbox("org.example.App"));
  EXPECT_FALSE(probe.isRunningInSandbox("org.example"));
}

TEST(KeyFileTest, GroupsValuesAndWhatIsNoKeyFile) {
  const auto file =
      KeyFile::parse("# comment\n[Installation \"extra\"]\nPath=/mnt/x\nDisplayName=Extra \\s\n\n[B]\nk=v\n");
  ASSERT_TRUE(file);
  EXPECT_EQ(file->groups(), (std::vector<std::string>{"Installation \"extra\"", "B"}));
  EXPECT_EQ(file->value("Installation \"extra\"", "Path"), "/mnt/x");
  // "\s" stands for a space, so the value ends in two.
  EXPECT_EQ(file->value("Installation \"extra\"", "DisplayName"), "Extra  ");
  EXPECT_EQ(file->value("B", "Path"), std::nullopt);
  for (const char* text : {"Path=/x\n", "[Open\nk=v\n", "[A]\njust words\n"})
    EXPECT_FALSE(KeyFile::parse(text)) << text;
  EXPECT_TRUE(KeyFile::parse(""));
}

}  // namespace
}  // namespace vorn
