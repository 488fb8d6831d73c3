#pragma once

#include <QString>
#include <string>
#include <string_view>

#include "util/l10n.hpp"

namespace vorn {

// The library's UTF-8 text as Qt text.
inline QString qt(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// The looked-up text of a key, as Qt text.
template <class... Args>
QString localized(std::string_view key, const Args&... args) {
  return qt(L10n::t(key, args...));
}

}  // namespace vorn
