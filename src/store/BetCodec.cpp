#include "BetCodec.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "AllocationFaults.h"
#include "BetFile.h"
#include "Os.h"

namespace store {

namespace {
char lowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool sameNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
    return true;
}

const char* expectedKindName(FieldKind k) {
    return k == FieldKind::Text ? "String" : "Integer";
}
}  // namespace

bool hasXmlExtension(std::string_view name) {
#ifdef _WIN32
    const std::size_t slash = name.find_last_of("/\\");
#else
    const std::size_t slash = name.rfind('/');
#endif
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
        return false;
    return sameNoCase(name.substr(dot), ".xml");
}

namespace {
constexpr std::size_t kHugePage = std::size_t{2} << 20;
constexpr std::size_t kMapFrom = std::size_t{4} << 20;  // smaller buffers come from the heap
}  // namespace

void FileBuffer::reserve(std::size_t n) {
    if (n <= m_capacity) return;
    allocationPoint();
    char* data = nullptr;
    void* map = nullptr;
    std::size_t mapped = 0;
    if (n >= kMapFrom) {
        // One spare huge page so that the buffer can start on a huge-page boundary.
        mapped = ((n + kHugePage - 1) / kHugePage + 1) * kHugePage;
        map = os::mapPages(mapped);
        if (!map) {
            mapped = 0;
        } else {
            const auto base = reinterpret_cast<std::uintptr_t>(map);
            data = reinterpret_cast<char*>((base + kHugePage - 1) & ~(kHugePage - 1));
            os::adviseHugePages(data,
                                mapped - static_cast<std::size_t>(data - static_cast<char*>(map)));
        }
    }
    if (!data) {
        data = static_cast<char*>(std::malloc(n));
        if (!data) throw std::bad_alloc();
    }
    if (m_size) std::memcpy(data, m_data, m_size);
    const std::size_t size = m_size;
    release();
    m_data = data;
    m_size = size;
    m_capacity = n;
    m_map = map;
    m_mapped = mapped;
}

void FileBuffer::resize(std::size_t n) {
    if (n > m_capacity) reserve(std::max(n, m_capacity * 2));
    m_size = n;
}

void FileBuffer::release() {
    if (m_map)
        os::unmapPages(m_map, m_mapped);
    else
        std::free(m_data);
    m_data = nullptr;
    m_map = nullptr;
    m_size = m_capacity = m_mapped = 0;
}

void FileBuffer::swap(FileBuffer& o) noexcept {
    std::swap(m_data, o.m_data);
    std::swap(m_size, o.m_size);
    std::swap(m_capacity, o.m_capacity);
    std::swap(m_mapped, o.m_mapped);
    std::swap(m_map, o.m_map);
}

void sizeRecords(std::vector<std::byte>& packed, std::size_t bytes) {
    packed.clear();
    allocationPoint();
    packed.reserve(bytes);
    if (bytes >= kMapFrom) {
        const auto base = reinterpret_cast<std::uintptr_t>(packed.data());
        const std::uintptr_t from = (base + kHugePage - 1) & ~(kHugePage - 1);
        const std::uintptr_t to = (base + bytes) & ~(kHugePage - 1);
        if (to > from) os::adviseHugePages(reinterpret_cast<void*>(from), to - from);
    }
    packed.resize(bytes);
}

std::string encodeBinary(const Table& t) {
    FileBuffer b;
    encodeBinary(t, b);
    return std::string(b.view());
}

std::string encodeXml(const Table& t) {
    FileBuffer b;
    encodeXml(t, b);
    return std::string(b.view());
}

BetEncoding encodingOf(std::string_view head) {
    if (head.size() >= 4 && std::memcmp(head.data(), kPacketSignature.data(), 4) == 0)
        return BetEncoding::Binary;
    std::size_t i = 0;
    if (head.substr(0, 3) == "\xEF\xBB\xBF") i = 3;
    while (i < head.size() &&
           (head[i] == ' ' || head[i] == '\t' || head[i] == '\r' || head[i] == '\n'))
        ++i;
    return i < head.size() && head[i] == '<' ? BetEncoding::Xml : BetEncoding::Neither;
}

void decodeBetFile(char* data, std::size_t size, Table& t, Progress* progress) {
    openDecoded(t, decodeBetRows(data, size, t, progress));
}

DecodedRows decodeBetRows(char* data, std::size_t size, const Table& t, Progress* progress) {
    const std::string_view view(data, size);
    switch (encodingOf(view)) {
        case BetEncoding::Binary:
            return decodeBinary(view, t.schema(), t.name(), progress);
        case BetEncoding::Xml:
            return decodeXml(data, size, t.schema(), t.name(), progress);
        case BetEncoding::Neither:
            break;
    }
    throw BetFormatError("o conteúdo não é nem um pacote binário de apostas nem um documento XML");
}

void openDecoded(Table& t, DecodedRows&& rows) {
    t.openWithRecords(std::move(rows.packed), rows.count, t.schema().withIntWidth(rows.width));
}

namespace detail {

std::size_t utf8ValidPrefix(std::string_view s) {
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const std::size_t n = s.size();
    std::size_t i = 0;
    while (i < n) {
        // Plain ASCII eight bytes at a time: keys are digits.
        if (i + 8 <= n) {
            std::uint64_t w;
            std::memcpy(&w, p + i, 8);
            if ((w & 0x8080808080808080ull) == 0) {
                i += 8;
                continue;
            }
        }
        const unsigned c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        std::size_t len;
        unsigned lo = 0x80, hi = 0xBF;  // allowed range of the second byte
        if (c >= 0xC2 && c <= 0xDF)
            len = 2;
        else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            if (c == 0xE0)
                lo = 0xA0;  // no overlong forms
            else if (c == 0xED)
                hi = 0x9F;  // no surrogates
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            if (c == 0xF0)
                lo = 0x90;
            else if (c == 0xF4)
                hi = 0x8F;  // nothing above U+10FFFF
        } else {
            return i;
        }
        if (i + len > n) return i;
        if (p[i + 1] < lo || p[i + 1] > hi) return i;
        for (std::size_t k = 2; k < len; ++k)
            if (p[i + k] < 0x80 || p[i + k] > 0xBF) return i;
        i += len;
    }
    return n;
}

std::string_view cutToWidth(std::string_view s, std::size_t maxBytes) {
    if (s.size() <= maxBytes) return s;
    std::size_t n = maxBytes;
    // Step back over continuation bytes so that no character is cut in two.
    while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
    return s.substr(0, n);
}

std::string excerpt(std::string_view s, std::size_t maxChars) {
    std::string out;
    std::size_t chars = 0;
    std::size_t i = 0;
    for (; i < s.size(); ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        if ((c & 0xC0) != 0x80 && chars++ == maxChars) break;  // a character starts here
        out.push_back(c == '\n' || c == '\r' || c == '\t' ? ' ' : s[i]);
    }
    if (i < s.size()) out += "\xE2\x80\xA6";  // …
    return out;
}

RecordLayout::RecordLayout(const Schema& schema) : narrow(schema.intWidth() == IntWidth::Narrow) {
    const int n = schema.count();
    std::size_t off = (static_cast<std::size_t>(n) + 7) / 8;
    for (int f = 0; f < n; ++f) {
        offset.push_back(off);
        off += schema.field(f).kind == FieldKind::Text
                   ? 1 + static_cast<std::size_t>(schema.field(f).size)
               : narrow ? 1
                        : 4;
    }
    bool same = off == schema.recordSize();
    std::vector<std::byte> probe(schema.recordSize());
    for (int f = 0; same && f < n; ++f) {
        schema.clear(probe.data());
        std::byte* at = probe.data() + offset[static_cast<std::size_t>(f)];
        if (schema.field(f).kind == FieldKind::Text) {
            schema.setText(probe.data(), f, "x");
            same = std::to_integer<int>(at[0]) == 1 && std::to_integer<char>(at[1]) == 'x';
        } else {
            const std::int32_t mark = narrow ? -0x5a : 0x01020304;
            schema.setInteger(probe.data(), f, mark);
            same = number(at) == mark;
        }
        same = same && present(probe.data(), f);
        for (int g = 0; same && g < n; ++g) same = (g == f) == present(probe.data(), g);
    }
    if (!same)
        throw std::logic_error("the packed record layout is not the one the bet file codecs know");
}

ColumnMatch matchColumns(const Schema& schema, const std::string& tableName,
                         const std::vector<std::string>& columnNames,
                         const std::vector<ColumnKind>& columnKinds) {
    ColumnMatch m;
    m.columnOfField.assign(static_cast<std::size_t>(schema.count()), -1);
    for (int f = 0; f < schema.count(); ++f) {
        const FieldDef& def = schema.field(f);
        int col = -1;
        for (std::size_t c = 0; c < columnNames.size(); ++c)
            if (sameNoCase(columnNames[c], def.name)) {
                col = static_cast<int>(c);
                break;
            }
        if (col < 0) {
            if (!m.error)
                m.error.emplace(TableErrorKind::FieldNotFound, tableName,
                                msg::fieldNotFound(def.label));
            continue;
        }
        const ColumnKind& kind = columnKinds[static_cast<std::size_t>(col)];
        const bool fits = def.kind == FieldKind::Text ? kind.isText : kind.isWholeNumber;
        if (!fits) {
            if (!m.error)
                m.error.emplace(TableErrorKind::TypeMismatch, tableName,
                                "Type mismatch for field '" + def.label + "', expecting: " +
                                    expectedKindName(def.kind) + " actual: " + kind.name);
            continue;
        }
        m.columnOfField[static_cast<std::size_t>(f)] = col;
    }
    return m;
}

}  // namespace detail

}  // namespace store
