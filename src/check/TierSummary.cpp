#include "TierSummary.h"

#include "store/BetTables.h"

namespace check {

std::int64_t TierSummary::ofTier(int hits) const {
    switch (hits) {
        case 6:
            return sena;
        case 5:
            return quina;
        case 4:
            return quadra;
        default:
            return 0;
    }
}

TierSummary& TierSummary::operator+=(const TierSummary& o) {
    sena += o.sena;
    quina += o.quina;
    quadra += o.quadra;
    hit += o.hit;
    return *this;
}

TierSummary summarize(const store::Table& results) {
    TierSummary s;
    const std::int64_t n = results.recordCount();
    for (std::int64_t i = 0; i < n; ++i) {
        const std::string_view hits = results.rowAt(i).text(store::kChave);
        if (hits == "6")
            ++s.sena;
        else if (hits == "5")
            ++s.quina;
        else if (hits == "4")
            ++s.quadra;
    }
    s.hit = n;
    return s;
}

}  // namespace check
