// Feeds arbitrary bytes to the bet file decoder as an XML document. A decode either opens the
// table or raises; anything else (crash, leak, sanitizer report) is a finding.
#include <cstddef>
#include <cstdint>
#include <string>

#include "store/BetCodec.h"
#include "store/BetTables.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string doc(reinterpret_cast<const char*>(data), size);
    auto table = store::makeBetTable();
    table->close();
    try {
        store::DecodedRows rows = store::decodeXml(doc, table->schema(), table->name());
        store::openDecoded(*table, std::move(rows));
    } catch (const std::runtime_error&) {
        return 0;
    }
    // Rows a file gave must save, in either encoding, and load back the same.
    std::string xml;
    try {
        xml = store::encodeXml(*table);
    } catch (const store::BetEncodeError&) {
        return 0;  // text XML cannot carry (control characters) is refused on save, not lost
    }
    auto copy = store::makeBetTable();
    copy->close();
    std::string xml2 = xml;
    store::decodeBetFile(xml2, *copy);
    if (store::encodeXml(*copy) != xml) __builtin_trap();
    return 0;
}
