#pragma once
// Encoders and decoders of the two bet file encodings, apart from any file.
// Internal to the store: BetFile.cpp, the tests, the fuzz targets and the benchmark use it.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "Progress.h"
#include "Table.h"

namespace store {

// Content that is in neither encoding, or a damaged one; what() says what is wrong, without the
// path.
class BetFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A table that one of the encodings cannot carry (text that is not valid UTF-8, or not XML text).
class BetEncodeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The bytes of a whole bet file, in memory. Large buffers are mapped with transparent huge
// pages advised: first touch of tens of MB is then several times cheaper than in 4 KB pages,
// which is most of what a save or load of a big table costs beyond the codec itself.
// New bytes are not initialised. Move-only; raises std::bad_alloc when memory runs out.
class FileBuffer {
public:
    FileBuffer() = default;
    explicit FileBuffer(std::size_t capacity) { reserve(capacity); }
    ~FileBuffer() { release(); }
    FileBuffer(FileBuffer&& o) noexcept { swap(o); }
    FileBuffer& operator=(FileBuffer&& o) noexcept {
        if (this != &o) {
            release();
            swap(o);
        }
        return *this;
    }
    FileBuffer(const FileBuffer&) = delete;
    FileBuffer& operator=(const FileBuffer&) = delete;

    char* data() { return m_data; }
    const char* data() const { return m_data; }
    std::size_t size() const { return m_size; }
    std::size_t capacity() const { return m_capacity; }
    std::string_view view() const { return {m_data, m_size}; }
    // Makes room for `n` bytes in all, keeping the content.
    void reserve(std::size_t n);
    // Sets the size, growing the room (at least doubling) when needed.
    void resize(std::size_t n);

private:
    void release();
    void swap(FileBuffer& o) noexcept;
    char* m_data = nullptr;
    std::size_t m_size = 0;
    std::size_t m_capacity = 0;
    std::size_t m_mapped = 0;  // bytes mapped, 0 when from the heap
    void* m_map = nullptr;
};

// The first four bytes of a binary packet.
inline constexpr std::array<unsigned char, 4> kPacketSignature{0x96, 0x19, 0xE0, 0xBD};

// True when `name`'s extension, ASCII-lowercased, is ".xml" (the extension starts at the last
// "." that comes after the last "/").
bool hasXmlExtension(std::string_view name);

// Whole stored rows of `t` (0 when closed) as a binary packet / an XML document.
// Raise BetEncodeError for text the encoding cannot carry. `progress` (if any) hears how many
// rows are encoded; when it says stop they throw Cancelled.
void encodeBinary(const Table& t, FileBuffer& out);
void encodeXml(const Table& t, FileBuffer& out, Progress* progress = nullptr);
std::string encodeBinary(const Table& t);
// The binary packet in pieces of about a megabyte, handed to `sink` in order; when this
// raises, some pieces may have gone out already.
void encodeBinary(const Table& t, const std::function<void(std::string_view)>& sink,
                  Progress* progress = nullptr);
std::string encodeXml(const Table& t);

// Rows between two calls of a codec's Progress.
inline constexpr std::int64_t kCodecStepRows = std::int64_t{1} << 16;

// Rows decoded from a file, packed in the table's record layout at integer width `width`:
// the table's own where every number fits it, else wide (a file may hold any 32-bit number).
struct DecodedRows {
    std::vector<std::byte> packed;
    std::int64_t count = 0;
    IntWidth width = IntWidth::Wide;
};
// Replaces the rows of `t` with decoded rows (see Table::openWithRecords).
void openDecoded(Table& t, DecodedRows&& rows);

// Makes `packed` hold `bytes` zero bytes. A large vector gets transparent huge pages advised
// before it is first touched, as FileBuffer does: faulting tens of MB in 4 KB pages costs more
// than decoding the rows into them.
void sizeRecords(std::vector<std::byte>& packed, std::size_t bytes);

// Decodes a binary packet / an XML document for a table of schema `schema` named `tableName`.
// Format faults raise BetFormatError; a missing or mistyped field raises TableError.
// decodeXml parses `doc` in place and so changes it. `progress` (if any) hears how many rows
// are decoded; when it says stop they throw Cancelled.
DecodedRows decodeBinary(std::string_view bytes, const Schema& schema, const std::string& tableName,
                         Progress* progress = nullptr);
DecodedRows decodeXml(char* doc, std::size_t size, const Schema& schema,
                      const std::string& tableName, Progress* progress = nullptr);
inline DecodedRows decodeXml(std::string& doc, const Schema& schema, const std::string& tableName) {
    return decodeXml(doc.data(), doc.size(), schema, tableName);
}

// Decodes `bytes` in whichever encoding they are and opens `t` on the rows; `t` is left as it
// was (closed, in a load) when this raises. Empty `bytes` are a format error here: the zero-byte
// rule belongs to LoadFromFile. `bytes` may be changed. `progress` as for the decoders.
void decodeBetFile(char* bytes, std::size_t size, Table& t, Progress* progress = nullptr);
inline void decodeBetFile(std::string& bytes, Table& t) {
    decodeBetFile(bytes.data(), bytes.size(), t);
}
// As decodeBetFile, giving the rows for `t` rather than opening it on them.
DecodedRows decodeBetRows(char* bytes, std::size_t size, const Table& t,
                          Progress* progress = nullptr);

namespace detail {

// Length of the valid UTF-8 prefix of `s` (s.size() when all of it is valid).
std::size_t utf8ValidPrefix(std::string_view s);
inline bool isUtf8(std::string_view s) {
    return utf8ValidPrefix(s) == s.size();
}

// Longest prefix of `s` with at most `maxBytes` bytes that does not cut a UTF-8 sequence.
std::string_view cutToWidth(std::string_view s, std::size_t maxBytes);

// What a message quotes of text that came from a file: its first `maxChars` characters, line
// breaks and tabs as blanks, and "…" when there was more, so that no file can make a message
// long (a version text of megabytes, a name of 255 bytes).
std::string excerpt(std::string_view s, std::size_t maxChars = 60);

// A column as a file declares it, reduced to what matching needs.
struct ColumnKind {
    std::string name;  // kind name used in "Type mismatch" messages ("String", "Integer", ...)
    bool isText = false;
    bool isWholeNumber = false;  // every value fits a signed 32-bit number
};

// For each field of `schema`, the index of the file column it takes its values from.
struct ColumnMatch {
    std::vector<int> columnOfField;   // per field
    std::optional<TableError> error;  // the first missing or mistyped field, raised after decoding
};

// Matches columns to fields by name (ASCII case-insensitive), in field order; the first field
// without a column, or with a column of the wrong kind, gives the error (label of the field).
ColumnMatch matchColumns(const Schema& schema, const std::string& tableName,
                         const std::vector<std::string>& columnNames,
                         const std::vector<ColumnKind>& columnKinds);

// Where each field lives in a packed record, from the layout Schema documents (null bitmap
// with a set bit for a value, then the fields in order; text as a length byte and its bytes,
// numbers as 1 or 4 native-order bytes). The codecs read and write records through it
// directly, a few times faster than a call per value. Checked against Schema on every use: a
// Schema that packs records differently raises std::logic_error rather than corrupt data.
struct RecordLayout {
    std::vector<std::size_t> offset;  // per field
    bool narrow = false;              // numbers take one byte
    explicit RecordLayout(const Schema& schema);
    std::int32_t number(const std::byte* at) const {
        if (narrow) return readNarrow(at);
        std::int32_t v;
        std::memcpy(&v, at, 4);
        return v;
    }
    // Writes `v`; false, writing nothing, when a narrow record cannot hold it.
    bool setNumber(std::byte* at, std::int32_t v) const {
        if (!narrow) {
            std::memcpy(at, &v, 4);
            return true;
        }
        if (!fitsNarrow(v)) return false;
        writeNarrow(at, v);
        return true;
    }
    static bool present(const std::byte* rec, int f) {
        return (std::to_integer<unsigned>(rec[f >> 3]) >> (f & 7)) & 1u;
    }
    static void markPresent(std::byte* rec, int f) {
        rec[f >> 3] |= static_cast<std::byte>(1u << (f & 7));
    }
};

}  // namespace detail

}  // namespace store
