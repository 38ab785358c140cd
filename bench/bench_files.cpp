// Bet files against plain file I/O of the same number of bytes, measured in one run.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <string>

#include "Figure.h"
#include "store/BetCodec.h"
#include "store/BetFile.h"
#include "store/BetTables.h"

namespace fs = std::filesystem;

namespace {

constexpr int kRows = 1'000'000;

// Best of a few runs: the figure is about the code, not about a busy machine.
template <typename F>
double bestOf(int runs, F&& f) {
    double best = 1e30;
    for (int i = 0; i < runs; ++i) {
        const double t0 = bench::now();
        f();
        best = std::min(best, bench::now() - t0);
    }
    return best;
}

// Plain I/O: write the bytes to a new file and make them durable, as a save does.
void plainWrite(const std::string& path, const std::string& bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()) ||
        ::fsync(fd) != 0)
        std::perror("plain write");
    ::close(fd);
}

// Plain I/O: read the whole file into memory, as a load does.
std::size_t plainRead(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    std::string buf(fs::file_size(path), '\0');
    std::size_t got = 0;
    while (got < buf.size()) {
        const ssize_t n = ::read(fd, buf.data() + got, buf.size() - got);
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    return got;
}

// A million distinct random bets, stored the way the generator stores them.
std::unique_ptr<store::Table> randomBets() {
    auto t = store::makeBetTable();
    std::mt19937 rng(42);
    std::uniform_int_distribution<int> d(1, 60);
    std::set<std::string> seen;
    std::vector<std::byte> packed(t->schema().recordSize() * kRows);
    const store::Schema& s = t->schema();
    int n = 0;
    while (n < kRows) {
        std::set<int> nums;
        while (nums.size() < 6) nums.insert(d(rng));
        std::string key;
        for (int v : nums) key += std::to_string(v);
        if (!seen.insert(key).second) continue;
        std::byte* rec = packed.data() + static_cast<std::size_t>(n) * s.recordSize();
        s.setText(rec, store::kChave, key);
        int i = 0;
        for (int v : nums) s.setInteger(rec, store::kDezena1 + i++, v);
        ++n;
    }
    t->openWithRecords(std::move(packed), kRows);
    return t;
}

// An XML bet file with the bet's fields and `extra` more, and one row giving every value in
// reverse order; with `twice`, the last field repeats the first extra one (refused).
std::string manyFields(int extra, bool twice) {
    std::string doc =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<bets version=\"1\">\n<fields>\n"
        "<field name=\"CHAVE\" kind=\"String\" width=\"12\"/>\n";
    for (int i = 1; i <= 6; ++i)
        doc += "<field name=\"DEZENA" + std::to_string(i) + "\" kind=\"Integer\"/>\n";
    for (int i = 0; i < extra; ++i)
        doc += "<field name=\"x" + std::to_string(i) + "\" kind=\"String\" width=\"1\"/>\n";
    if (twice) doc += "<field name=\"x0\" kind=\"String\"/>\n";
    doc += "</fields>\n<rows>\n<row";
    for (int i = extra - 1; i >= 0; --i) doc += " x" + std::to_string(i) + "=\"v\"";
    doc += " DEZENA1=\"1\" CHAVE=\"123456\"/>\n</rows>\n</bets>\n";
    return doc;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string filter = argc > 1 ? argv[1] : "";
    const bool bin =
        bench::wanted(filter, "save_bin_vs_io") || bench::wanted(filter, "load_bin_vs_io");
    const bool xml =
        bench::wanted(filter, "save_xml_mb_s") || bench::wanted(filter, "load_xml_mb_s");
    const bool fields = bench::wanted(filter, "xml_100k_fields_ms") ||
                        bench::wanted(filter, "xml_100k_fields_refused_ms");
    if (fields) {
        // A file of 100,000 fields: taken, or refused for a field defined twice at its end.
        const fs::path fdir =
            fs::temp_directory_path() / ("tavo-bench-fields-" + std::to_string(::getpid()));
        fs::create_directories(fdir);
        for (const bool twice : {false, true}) {
            const std::string file = (fdir / "fields.xml").string();
            {
                std::ofstream out(file, std::ios::binary);
                out << manyFields(100000, twice);
            }
            auto t = store::makeBetTable();
            bool refused = false;
            const double load = bestOf(3, [&] {
                try {
                    store::LoadFromFile(*t, file);
                } catch (const std::exception&) {
                    refused = true;
                }
            });
            if (refused != twice || (!twice && t->recordCount() != 1))
                std::fprintf(stderr, "100k fields: wrong outcome\n");
            const char* name = twice ? "xml_100k_fields_refused_ms" : "xml_100k_fields_ms";
            if (bench::wanted(filter, name)) bench::figure(name, load * 1e3, "ms");
            std::fprintf(stderr, "100k fields: %.1f MB, %s in %.1f ms\n",
                         static_cast<double>(fs::file_size(file)) / 1e6,
                         twice ? "refused" : "loaded", load * 1e3);
        }
        fs::remove_all(fdir);
    }
    if (!bin && !xml) return 0;

    const fs::path dir =
        fs::temp_directory_path() / ("tavo-bench-files-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    auto bets = randomBets();
    auto loaded = store::makeBetTable();

    if (bin) {
        const std::string file = (dir / "bets.dat").string();
        const std::string plain = (dir / "plain.dat").string();
        const double save = bestOf(3, [&] { store::SaveToFile(*bets, file); });
        const std::string bytes = store::encodeBinary(*bets);
        const double ioWrite = bestOf(3, [&] { plainWrite(plain, bytes); });
        const double load = bestOf(3, [&] { store::LoadFromFile(*loaded, file); });
        const double ioRead = bestOf(3, [&] { plainRead(plain); });
        if (loaded->recordCount() != kRows) std::fprintf(stderr, "binary load lost rows\n");
        if (bench::wanted(filter, "save_bin_vs_io"))
            bench::figure("save_bin_vs_io", save / ioWrite, "x");
        if (bench::wanted(filter, "load_bin_vs_io"))
            bench::figure("load_bin_vs_io", load / ioRead, "x");
        std::string copy;
        const double enc = bestOf(3, [&] {
            store::FileBuffer b;
            store::encodeBinary(*bets, b);
        });
        copy = store::encodeBinary(*bets);
        const double dec = bestOf(
            3, [&] { auto rows = store::decodeBinary(copy, loaded->schema(), loaded->name()); });
        const double dec2 = bestOf(3, [&] {
            loaded->close();
            store::decodeBetFile(copy, *loaded);
        });
        std::fprintf(stderr, "encode %.1f ms, decode %.1f ms, decode+open %.1f ms\n", enc * 1e3,
                     dec * 1e3, dec2 * 1e3);
        std::fprintf(stderr,
                     "binary: %zu bytes; save %.1f ms, write %.1f ms; load %.1f ms, read %.1f ms\n",
                     bytes.size(), save * 1e3, ioWrite * 1e3, load * 1e3, ioRead * 1e3);
    }
    if (xml) {
        const std::string file = (dir / "bets.xml").string();
        const double save = bestOf(3, [&] { store::SaveToFile(*bets, file); });
        const double mb = static_cast<double>(fs::file_size(file)) / 1e6;
        const double load = bestOf(3, [&] { store::LoadFromFile(*loaded, file); });
        if (loaded->recordCount() != kRows) std::fprintf(stderr, "XML load lost rows\n");
        if (bench::wanted(filter, "save_xml_mb_s"))
            bench::figure("save_xml_mb_s", mb / save, "MB/s");
        if (bench::wanted(filter, "load_xml_mb_s"))
            bench::figure("load_xml_mb_s", mb / load, "MB/s");
        std::fprintf(stderr, "xml: %.1f MB; save %.1f ms; load %.1f ms\n", mb, save * 1e3,
                     load * 1e3);
    }
    fs::remove_all(dir);
    return 0;
}
