#include "CardMarks.h"

#include <algorithm>
#include <string>
#include <vector>

namespace print {

namespace {
constexpr int kBoxes = 60;
// Bets between two calls of the fill's Progress.
constexpr std::int64_t kStepBets = 4096;
}  // namespace

std::unique_ptr<store::Table> makePreencheDataSet() {
    std::vector<store::FieldDef> fields;
    fields.reserve(kBoxes);
    for (int n = 1; n <= kBoxes; ++n) {
        const std::string name = "C" + std::to_string(n);
        fields.push_back({name, store::FieldKind::Text, 1, name, 1, store::Alignment::Left, true});
    }
    auto t = std::make_unique<store::Table>("PreencheDataSet", std::move(fields),
                                            store::TableOrder::Unordered);
    t->open();
    return t;
}

// The rows are built in memory and loaded at once, last bet first: that is the table that
// inserting each row before the one posted last gives, and the current row is the first row
// either way. A number without a box (outside 1..60, an empty field's 0) stops the fill with
// the engine's field-not-found error, naming the bet and the number; the rows of the bets
// before it are kept, the bad bet leaves no row, and the bet table stays on the bad bet.
void PreencheMarcas(store::Table& bets, store::Table& cardTable, store::Progress* progress) {
    // The card table's rows are replaced once the new ones are made, so a stop keeps them.
    if (!cardTable.isActive()) cardTable.EmptyDataSet();  // raises the closed table's error
    bets.DisableControls();
    bets.First();

    const store::Schema& cs = cardTable.schema();
    int box[kBoxes + 1];
    for (int n = 1; n <= kBoxes; ++n) box[n] = cs.indexOf("C" + std::to_string(n));
    std::array<store::Field, 6> dz{bets.FieldByName("DEZENA1"), bets.FieldByName("DEZENA2"),
                                   bets.FieldByName("DEZENA3"), bets.FieldByName("DEZENA4"),
                                   bets.FieldByName("DEZENA5"), bets.FieldByName("DEZENA6")};
    const int chave = bets.findField("CHAVE");

    const std::size_t rs = cs.recordSize();
    std::vector<std::byte> rows;  // in bet order; reversed when loaded
    std::int64_t count = 0;
    auto load = [&] {
        std::vector<std::byte> reversed(static_cast<std::size_t>(count) * rs);
        for (std::int64_t i = 0; i < count; ++i)
            std::copy_n(rows.data() + static_cast<std::size_t>(i) * rs, rs,
                        reversed.data() + static_cast<std::size_t>(count - 1 - i) * rs);
        std::vector<std::byte>().swap(rows);
        cardTable.openWithRecords(std::move(reversed), count);
    };

    try {
        store::ProgressMeter meter(progress, bets.recordCount(), kStepBets);
        for (; !bets.Eof(); bets.Next()) {
            meter.at(count);
            const store::RowRef row = bets.current();
            rows.resize(rows.size() + rs);
            std::byte* rec = rows.data() + static_cast<std::size_t>(count) * rs;
            for (const store::Field& f : dz) {
                const std::int32_t n = f.def().kind == store::FieldKind::Integer
                                           ? row.integer(f.index())
                                           : f.asInteger();
                const int field = n >= 1 && n <= kBoxes ? box[n] : -1;
                if (field < 0) {
                    const std::string name = "C" + std::to_string(n);
                    const std::string key =
                        chave >= 0 ? std::string(row.text(chave)) : std::string();
                    rows.resize(static_cast<std::size_t>(count) * rs);  // no half-made row
                    load();
                    // The table's own error, then one sentence saying which bet and why.
                    const std::string who = key.empty() ? std::string("A aposta sem chave")
                                                        : "A aposta \"" + key + "\"";
                    const std::string number = row.isNull(f.index())
                                                   ? std::string("um número em branco")
                                                   : "o número " + std::to_string(n);
                    throw store::TableError(store::TableErrorKind::FieldNotFound, cardTable.name(),
                                            store::msg::fieldNotFound(name) + ". " + who + " tem " +
                                                number +
                                                ", e o volante só tem os números de 1 a 60.");
                }
                cs.setText(rec, field, "*");
            }
            ++count;
        }
        meter.finish();
    } catch (const store::Cancelled&) {
        bets.Last();
        throw;
    }
    load();
}

}  // namespace print
