// Compiled as part of the cleaners layer, which stands below engine: the
// first include resolves, the second must not.
#include "model/clean_target.hpp"

#include "engine/scanner.hpp"
