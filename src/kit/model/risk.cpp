#include "model/risk.hpp"

#include <array>
#include <utility>

namespace vorn {
namespace {

template <class E, size_t N>
std::optional<E> lookup(const std::array<std::pair<E, std::string_view>, N>& table, std::string_view raw) {
  for (const auto& [value, name] : table) {
    if (name == raw) return value;
  }
  return std::nullopt;
}

constexpr std::array<std::pair<Level, std::string_view>, 3> levels{
    {{Level::safe, "safe"}, {Level::moderate, "moderate"}, {Level::aggressive, "aggressive"}}};
constexpr std::array<std::pair<Reversibility, std::string_view>, 2> reversibilities{
    {{Reversibility::regenerable, "regenerable"}, {Reversibility::userData, "userData"}}};
constexpr std::array<std::pair<RegenCost, std::string_view>, 3> costs{
    {{RegenCost::rebuild, "rebuild"}, {RegenCost::reindex, "reindex"}, {RegenCost::redownload, "redownload"}}};

}  // namespace

std::string_view rawValue(Level level) { return levels.at(static_cast<size_t>(level)).second; }
std::string_view rawValue(Reversibility reversibility) {
  return reversibilities.at(static_cast<size_t>(reversibility)).second;
}
std::string_view rawValue(RegenCost cost) { return costs.at(static_cast<size_t>(cost)).second; }

template <>
std::optional<Level> fromRawValue<Level>(std::string_view raw) {
  return lookup(levels, raw);
}
template <>
std::optional<Reversibility> fromRawValue<Reversibility>(std::string_view raw) {
  return lookup(reversibilities, raw);
}
template <>
std::optional<RegenCost> fromRawValue<RegenCost>(std::string_view raw) {
  return lookup(costs, raw);
}

}  // namespace vorn
