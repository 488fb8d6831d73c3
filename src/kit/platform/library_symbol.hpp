#pragma once

#include <dlfcn.h>

#include <cstring>

namespace vorn {

// Sets function to the symbol name of a library opened with dlopen; false,
// leaving function as it was, when the library has no such symbol.
template <typename Function>
bool bindSymbol(void* library, const char* name, Function& function) {
  void* symbol = ::dlsym(library, name);
  if (symbol == nullptr) return false;
  static_assert(sizeof(function) == sizeof(symbol));
  std::memcpy(&function, &symbol, sizeof(function));
  return true;
}

}  // namespace vorn
