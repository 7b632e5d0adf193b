/*
 * Declares the Oracle dialect's constant, which oracle.cpp defines and registry.cpp copies.
 */
#pragma once

#include "generators/dialect.hpp"

namespace morvane::generators {

extern const Dialect k_oracle;

}  // namespace morvane::generators
