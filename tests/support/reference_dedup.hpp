#pragma once

#include <string>
#include <vector>

#include "model/clean_target.hpp"

namespace vorn::test {

// How often each step of the de-duplication rule decided, to show that a set
// of inputs reaches every one of them.
struct DedupOutcomes {
  int commands = 0;
  int kept = 0;
  int lostAll = 0;
  int measuredEmpty = 0;
  int reduced = 0;
};

// The de-duplication rule in its plain nested form: every URL compared with
// every URL of every other target, nothing indexed. Scanner::dedup must agree
// with it on every input; outcomes, when given, counts what decided.
std::vector<CleanTarget> referenceDedup(const std::vector<CleanTarget>& targets, DedupOutcomes* outcomes = nullptr);

// Every field of a target on one line, so that lists compare whole and
// mismatches read plainly.
std::string describe(const CleanTarget& target);
std::vector<std::string> describe(const std::vector<CleanTarget>& targets);

}  // namespace vorn::test
