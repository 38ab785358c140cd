#include "RowStore.h"

#include <cstring>

namespace store {

RowStore::RowStore(const Schema& schema, int keyField)
    : m_schema(schema), m_keyField(keyField), m_recSize(schema.recordSize()) {}

std::int64_t RowStore::size() const { return static_cast<std::int64_t>(m_data.size() / m_recSize); }

const std::byte* RowStore::at(std::int64_t pos) const {
    return m_data.data() + static_cast<std::size_t>(pos) * m_recSize;
}

std::byte* RowStore::mutableAt(std::int64_t pos) {
    return m_data.data() + static_cast<std::size_t>(pos) * m_recSize;
}

void RowStore::insert(std::int64_t pos, const std::byte* rec) {
    m_data.insert(m_data.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(pos) * m_recSize),
                  rec, rec + m_recSize);
}

void RowStore::erase(std::int64_t pos) {
    auto b = m_data.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(pos) * m_recSize);
    m_data.erase(b, b + static_cast<std::ptrdiff_t>(m_recSize));
}

void RowStore::clear() { m_data.clear(); }

void RowStore::assign(std::vector<std::byte>&& packed, std::int64_t n) {
    packed.resize(static_cast<std::size_t>(n) * m_recSize);
    m_data = std::move(packed);
}

void RowStore::append(const std::byte* packed, std::int64_t n) {
    m_data.insert(m_data.end(), packed, packed + static_cast<std::size_t>(n) * m_recSize);
}

std::int64_t RowStore::lowerBound(std::string_view key) const {
    std::int64_t lo = 0, hi = size();
    while (lo < hi) {
        const std::int64_t mid = lo + (hi - lo) / 2;
        if (keyOf(at(mid)) < key) lo = mid + 1;
        else hi = mid;
    }
    return lo;
}

std::int64_t RowStore::upperBound(std::string_view key) const {
    std::int64_t lo = 0, hi = size();
    while (lo < hi) {
        const std::int64_t mid = lo + (hi - lo) / 2;
        if (!(key < keyOf(at(mid)))) lo = mid + 1;
        else hi = mid;
    }
    return lo;
}

std::size_t RowStore::bytesUsed() const { return m_data.capacity(); }

}  // namespace store
