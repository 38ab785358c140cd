// Feeds arbitrary bytes to the bet file decoder as a binary packet (the signature is put in
// front when missing, so every input reaches the packet reader). A decode either opens the
// table or raises; anything else (crash, leak, sanitizer report) is a finding.
#include <cstddef>
#include <cstdint>
#include <string>

#include "store/BetCodec.h"
#include "store/BetTables.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    if (bytes.compare(0, 4, "\x96\x19\xE0\xBD") != 0) bytes.insert(0, "\x96\x19\xE0\xBD");
    auto table = store::makeBetTable();
    table->close();
    try {
        store::decodeBetFile(bytes, *table);
    } catch (const std::runtime_error&) {
        if (table->isActive()) __builtin_trap();  // a failed decode must leave the table closed
        return 0;
    }
    // An accepted packet must save and load back to the same rows.
    const std::string again = store::encodeBinary(*table);
    auto copy = store::makeBetTable();
    copy->close();
    std::string bytes2 = again;
    store::decodeBetFile(bytes2, *copy);
    if (copy->recordCount() != table->recordCount() || store::encodeBinary(*copy) != again)
        __builtin_trap();
    return 0;
}
