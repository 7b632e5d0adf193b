#pragma once

#include "generators/base.hpp"

namespace morvane::generators {

class SnowflakeGenerator : public BaseGenerator {
public:
    using BaseGenerator::BaseGenerator;

protected:
    std::string map_type(const yaml::Value& logical_type) const override;
};

}  // namespace morvane::generators
