#include "HitCounter.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string>
#include <vector>

#include "store/BetTables.h"
#include "store/ViewsGuard.h"

namespace check {

namespace {

constexpr int kMaxHits = 36;          // six numbers against six boxes
constexpr std::uint32_t kSmall = 64;  // numbers below this are counted by table lookup

// The hit count of a bet, sum over i and j of [number i == box j], taken from the draw's
// multiplicities: a number below kSmall looks its count up; any other compares with the
// boxes outside that range, the only ones it can equal.
class Draw {
public:
    explicit Draw(const std::array<std::int32_t, 6>& drawn) {
        for (std::int32_t d : drawn) {
            if (static_cast<std::uint32_t>(d) < kSmall)
                ++m_count[static_cast<std::uint32_t>(d)];
            else
                m_far[m_farCount++] = d;
        }
    }
    int hits(const std::int32_t (&v)[6]) const {
        std::uint32_t all = 0;
        for (std::int32_t x : v) all |= static_cast<std::uint32_t>(x);
        if (all < kSmall) {  // every number small (kSmall is a power of two)
            int h = 0;
            for (std::int32_t x : v) h += m_count[static_cast<std::uint32_t>(x)];
            return h;
        }
        int h = 0;
        for (std::int32_t x : v) {
            if (static_cast<std::uint32_t>(x) < kSmall)
                h += m_count[static_cast<std::uint32_t>(x)];
            else
                for (int j = 0; j < m_farCount; ++j) h += x == m_far[j];
        }
        return h;
    }
    // The count of six numbers held one per byte in the low 48 bits of `w`, or -1 unless all
    // six are below kSmall (as unsigned bytes: a negative number is not small).
    int hitsOfBytes(std::uint64_t w) const {
        constexpr std::uint64_t kBig = 0x0000C0C0C0C0C0C0ULL;
        static_assert(kSmall == 64);
        if ((w & kBig) != 0) return -1;
        return m_count[w & 0xff] + m_count[(w >> 8) & 0xff] + m_count[(w >> 16) & 0xff] +
               m_count[(w >> 24) & 0xff] + m_count[(w >> 32) & 0xff] + m_count[(w >> 40) & 0xff];
    }
    // The count of six numbers read as three words of two numbers each, or -1 unless all six
    // are below kSmall (then each number is its word's low or high half, whatever the byte order).
    int hitsOfWords(std::uint64_t a, std::uint64_t b, std::uint64_t c) const {
        constexpr std::uint64_t kBig = ~((std::uint64_t{kSmall - 1} << 32) | (kSmall - 1));
        if (((a | b | c) & kBig) != 0) return -1;
        return m_count[a & 0xff] + m_count[a >> 32] + m_count[b & 0xff] + m_count[b >> 32] +
               m_count[c & 0xff] + m_count[c >> 32];
    }

private:
    std::uint8_t m_count[kSmall] = {};
    std::int32_t m_far[6] = {};
    int m_farCount = 0;
};

// The usual record layouts of both tables: the null flags in byte 0 (CHAVE bit 0,
// DEZENAn bit n), then CHAVE's 13 bytes, then the six numbers back to back, one byte each
// (narrow) or four (wide). Anything else goes the general way, through the slots.
enum class Layout { General, Narrow, Wide };
constexpr std::size_t kNumbersAt = 14;
constexpr std::size_t width(Layout l) {
    return l == Layout::Narrow ? 1 : 4;
}
constexpr std::size_t recordSize(Layout l) {
    return kNumbersAt + 6 * width(l);
}

bool isLayout(Layout l, const store::Schema& s, const store::IntSlot (&slots)[6]) {
    if (s.recordSize() != recordSize(l)) return false;
    if (l == Layout::Narrow && std::endian::native != std::endian::little) return false;
    for (int i = 0; i < 6; ++i)
        if (slots[i].offset !=
                static_cast<std::int32_t>(kNumbersAt + width(l) * static_cast<std::size_t>(i)) ||
            slots[i].width != width(l) || slots[i].nullByte != 0 ||
            slots[i].nullMask != static_cast<std::byte>(1u << (i + 1)))
            return false;
    return true;
}

// Whether all six numbers of a record of a usual layout hold a value.
inline bool allSet(const std::byte* rec) {
    return (std::to_integer<unsigned>(rec[0]) & 0x7eu) == 0x7eu;
}

// The six numbers of a record of a usual layout, 0 where one holds no value.
template <Layout L>
inline void numbersOf(const std::byte* rec, std::int32_t (&v)[6]) {
    if constexpr (L == Layout::Wide) {
        std::memcpy(v, rec + kNumbersAt, sizeof v);
    } else {
        for (std::size_t i = 0; i < 6; ++i) v[i] = store::readNarrow(rec + kNumbersAt + i);
    }
    const auto flags = std::to_integer<std::uint32_t>(rec[0]);
    for (int i = 0; i < 6; ++i) v[i] &= -static_cast<std::int32_t>((flags >> (i + 1)) & 1u);
}

// Result rows are written straight into storage, one chain per hit count (chains[h - 1] for h
// hits). Each chain's records start as the result row for its count with all six numbers 0.
// In the usual layouts both tables have the same one.
template <Layout L>
void scan(store::Table& bets, std::vector<store::RowStore::Chain>& chains, const Draw& draw,
          const store::IntSlot (&in)[6], const store::IntSlot (&out)[6]) {
    const std::size_t rs = L == Layout::General ? bets.schema().recordSize() : recordSize(L);
    constexpr std::int64_t kSpan = 64;
    bets.walkToEnd([&](const std::byte* recs, std::int64_t total) {
        // A span at a time: first every count, with no store but a byte each and no branch
        // on the outcome, then only the bets that hit are copied to their chains.
        for (std::int64_t from = 0; from < total; from += kSpan) {
            const std::int64_t n = std::min(kSpan, total - from);
            const std::byte* span = recs + static_cast<std::size_t>(from) * rs;
            std::uint8_t hits[kSpan];
            std::uint8_t which[kSpan];
            int found = 0;
            for (std::int64_t r = 0; r < n; ++r) {
                const std::byte* rec = span + static_cast<std::size_t>(r) * rs;
                int h = -1;
                if constexpr (L == Layout::Wide) {
                    // The usual bet: six numbers set, all small.
                    std::uint64_t w[3];
                    std::memcpy(w, rec + kNumbersAt, sizeof w);
                    if (allSet(rec)) h = draw.hitsOfWords(w[0], w[1], w[2]);
                } else if constexpr (L == Layout::Narrow) {
                    // The eight bytes before the record's end: two of the key, then the six
                    // numbers.
                    std::uint64_t w;
                    std::memcpy(&w, rec + kNumbersAt - 2, 8);
                    if (allSet(rec)) h = draw.hitsOfBytes(w >> 16);
                }
                if (h < 0) {
                    std::int32_t v[6];
                    if constexpr (L == Layout::General) {
                        for (int i = 0; i < 6; ++i) v[i] = in[i].read(rec);
                    } else {
                        numbersOf<L>(rec, v);
                    }
                    h = draw.hits(v);
                }
                hits[found] = static_cast<std::uint8_t>(h);
                which[found] = static_cast<std::uint8_t>(r);
                found += h != 0;
            }
            for (int k = 0; k < found; ++k) {
                const std::byte* rec = span + static_cast<std::size_t>(which[k]) * rs;
                store::RowStore::Chain& c = chains[hits[k] - 1u];
                std::byte* d = c.slot();
                if constexpr (L == Layout::General) {
                    for (int i = 0; i < 6; ++i) out[i].write(d + out[i].offset, in[i].read(rec));
                } else if (allSet(rec)) {
                    // Every number set (the usual case): the six are copied as they stand.
                    std::memcpy(d + kNumbersAt, rec + kNumbersAt, 6 * width(L));
                } else {
                    std::int32_t v[6];
                    numbersOf<L>(rec, v);
                    for (int i = 0; i < 6; ++i) out[i].write(d + out[i].offset, v[i]);
                }
                c.keep();
            }
        }
    });
}

void storeResult(store::Table& results, int hits, const std::int32_t (&numbers)[6]) {
    results.Insert();
    results.FieldByName("CHAVE").setString(std::to_string(hits));
    for (int i = 0; i < 6; ++i)
        results.FieldByName("DEZENA" + std::to_string(i + 1)).setInteger(numbers[i]);
    results.Post();
}

}  // namespace

void conferir(store::Table& bets, store::Table& results, const std::array<std::int32_t, 6>& drawn) {
    store::ViewsGuard resume(bets);
    bets.First();
    results.EmptyDataSet();
    // Results copy the bets' numbers: as wide as the bets' (cheap, the table is empty).
    if (bets.schema().intWidth() == store::IntWidth::Wide) results.widenNumbers();

    std::array<store::Field, 6> fields{bets.FieldByName("DEZENA1"), bets.FieldByName("DEZENA2"),
                                       bets.FieldByName("DEZENA3"), bets.FieldByName("DEZENA4"),
                                       bets.FieldByName("DEZENA5"), bets.FieldByName("DEZENA6")};
    store::IntSlot in[6], out[6];
    bool direct = store::hasBetLayout(results) && results.order() == store::TableOrder::ByKey &&
                  &bets != &results;
    for (int i = 0; i < 6; ++i) {
        in[i] = fields[static_cast<std::size_t>(i)].slot();
        out[i] = results.fieldAt(store::kDezena1 + i).slot();
        direct = direct &&
                 fields[static_cast<std::size_t>(i)].def().kind == store::FieldKind::Integer &&
                 in[i].offset >= 0 && out[i].offset >= 0;
    }
    const Draw draw(drawn);

    if (!direct) {
        // Any other pair of tables: one post per hit, as the command is defined.
        std::int32_t v[6];
        for (; !bets.Eof(); bets.Next()) {
            for (int i = 0; i < 6; ++i) v[i] = fields[static_cast<std::size_t>(i)].asInteger();
            const int hits = draw.hits(v);
            if (hits > 0) storeResult(results, hits, v);
        }
        return;
    }

    // Both tables are open with no pending row (First and EmptyDataSet saw to that), so
    // storing the chains raises no table error; only running out of memory can end the
    // walk early, and then the rows found so far are stored before the error goes on.
    std::vector<store::RowStore::Chain> chains;
    chains.reserve(kMaxHits);
    {
        const store::Schema& s = results.schema();
        std::vector<std::byte> templ(s.recordSize());
        for (int h = 1; h <= kMaxHits; ++h) {
            s.clear(templ.data());
            s.setText(templ.data(), store::kChave, std::to_string(h));
            for (int i = 0; i < 6; ++i) s.setInteger(templ.data(), store::kDezena1 + i, 0);
            chains.push_back(results.newChain(templ.data()));
        }
    }
    // Counts in the result table's text order: "1", "10", ..., "19", "2", "20", ...
    std::vector<store::RowStore::Chain> ordered;
    auto store = [&] {
        std::vector<int> order;
        for (int h = 1; h <= kMaxHits; ++h) order.push_back(h);
        std::sort(order.begin(), order.end(),
                  [](int a, int b) { return std::to_string(a) < std::to_string(b); });
        ordered.reserve(order.size());
        for (int h : order) ordered.push_back(std::move(chains[static_cast<std::size_t>(h - 1)]));
        results.appendChains(ordered);
    };
    try {
        auto both = [&](Layout l) {
            return isLayout(l, bets.schema(), in) && isLayout(l, results.schema(), out);
        };
        if (both(Layout::Narrow))
            scan<Layout::Narrow>(bets, chains, draw, in, out);
        else if (both(Layout::Wide))
            scan<Layout::Wide>(bets, chains, draw, in, out);
        else
            scan<Layout::General>(bets, chains, draw, in, out);
    } catch (...) {
        try {
            store();
        } catch (...) {
        }
        throw;
    }
    store();
}

}  // namespace check
