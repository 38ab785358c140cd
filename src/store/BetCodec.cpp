#include "store/BetCodec.h"

#include <cstring>

namespace store {

namespace {
char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool sameNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
    return true;
}

const char* expectedKindName(FieldKind k) { return k == FieldKind::Text ? "String" : "Integer"; }
}  // namespace

bool hasXmlExtension(std::string_view name) {
    const std::size_t slash = name.rfind('/');
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return false;
    return sameNoCase(name.substr(dot), ".xml");
}

void decodeBetFile(std::string& bytes, Table& t) {
    const std::string_view view(bytes);
    DecodedRows rows;
    if (view.size() >= 4 && std::memcmp(view.data(), kPacketSignature.data(), 4) == 0) {
        rows = decodeBinary(view, t.schema(), t.name());
    } else {
        std::size_t i = 0;
        if (view.substr(0, 3) == "\xEF\xBB\xBF") i = 3;
        while (i < view.size() && (view[i] == ' ' || view[i] == '\t' || view[i] == '\r' || view[i] == '\n')) ++i;
        if (i >= view.size() || view[i] != '<')
            throw BetFormatError("the content is neither a binary bet packet nor an XML document");
        rows = decodeXml(bytes, t.schema(), t.name());
    }
    t.openWithRecords(std::move(rows.packed), rows.count);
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
        if (c >= 0xC2 && c <= 0xDF) len = 2;
        else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            if (c == 0xE0) lo = 0xA0;       // no overlong forms
            else if (c == 0xED) hi = 0x9F;  // no surrogates
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            if (c == 0xF0) lo = 0x90;
            else if (c == 0xF4) hi = 0x8F;  // nothing above U+10FFFF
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

RecordLayout::RecordLayout(const Schema& schema) {
    const int n = schema.count();
    std::size_t off = (static_cast<std::size_t>(n) + 7) / 8;
    for (int f = 0; f < n; ++f) {
        offset.push_back(off);
        off += schema.field(f).kind == FieldKind::Text ? 1 + static_cast<std::size_t>(schema.field(f).size) : 4;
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
            schema.setInteger(probe.data(), f, 0x01020304);
            std::int32_t v;
            std::memcpy(&v, at, 4);
            same = v == 0x01020304;
        }
        same = same && present(probe.data(), f);
        for (int g = 0; same && g < n; ++g) same = (g == f) == present(probe.data(), g);
    }
    if (!same) throw std::logic_error("the packed record layout is not the one the bet file codecs know");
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
            if (!m.error) m.error.emplace(tableName, msg::fieldNotFound(def.label));
            continue;
        }
        const ColumnKind& kind = columnKinds[static_cast<std::size_t>(col)];
        const bool fits = def.kind == FieldKind::Text ? kind.isText : kind.isWholeNumber;
        if (!fits) {
            if (!m.error)
                m.error.emplace(tableName, "Type mismatch for field '" + def.label + "', expecting: " +
                                               expectedKindName(def.kind) + " actual: " + kind.name);
            continue;
        }
        m.columnOfField[static_cast<std::size_t>(f)] = col;
    }
    return m;
}

}  // namespace detail

}  // namespace store
