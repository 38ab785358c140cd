// ============================================================================================
// INTERIM STAND-INS -- TO BE DELETED WHEN THE REAL IMPLEMENTATIONS ARE MERGED.
//
// Minimal versions of the generator, the hit counter, the card mark table and the bet files,
// so that the window can be built and tested end to end before those parts land. Compiled only
// with -DTAVO_INTERIM_IMPL=ON, and each section only while its real target is missing.
// The bet files here only open the file (so "Cannot open/create file" errors are real) and then
// report that the formats are "not yet" available.
// ============================================================================================

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>

#include "cards/CardMarks.h"
#include "check/HitCounter.h"
#include "generate/Generator.h"
#include "store/BetFile.h"
#include "store/BetTables.h"

#ifdef TAVO_INTERIM_GENERATE
namespace generate {

DiscardLists::DiscardLists() {
    for (int i = 1; i <= 60; ++i) List1.push_back(std::to_string(i));
}

std::uint32_t clockSeed() {
    return static_cast<std::uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count());
}

bool DezenaValida(const Slots& A, std::int32_t n, const DiscardLists& lists) {
    if (std::find(A.begin(), A.end(), n) != A.end()) return false;
    const std::string text = std::to_string(n);
    if (std::find(lists.List2.begin(), lists.List2.end(), text) != lists.List2.end()) return false;
    return n <= 60;
}

void OrdenaDezenas(Slots& A, int lo, int hi) {
    auto at = [&](int k) -> std::int32_t& { return A[static_cast<std::size_t>(k - 1)]; };
    int i = lo, j = hi;
    const std::int32_t pivot = at((lo + hi) / 2);
    do {
        while (at(i) < pivot) ++i;
        while (at(j) > pivot) --j;
        if (i <= j) {
            std::swap(at(i), at(j));
            ++i;
            --j;
        }
    } while (i <= j);
    if (lo < j) OrdenaDezenas(A, lo, j);
    if (i < hi) OrdenaDezenas(A, i, hi);
}

void iniciar(store::Table& bets, std::int32_t count, const DiscardLists& lists, RandomSource& rng,
             std::uint32_t seed) {
    Slots none{};
    long long available = 0;
    for (int n = 1; n <= 60; ++n) available += DezenaValida(none, n, lists) ? 1 : 0;
    long long combos = 1;
    for (long long k = 0; k < 6; ++k) combos = combos * (available - k) / (k + 1);
    if (count > 0 && (available < 6 || count > combos))
        throw std::runtime_error("Não há números disponíveis para tantas apostas.");
    bets.EmptyDataSet();
    rng.reseed(seed);
    std::int32_t stored = 0;
    while (stored < count) {
        Slots A{};
        for (auto& slot : A) {
            std::int32_t n;
            do n = rng.next();
            while (!DezenaValida(A, n, lists));
            slot = n;
        }
        OrdenaDezenas(A, 1, 6);
        std::string key;
        for (auto n : A) key += std::to_string(n);
        try {
            bets.Insert();
            bets.fieldAt(store::kChave).setString(key);
            for (int i = 0; i < 6; ++i) bets.fieldAt(store::kDezena1 + i).setInteger(A[static_cast<std::size_t>(i)]);
            bets.Post();
            ++stored;
        } catch (...) {
            try {
                bets.Cancel();
            } catch (...) {
            }
        }
    }
}

}  // namespace generate
#endif

#ifdef TAVO_INTERIM_CHECK
namespace check {

void conferir(store::Table& bets, store::Table& results, const std::array<std::int32_t, 6>& drawn) {
    bets.DisableControls();
    struct Resume {
        store::Table& t;
        ~Resume() { t.EnableControls(); }
    } resume{bets};
    bets.First();
    results.EmptyDataSet();
    for (; !bets.Eof(); bets.Next()) {
        std::int32_t nums[6];
        int hits = 0;
        for (int i = 0; i < 6; ++i) {
            nums[i] = bets.fieldAt(store::kDezena1 + i).asInteger();
            for (std::int32_t d : drawn) hits += nums[i] == d ? 1 : 0;
        }
        if (hits == 0) continue;
        results.Insert();
        results.fieldAt(store::kChave).setString(std::to_string(hits));
        for (int i = 0; i < 6; ++i) results.fieldAt(store::kDezena1 + i).setInteger(nums[i]);
        results.Post();
    }
}

}  // namespace check
#endif

#ifdef TAVO_INTERIM_CARDS_CORE
namespace cards {

std::unique_ptr<store::Table> makePreencheDataSet() {
    std::vector<store::FieldDef> fields;
    for (int i = 1; i <= 60; ++i) {
        const std::string name = "C" + std::to_string(i);
        fields.push_back({name, store::FieldKind::Text, 1, name, 1, store::Alignment::Left, true});
    }
    auto t = std::make_unique<store::Table>("PreencheDataSet", std::move(fields), store::TableOrder::Unordered);
    t->Open();
    return t;
}

}  // namespace cards
#endif

#ifdef TAVO_INTERIM_BETFILE
namespace store {

void SaveToFile(Table& bets, const std::string& path) {
    if (!bets.Active()) return;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) throw std::runtime_error("Cannot create file \"" + path + "\". " + std::strerror(errno));
    std::fclose(f);
    throw std::runtime_error("Interim: bet file formats not yet available");
}

void LoadFromFile(Table& bets, const std::string& path) {
    bets.Close();
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) throw std::runtime_error("Cannot open file \"" + path + "\". " + std::strerror(errno));
    const bool empty = std::fgetc(f) == EOF;
    std::fclose(f);
    if (empty) {
        bets.Open();
        return;
    }
    throw std::runtime_error("Interim: bet file formats not yet available");
}

}  // namespace store
#endif
