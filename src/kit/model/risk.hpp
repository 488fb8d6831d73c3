#pragma once

#include <optional>
#include <string_view>

namespace vorn {

// The risk of removing a target, in rising order.
enum class Level { safe, moderate, aggressive };

// Whether the data comes back by itself.
enum class Reversibility { regenerable, userData };

// What bringing the data back costs.
enum class RegenCost { rebuild, reindex, redownload };

// Raw strings equal the case names; construction from a raw string is exact
// and case-sensitive.
std::string_view rawValue(Level level);
std::string_view rawValue(Reversibility reversibility);
std::string_view rawValue(RegenCost cost);

template <class E>
std::optional<E> fromRawValue(std::string_view raw);
template <>
std::optional<Level> fromRawValue<Level>(std::string_view raw);
template <>
std::optional<Reversibility> fromRawValue<Reversibility>(std::string_view raw);
template <>
std::optional<RegenCost> fromRawValue<RegenCost>(std::string_view raw);

}  // namespace vorn
