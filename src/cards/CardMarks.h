#pragma once
// Public interface of the card mark table (implementation to come in its own change).
#include <memory>

#include "store/Table.h"

namespace cards {

// The card mark table `PreencheDataSet`: fields C1..C60, one character each, unordered; open, empty.
std::unique_ptr<store::Table> makePreencheDataSet();

// Fills `cardTable` with one row of marks per bet, in reverse bet order, on its first row.
// Leaves the bets' views suspended: the caller resumes them.
void PreencheMarcas(store::Table& bets, store::Table& cardTable);

}  // namespace cards
