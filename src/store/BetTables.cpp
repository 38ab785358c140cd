#include "BetTables.h"

namespace store {

std::vector<FieldDef> apostaFields(const char* keyLabel) {
    std::vector<FieldDef> f;
    f.push_back({"CHAVE", FieldKind::Text, kKeyWidth, keyLabel, 12, Alignment::Left, true});
    for (int i = 1; i <= 6; ++i)
        f.push_back({"DEZENA" + std::to_string(i), FieldKind::Integer, 4, "Dz" + std::to_string(i),
                     4, Alignment::Left, true});
    return f;
}

std::unique_ptr<Table> makeBetTable() {
    auto t = std::make_unique<Table>("ClientDataSet1", apostaFields("Chave"),
                                     TableOrder::ByUniqueKey, "CHAVE");
    t->open();
    return t;
}

std::unique_ptr<Table> makeResultTable() {
    auto t = std::make_unique<Table>("ClientDataSet2", apostaFields("Acertos"), TableOrder::ByKey,
                                     "CHAVE");
    t->open();
    return t;
}

}  // namespace store
