#include <chrono>

#include "Generator.h"

namespace generate {

DiscardLists::DiscardLists() {
    List1.reserve(60);
    for (int n = 1; n <= 60; ++n) List1.push_back(std::to_string(n));
}

void moveItems(std::vector<std::string>& from, std::vector<std::string>& to,
               const std::vector<std::size_t>& positions) {
    std::vector<bool> picked(from.size(), false);
    for (std::size_t p : positions)
        if (p < from.size()) picked[p] = true;
    std::vector<std::string> kept;
    kept.reserve(from.size());
    for (std::size_t i = 0; i < from.size(); ++i) {
        if (picked[i])
            to.push_back(std::move(from[i]));
        else
            kept.push_back(std::move(from[i]));
    }
    from = std::move(kept);
}

void moveAll(std::vector<std::string>& from, std::vector<std::string>& to) {
    for (auto& s : from) to.push_back(std::move(s));
    from.clear();
}

bool DezenaValida(const Slots& A, std::int32_t n, const DiscardLists& lists) {
    for (std::int32_t a : A)
        if (a == n) return false;
    if (n > 60) return false;
    const std::string text = std::to_string(n);
    for (const std::string& item : lists.List2)
        if (item == text) return false;
    return true;
}

void OrdenaDezenas(Slots& A, int lo, int hi) {
    if (lo < 1 || hi > static_cast<int>(A.size()))
        throw std::out_of_range("OrdenaDezenas: slots are 1 to 6");
    if (lo >= hi) return;
    auto at = [&A](int slot) -> std::int32_t& { return A[static_cast<std::size_t>(slot - 1)]; };
    int i = lo;
    int j = hi;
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

std::int32_t MersenneSource::next() {
    // Lemire's multiply-and-reject: every value of 1..60 equally likely.
    constexpr std::uint32_t range = 60;
    std::uint64_t m = static_cast<std::uint64_t>(static_cast<std::uint32_t>(m_engine())) * range;
    auto low = static_cast<std::uint32_t>(m);
    if (low < range) {
        constexpr std::uint32_t threshold = (0u - range) % range;
        while (low < threshold) {
            m = static_cast<std::uint64_t>(static_cast<std::uint32_t>(m_engine())) * range;
            low = static_cast<std::uint32_t>(m);
        }
    }
    return static_cast<std::int32_t>(m >> 32) + 1;
}

void MersenneSource::fill(std::span<std::int32_t> out) {
    for (auto& v : out) v = MersenneSource::next();
}

std::uint32_t clockSeed() {
    return static_cast<std::uint32_t>(
        std::chrono::high_resolution_clock::now().time_since_epoch().count());
}

}  // namespace generate
