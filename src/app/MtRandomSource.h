#pragma once

#include <random>

#include "generate/Generator.h"

namespace app {

// The window's random source: a Mersenne twister mapped uniformly onto 1..60.
class MtRandomSource : public generate::RandomSource {
public:
    void reseed(std::uint32_t seed) override { m_engine.seed(seed); }
    std::int32_t next() override { return m_dist(m_engine); }

private:
    std::mt19937 m_engine;
    std::uniform_int_distribution<std::int32_t> m_dist{1, 60};
};

}  // namespace app
