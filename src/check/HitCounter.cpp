#include "HitCounter.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "store/BetTables.h"

namespace check {

namespace {

constexpr int kMaxHits = 36;  // six numbers against six boxes

// Resumes a table's views however the walk ends.
class ResumeViews {
public:
    explicit ResumeViews(store::Table& t) : m_table(t) { m_table.DisableControls(); }
    ~ResumeViews() { m_table.EnableControls(); }
    ResumeViews(const ResumeViews&) = delete;
    ResumeViews& operator=(const ResumeViews&) = delete;

private:
    store::Table& m_table;
};

bool isApostaLayout(const store::Table& t) {
    const store::Schema& s = t.schema();
    if (s.count() != 7 || t.FindField("CHAVE") != store::kChave ||
        s.field(store::kChave).kind != store::FieldKind::Text)
        return false;
    for (int i = 0; i < 6; ++i)
        if (t.FindField("DEZENA" + std::to_string(i + 1)) != store::kDezena1 + i ||
            s.field(store::kDezena1 + i).kind != store::FieldKind::Integer)
            return false;
    return true;
}

// Result rows collected during the walk, one packed run per hit count. They go into the
// result table in one batch (one refresh of its views), already in the table's text order
// of counts, so the rows and their order are those that one post per hit would give.
class ResultBatch {
public:
    explicit ResultBatch(store::Table& results) : m_results(results), m_schema(results.schema()) {
        const std::size_t rs = m_schema.recordSize();
        m_templates.assign((kMaxHits + 1) * rs, std::byte{0});
        for (int h = 1; h <= kMaxHits; ++h)
            m_schema.setText(m_templates.data() + static_cast<std::size_t>(h) * rs, store::kChave, std::to_string(h));
    }

    void add(int hits, const std::int32_t (&numbers)[6]) {
        const std::size_t rs = m_schema.recordSize();
        std::vector<std::byte>& run = m_runs[static_cast<std::size_t>(hits)];
        const std::size_t at = run.size();
        run.resize(at + rs);
        std::byte* rec = run.data() + at;
        std::memcpy(rec, m_templates.data() + static_cast<std::size_t>(hits) * rs, rs);
        for (int i = 0; i < 6; ++i) m_schema.setInteger(rec, store::kDezena1 + i, numbers[i]);
    }

    // Stores what was collected, counts in text order ("1", "10", ..., "2", ...).
    void flush() {
        std::vector<int> order;
        for (int h = 1; h <= kMaxHits; ++h) order.push_back(h);
        std::sort(order.begin(), order.end(),
                  [](int a, int b) { return std::to_string(a) < std::to_string(b); });
        std::vector<std::byte> all;
        std::size_t total = 0;
        for (const auto& r : m_runs) total += r.size();
        if (total == 0) return;
        all.reserve(total);
        for (int h : order) {
            auto& r = m_runs[static_cast<std::size_t>(h)];
            all.insert(all.end(), r.begin(), r.end());
            std::vector<std::byte>().swap(r);
        }
        m_results.insertRecords(all.data(), static_cast<std::int64_t>(total / m_schema.recordSize()));
    }

private:
    store::Table& m_results;
    const store::Schema& m_schema;
    std::vector<std::byte> m_templates;
    std::vector<std::byte> m_runs[kMaxHits + 1];
};

void storeResult(store::Table& results, int hits, const std::int32_t (&numbers)[6]) {
    results.Insert();
    results.FieldByName("CHAVE").setString(std::to_string(hits));
    for (int i = 0; i < 6; ++i) results.FieldByName("DEZENA" + std::to_string(i + 1)).setInteger(numbers[i]);
    results.Post();
}

}  // namespace

void conferir(store::Table& bets, store::Table& results, const std::array<std::int32_t, 6>& drawn) {
    ResumeViews resume(bets);
    bets.First();
    results.EmptyDataSet();

    std::array<store::Field, 6> fields{bets.FieldByName("DEZENA1"), bets.FieldByName("DEZENA2"),
                                       bets.FieldByName("DEZENA3"), bets.FieldByName("DEZENA4"),
                                       bets.FieldByName("DEZENA5"), bets.FieldByName("DEZENA6")};
    bool integerFields = true;
    for (const auto& f : fields) integerFields = integerFields && f.def().kind == store::FieldKind::Integer;
    const bool batched = isApostaLayout(results);
    std::optional<ResultBatch> batch;
    if (batched) batch.emplace(results);
    std::int32_t v[6];
    try {
        for (; !bets.Eof(); bets.Next()) {
            const store::RowRef row = bets.current();
            for (int i = 0; i < 6; ++i)
                v[i] = integerFields ? row.integer(fields[static_cast<std::size_t>(i)].index())
                                     : fields[static_cast<std::size_t>(i)].asInteger();
            int hits = 0;
            for (int i = 0; i < 6; ++i)
                for (int j = 0; j < 6; ++j) hits += v[i] == drawn[static_cast<std::size_t>(j)];
            if (hits == 0) continue;
            if (batched) batch->add(hits, v);
            else storeResult(results, hits, v);
        }
    } catch (...) {
        // The rows found before the error still reach the result table.
        if (batched) {
            try {
                batch->flush();
            } catch (...) {
            }
        }
        throw;
    }
    if (batched) batch->flush();
}

}  // namespace check
