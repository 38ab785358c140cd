#pragma once
// Public interface of the draw check (implementation to come in its own change).
#include <array>
#include <cstdint>

#include "store/Table.h"

namespace check {

// The "Conferir" run: refills `results` with every bet of `bets` that hits `drawn`,
// with the hit count as CHAVE. The bets' views are suspended for the walk and resumed
// on every way out.
void conferir(store::Table& bets, store::Table& results, const std::array<std::int32_t, 6>& drawn);

}  // namespace check
