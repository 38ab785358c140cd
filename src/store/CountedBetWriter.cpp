#include "CountedBetWriter.h"

#include <algorithm>
#include <numeric>
#include <stdexcept>
#include <string>

namespace store {

namespace {

Table& accepted(Table& results, const BetScan& source) {
    if (!CountedBetWriter::accepts(results, source))
        throw std::logic_error("counted bets go only into another open result table");
    return results;
}

}  // namespace

bool CountedBetWriter::accepts(const Table& results, const BetScan& source) {
    return hasBetLayout(results) && results.order() == TableOrder::ByKey &&
           results.state() == TableState::Browse && source.usable() && &source.table() != &results;
}

CountedBetWriter::CountedBetWriter(Table& results, const BetScan& source, int maxCount)
    : m_table(accepted(results, source)) {
    if (source.table().schema().intWidth() == IntWidth::Wide) m_table.widenNumbers();
    const Schema& s = m_table.schema();
    for (int i = 0; i < 6; ++i)
        m_slots[static_cast<std::size_t>(i)] = m_table.fieldAt(kDezena1 + i).slot();
    m_packing = BetScan::packingOf(m_table);
    if (m_packing != source.packing()) m_packing = BetScan::Packing::Slots;

    std::vector<int> counts(static_cast<std::size_t>(std::max(maxCount, 0)));
    std::iota(counts.begin(), counts.end(), 1);
    std::sort(counts.begin(), counts.end(),
              [](int a, int b) { return std::to_string(a) < std::to_string(b); });
    m_chains.reserve(counts.size());
    m_byCount.resize(counts.size());
    std::vector<std::byte> templ(s.recordSize());
    for (int count : counts) {
        s.clear(templ.data());
        s.setText(templ.data(), kChave, std::to_string(count));
        for (int i = 0; i < 6; ++i) s.setInteger(templ.data(), kDezena1 + i, 0);
        m_chains.push_back(m_table.newChain(templ.data()));
        m_byCount[static_cast<std::size_t>(count - 1)] = &m_chains.back();
    }
}

std::int64_t CountedBetWriter::finish() {
    return m_table.appendChains(m_chains);
}

}  // namespace store
