#pragma once
// Public interface of the generator (implementation to come in its own change).
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "store/Table.h"

namespace generate {

// The six slots of a bet under construction, slot 1 at index 0; 0 means unfilled.
using Slots = std::array<std::int32_t, 6>;

// The available (`List1`) and discarded (`List2`) numbers, as texts in their stored order.
struct DiscardLists {
    std::vector<std::string> List1;  // "1".."60" at start
    std::vector<std::string> List2;  // empty at start
    DiscardLists();
};

// Source of uniform whole numbers 1..60; reseeded at every run.
class RandomSource {
public:
    virtual ~RandomSource() = default;
    virtual void reseed(std::uint32_t seed) = 0;
    virtual std::int32_t next() = 0;  // uniform in 1..60
};

// The low 32 bits of the high-resolution clock.
std::uint32_t clockSeed();

// True when n may enter the bet A: not already in A, not discarded (exact text), at most 60.
bool DezenaValida(const Slots& A, std::int32_t n, const DiscardLists& lists);

// Sorts slots lo..hi (1-based, inclusive) of A ascending, by the partition sort.
void OrdenaDezenas(Slots& A, int lo, int hi);

// The "Iniciar" run: empties `bets` and fills it with `count` distinct random bets.
// Refuses, before emptying anything, a run that cannot finish (std::runtime_error, Portuguese text).
void iniciar(store::Table& bets, std::int32_t count, const DiscardLists& lists, RandomSource& rng,
             std::uint32_t seed);

}  // namespace generate
