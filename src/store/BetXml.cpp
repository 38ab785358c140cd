// The XML encoding: written by hand into one buffer (fast), read with pugixml in place.
// Layout in docs/bet-files.md.
#include <charconv>
#include <cstring>
#include <new>
#include <pugixml.hpp>
#include <string_view>
#include <unordered_map>

#include "BetCodec.h"
#include "WhileWaiting.h"

namespace store {

namespace {

constexpr std::string_view kRoot = "bets";
constexpr std::string_view kVersion = "1";

bool isNameStart(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}
bool isNameChar(char c) {
    return isNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}
bool isXmlName(std::string_view s) {
    if (s.empty() || !isNameStart(s[0])) return false;
    for (char c : s)
        if (!isNameChar(c)) return false;
    return true;
}

std::string rowLabel(std::int64_t row) {
    return "linha " + std::to_string(row + 1);
}

// Appends to a buffer sized ahead by the caller's estimate; grows when the estimate was short.
class Out {
public:
    Out(FileBuffer& buf, std::size_t reserve) : m_buf(buf) { m_buf.resize(reserve); }
    void put(std::string_view s) {
        ensure(s.size());
        std::memcpy(m_buf.data() + m_len, s.data(), s.size());
        m_len += s.size();
    }
    void put(char c) {
        ensure(1);
        m_buf.data()[m_len++] = c;
    }
    void integer(std::int32_t v) {
        ensure(11);
        const auto r = std::to_chars(m_buf.data() + m_len, m_buf.data() + m_len + 11, v);
        m_len = static_cast<std::size_t>(r.ptr - m_buf.data());
    }
    // Attribute value text: escaped; fails for what XML 1.0 cannot hold at all.
    bool text(std::string_view s) {
        char* p = room(s.size() * 6);
        if (!escapeText(p, s)) return false;
        commit(p);
        return true;
    }
    static bool escapeText(char*& out, std::string_view s) {
        char* p = out;
        bool ascii = true;
        for (char ch : s) {
            const auto c = static_cast<unsigned char>(ch);
            if (c >= 0x80) ascii = false;
            switch (c) {
                case '&':
                    std::memcpy(p, "&amp;", 5);
                    p += 5;
                    continue;
                case '<':
                    std::memcpy(p, "&lt;", 4);
                    p += 4;
                    continue;
                case '>':
                    std::memcpy(p, "&gt;", 4);
                    p += 4;
                    continue;
                case '"':
                    std::memcpy(p, "&quot;", 6);
                    p += 6;
                    continue;
                // Written as references so that attribute normalisation keeps them.
                case '\t':
                    std::memcpy(p, "&#9;", 4);
                    p += 4;
                    continue;
                case '\n':
                    std::memcpy(p, "&#10;", 5);
                    p += 5;
                    continue;
                case '\r':
                    std::memcpy(p, "&#13;", 5);
                    p += 5;
                    continue;
                default:
                    if (c < 0x20) return false;
                    *p++ = ch;
            }
        }
        if (!ascii && (!detail::isUtf8(s) || s.find("\xEF\xBF\xBE") != std::string_view::npos ||
                       s.find("\xEF\xBF\xBF") != std::string_view::npos))
            return false;
        out = p;
        return true;
    }
    // Room for `n` more bytes; write through the pointer, then hand the end to commit().
    char* room(std::size_t n) {
        ensure(n);
        return m_buf.data() + m_len;
    }
    void commit(const char* end) { m_len = static_cast<std::size_t>(end - m_buf.data()); }
    void finish() { m_buf.resize(m_len); }

private:
    void ensure(std::size_t n) {
        if (m_len + n > m_buf.size()) m_buf.resize(std::max(m_buf.size() * 2, m_len + n));
    }
    FileBuffer& m_buf;
    std::size_t m_len = 0;
};

const char* kindName(const FieldDef& def) {
    return def.kind == FieldKind::Text ? "String" : "Integer";
}

}  // namespace

void encodeXml(const Table& t, FileBuffer& buffer, Progress* progress) {
    const Schema& schema = t.schema();
    const int ncols = schema.count();
    const std::int64_t nrows = t.recordCount();
    ProgressMeter meter(progress, nrows, kCodecStepRows);

    // Each row's attribute openings (` NAME="`), built once.
    std::vector<std::string> openings;
    std::size_t rowEstimate = 16;
    for (int f = 0; f < ncols; ++f) {
        const FieldDef& def = schema.field(f);
        if (!isXmlName(def.name))
            throw BetEncodeError("o nome de campo \"" + def.name +
                                 "\" não pode ser nome de atributo XML");
        openings.push_back(" " + def.name + "=\"");
        rowEstimate += openings.back().size() + 1 +
                       (def.kind == FieldKind::Text ? static_cast<std::size_t>(def.size) : 11);
    }
    Out out(buffer, 512 + rowEstimate * static_cast<std::size_t>(nrows));
    out.put("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<bets version=\"1\">\n  <fields>\n");
    for (int f = 0; f < ncols; ++f) {
        const FieldDef& def = schema.field(f);
        out.put("    <field name=\"");
        out.put(def.name);
        out.put("\" kind=\"");
        out.put(kindName(def));
        if (def.kind == FieldKind::Text) {
            out.put("\" width=\"");
            out.integer(def.size);
        }
        out.put("\"/>\n");
    }
    out.put("  </fields>\n  <rows>\n");
    const detail::RecordLayout layout(schema);
    std::size_t maxRow = 16;  // `    <row` and `/>\n`
    for (int f = 0; f < ncols; ++f)
        maxRow += openings[static_cast<std::size_t>(f)].size() + 1 +
                  (schema.field(f).kind == FieldKind::Text
                       ? 6 * static_cast<std::size_t>(schema.field(f).size)
                       : 11);
    for (std::int64_t r = 0; r < nrows; ++r) {
        meter.at(r);
        const std::byte* rec = t.rowAt(r).data;
        char* p = out.room(maxRow);
        std::memcpy(p, "    <row", 8);
        p += 8;
        for (int f = 0; f < ncols; ++f) {
            if (!detail::RecordLayout::present(rec, f)) continue;  // no value: no attribute
            const std::string& open = openings[static_cast<std::size_t>(f)];
            std::memcpy(p, open.data(), open.size());
            p += open.size();
            const std::byte* v = rec + layout.offset[static_cast<std::size_t>(f)];
            if (schema.field(f).kind == FieldKind::Text) {
                const std::string_view text(reinterpret_cast<const char*>(v + 1),
                                            std::to_integer<std::size_t>(v[0]));
                if (!Out::escapeText(p, text))
                    throw BetEncodeError("o valor de " + schema.field(f).name + " na " +
                                         rowLabel(r) +
                                         " tem caracteres que um documento XML não comporta");
            } else {
                p = std::to_chars(p, p + 11, layout.number(v)).ptr;
            }
            *p++ = '"';
        }
        std::memcpy(p, "/>\n", 3);
        out.commit(p + 3);
    }
    out.put("  </rows>\n</bets>\n");
    out.finish();
    meter.finish();
}

// ---- reading

namespace {

bool isWholeNumberKind(std::string_view k) {
    return k == "Integer" || k == "SmallInt" || k == "ShortInt" || k == "Word" || k == "Byte";
}

// What the XML parser found wrong, in the program's own words.
std::string parseFault(pugi::xml_parse_status status) {
    switch (status) {
        case pugi::status_unrecognized_tag:
            return "marcação não reconhecida";
        case pugi::status_bad_pi:
            return "instrução de processamento inválida";
        case pugi::status_bad_comment:
            return "comentário inválido";
        case pugi::status_bad_cdata:
            return "seção CDATA inválida";
        case pugi::status_bad_doctype:
            return "declaração DOCTYPE inválida";
        case pugi::status_bad_pcdata:
            return "texto inválido";
        case pugi::status_bad_start_element:
            return "marca de abertura de elemento inválida";
        case pugi::status_bad_attribute:
            return "atributo inválido";
        case pugi::status_bad_end_element:
            return "marca de fechamento de elemento inválida";
        case pugi::status_end_element_mismatch:
            return "elemento fechado sem ter sido aberto, ou não fechado até o fim";
        case pugi::status_no_document_element:
            return "não há elemento nenhum";
        case pugi::status_out_of_memory:
            return "memória insuficiente";
        default:
            return "erro de leitura";
    }
}

// Child elements of `parent`; anything but elements, comments and blank text is a fault.
void requireOnlyElements(const pugi::xml_node& parent) {
    for (pugi::xml_node n : parent.children()) {
        if (n.type() == pugi::node_element || n.type() == pugi::node_comment) continue;
        if (n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata) {
            const char* v = n.value();
            if (v[std::strspn(v, " \t\r\n")] == '\0') continue;
        }
        throw BetFormatError(std::string("o elemento <") + parent.name() +
                             "> contém texto onde só cabem elementos");
    }
}

pugi::xml_node onlyChild(const pugi::xml_node& parent, const char* name) {
    pugi::xml_node found;
    for (pugi::xml_node n : parent.children(name)) {
        if (found)
            throw BetFormatError(std::string("o documento XML tem mais de um <") + name + ">");
        found = n;
    }
    if (!found)
        throw BetFormatError(std::string("o documento XML não tem o elemento <") + name + ">");
    return found;
}

}  // namespace

DecodedRows decodeXml(char* data, std::size_t size, const Schema& tableSchema,
                      const std::string& tableName, Progress* progress) {
    const Schema schema = tableSchema.withIntWidth(IntWidth::Wide);
    pugi::xml_document xml;
    // The whole document is checked and parsed in one go, which cannot tell how far it is: on a
    // thread of its own, so the window stays painted (a stop takes effect once it is done).
    bool stopped = false;
    const pugi::xml_parse_result res = whileWaiting(
        progress, 0, -1,
        [&] {
            const std::size_t valid = detail::utf8ValidPrefix({data, size});
            if (valid != size)
                throw BetFormatError("o documento XML não é um texto UTF-8 válido (byte " +
                                     std::to_string(valid) + ")");
            const unsigned options = pugi::parse_default | pugi::parse_doctype;
            return xml.load_buffer_inplace(data, size, options, pugi::encoding_utf8);
        },
        stopped);
    if (stopped) throw Cancelled();
    if (res.status == pugi::status_out_of_memory) throw std::bad_alloc();
    if (!res)
        throw BetFormatError("o documento XML está malformado: " + parseFault(res.status) +
                             " (byte " + std::to_string(res.offset) + ")");

    pugi::xml_node root;
    for (pugi::xml_node n : xml.children()) {
        if (n.type() == pugi::node_doctype)
            throw BetFormatError(
                "o documento XML tem uma declaração DOCTYPE, que arquivos de apostas nunca têm");
        if (n.type() != pugi::node_element) continue;
        if (root) throw BetFormatError("o documento XML tem mais de um elemento raiz");
        root = n;
    }
    if (!root || kRoot != root.name())
        throw BetFormatError(
            "o documento XML não é um arquivo de apostas (o seu elemento raiz não é <bets>)");
    if (kVersion != root.attribute("version").value())
        throw BetFormatError(std::string("o arquivo de apostas é da versão \"") +
                             detail::excerpt(root.attribute("version").value()) +
                             "\", que não é suportada");
    requireOnlyElements(root);
    const pugi::xml_node fields = onlyChild(root, "fields");
    const pugi::xml_node rows = onlyChild(root, "rows");
    requireOnlyElements(fields);
    // Walks over every row (this check, and the count below) go on a thread of their own too.
    whileWaiting(
        progress, 0, -1, [&] { return requireOnlyElements(rows), 0; }, stopped);
    if (stopped) throw Cancelled();

    std::vector<std::string> names;
    std::vector<detail::ColumnKind> kinds;
    // Each field's name to its column: one lookup per field and per value out of place, so that
    // a file of many fields costs no comparison of every field with every other. The keys view
    // the document's own text, which stays put until decoding ends.
    std::unordered_map<std::string_view, std::size_t> columnOf;
    for (pugi::xml_node f : fields.children()) {
        if (f.type() != pugi::node_element) continue;
        if (std::strcmp(f.name(), "field") != 0)
            throw BetFormatError("elemento <" + detail::excerpt(f.name()) +
                                 "> inesperado em <fields>");
        const pugi::xml_attribute name = f.attribute("name");
        const pugi::xml_attribute kind = f.attribute("kind");
        if (!name || !*name.value()) throw BetFormatError("um <field> não tem nome");
        if (!kind || !*kind.value())
            throw BetFormatError("o campo '" + detail::excerpt(name.value()) + "' não tem tipo");
        if (!columnOf.emplace(name.value(), names.size()).second)
            throw BetFormatError("o campo '" + detail::excerpt(name.value()) +
                                 "' está definido duas vezes");
        names.emplace_back(name.value());
        const std::string_view k = kind.value();
        kinds.push_back({detail::excerpt(k), k == "String", isWholeNumberKind(k)});
    }

    detail::ColumnMatch match = detail::matchColumns(schema, tableName, names, kinds);
    const std::size_t ncols = names.size();
    std::vector<int> fieldOfColumn(ncols, -1);
    for (int f = 0; f < schema.count(); ++f) {
        const int c = match.columnOfField[static_cast<std::size_t>(f)];
        if (c >= 0) fieldOfColumn[static_cast<std::size_t>(c)] = f;
    }

    std::int64_t nrows = 0;
    DecodedRows out;
    const std::size_t rs = schema.recordSize();
    whileWaiting(
        progress, 0, -1,
        [&] {
            for (pugi::xml_node r : rows.children()) {
                if (r.type() != pugi::node_element) continue;
                if (std::strcmp(r.name(), "row") != 0)
                    throw BetFormatError("elemento <" + detail::excerpt(r.name()) +
                                         "> inesperado em <rows>");
                ++nrows;
            }
            sizeRecords(out.packed, static_cast<std::size_t>(nrows) * rs);
            return 0;
        },
        stopped);
    if (stopped) throw Cancelled();
    out.count = nrows;
    std::vector<std::int64_t> seenInRow(ncols, -1);
    std::int64_t r = -1;
    ProgressMeter meter(progress, nrows, kCodecStepRows);
    for (pugi::xml_node row : rows.children()) {
        if (row.type() != pugi::node_element) continue;
        meter.at(++r);
        if (row.first_child())
            throw BetFormatError("a " + rowLabel(r) + " tem conteúdo; os valores vão em atributos");
        std::byte* rec = out.packed.data() + static_cast<std::size_t>(r) * rs;
        std::size_t next = 0;  // attributes usually come in field order: try that column first
        for (pugi::xml_attribute a : row.attributes()) {
            const char* an = a.name();
            std::size_t c = next;
            if (c >= ncols || std::strcmp(names[c].c_str(), an) != 0) {
                const auto it = columnOf.find(an);
                c = it == columnOf.end() ? ncols : it->second;
            }
            next = c + 1;
            if (c == ncols)
                throw BetFormatError("a " + rowLabel(r) + " tem um valor para '" +
                                     detail::excerpt(an) + "', que nenhum campo define");
            if (seenInRow[c] == r)
                throw BetFormatError("a " + rowLabel(r) + " tem dois valores para '" +
                                     detail::excerpt(an) + "'");
            seenInRow[c] = r;
            const std::string_view v = a.value();
            if (kinds[c].isText) {
                if (!detail::isUtf8(v))
                    throw BetFormatError("o valor de " + detail::excerpt(names[c]) + " na " +
                                         rowLabel(r) + " não é um texto UTF-8 válido");
            } else if (kinds[c].isWholeNumber) {
                std::int32_t n = 0;
                const auto res2 = std::from_chars(v.data(), v.data() + v.size(), n);
                if (res2.ec != std::errc() || res2.ptr != v.data() + v.size())
                    throw BetFormatError("o valor \"" + detail::excerpt(v) + "\" de " +
                                         detail::excerpt(names[c]) + " na " + rowLabel(r) +
                                         " não é um número inteiro de -2147483648 a 2147483647");
                const int f = fieldOfColumn[c];
                if (f >= 0) schema.setInteger(rec, f, n);
                continue;
            }
            const int f = fieldOfColumn[c];
            if (f >= 0)
                schema.setText(
                    rec, f, detail::cutToWidth(v, static_cast<std::size_t>(schema.field(f).size)));
        }
    }
    meter.finish();
    // The document is no longer needed, and giving its memory back takes a while for a big one:
    // on a thread of its own as well (a stop comes too late now).
    bool late = false;
    whileWaiting(
        progress, nrows, nrows, [&] { return xml.reset(), 0; }, late);
    if (match.error) throw *match.error;
    return out;
}

}  // namespace store
