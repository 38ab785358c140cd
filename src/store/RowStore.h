#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "Schema.h"

namespace store {

// The rows of a table as packed fixed-size records, addressed by position.
// Positions are 0-based. When the store is keyed, callers keep the records in
// ascending key order (bytewise, a prefix before the longer key; null reads as "").
class RowStore {
public:
    // `keyField` is the field the rows are ordered by, or -1 for none.
    RowStore(const Schema& schema, int keyField);

    std::int64_t size() const;
    // Record at `pos` (0 <= pos < size()); valid until the next change.
    const std::byte* at(std::int64_t pos) const;
    std::byte* mutableAt(std::int64_t pos);
    // Inserts a copy of `rec` before position `pos` (pos == size() appends).
    void insert(std::int64_t pos, const std::byte* rec);
    void erase(std::int64_t pos);
    void clear();
    // Replaces every row with `n` records packed back to back in `packed`, in that order.
    void assign(std::vector<std::byte>&& packed, std::int64_t n);
    // Appends `n` records packed in `packed` at the end, in that order.
    void append(const std::byte* packed, std::int64_t n);

    // First position whose key is not less than / greater than `key` (keyed stores only).
    std::int64_t lowerBound(std::string_view key) const;
    std::int64_t upperBound(std::string_view key) const;

    // Bytes held for rows, for memory figures.
    std::size_t bytesUsed() const;

private:
    std::string_view keyOf(const std::byte* rec) const { return m_schema.text(rec, m_keyField); }

    const Schema& m_schema;
    int m_keyField;
    std::size_t m_recSize;
    std::vector<std::byte> m_data;
};

}  // namespace store
