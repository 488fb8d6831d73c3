// A full clean-domain scan of the running user's environment (HOME, TMPDIR,
// the configuration file), the work of `vorn scan --json`: the clean service's
// scan (the registry's cleaners of the enabled families, de-duplicated),
// largest first, encoded as the scan-plan document. Prints the bytes found
// first, then the number of targets and the document's length. Stands in for
// the command-line tool where that cannot scan yet.
#include <algorithm>
#include <cstdio>
#include <memory>

#include "engine/clean_service.hpp"
#include "engine/process_probe.hpp"
#include "engine/scan_plan_json.hpp"
#include "model/environment.hpp"

int main() {
  const vorn::CleanService service(vorn::Environment::live(), std::make_shared<vorn::LiveProcessProbe>());
  auto targets = service.scan();
  std::ranges::stable_sort(targets, [](const auto& a, const auto& b) { return a.sizeBytes() > b.sizeBytes(); });
  const vorn::ScanPlanJSON plan(targets);
  const auto document = plan.encoded();
  std::printf("%lld bytes in %zu targets, a scan-plan document of %zu bytes\n",
              static_cast<long long>(plan.totalBytes()), targets.size(), document.size());
}
