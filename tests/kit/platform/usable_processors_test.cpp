#include "platform/usable_processors.hpp"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

#ifdef __linux__
#include <sched.h>
#endif

namespace vorn {
namespace {

TEST(UsableProcessors, FollowsTheAffinityOfTheProcess) {
#ifdef __linux__
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    cpu_set_t one;
    CPU_ZERO(&one);
    if (::sched_getaffinity(0, sizeof one, &one) != 0) ::_exit(2);
    int first = 0;
    while (!CPU_ISSET(first, &one)) ++first;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    if (::sched_setaffinity(0, sizeof one, &one) != 0) ::_exit(2);
    ::_exit(usableProcessors() == 1 ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "a process bound to one processor counts one";
#endif
  const unsigned here = usableProcessors();
  EXPECT_GE(here, 1U);
  EXPECT_LE(here, std::max(1U, std::thread::hardware_concurrency()));
}

}  // namespace
}  // namespace vorn
