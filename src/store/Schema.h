#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "FieldDef.h"

namespace store {

// The fields of a table and the packed record layout they give.
// A record is recordSize() bytes: a null bitmap, then each field in order
// (text: one length byte and `size` bytes; integer: 4 bytes, native order).
// All records of one schema have the same size, so rows need no heap of their own.
class Schema {
public:
    explicit Schema(std::vector<FieldDef> fields);

    int count() const { return static_cast<int>(m_fields.size()); }
    const FieldDef& field(int i) const { return m_fields[static_cast<std::size_t>(i)]; }
    FieldDef& field(int i) { return m_fields[static_cast<std::size_t>(i)]; }
    std::size_t recordSize() const { return m_recordSize; }

    // Index of the field called `name` (case-insensitive ASCII), or -1.
    int indexOf(std::string_view name) const;

    // Record access. Reading a null text gives "", a null integer 0.
    bool isNull(const std::byte* rec, int f) const;
    std::string_view text(const std::byte* rec, int f) const;
    std::int32_t integer(const std::byte* rec, int f) const;
    // Stores text cut to the field's declared width; the empty text stores no value.
    void setText(std::byte* rec, int f, std::string_view v) const;
    void setInteger(std::byte* rec, int f, std::int32_t v) const;
    void setNull(std::byte* rec, int f) const;
    // Makes every field of `rec` hold no value.
    void clear(std::byte* rec) const;

private:
    std::vector<FieldDef> m_fields;
    std::vector<std::size_t> m_offsets;
    std::size_t m_nullBytes = 0;
    std::size_t m_recordSize = 0;
};

}  // namespace store
