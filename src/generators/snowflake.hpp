/*
 * Declares the Snowflake dialect's constant, which snowflake.cpp defines and registry.cpp copies.
 */
#pragma once

#include "generators/dialect.hpp"

namespace morvane::generators {

extern const Dialect k_snowflake;

}  // namespace morvane::generators
