#include "BetFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "BetCodec.h"
#include "BetFileError.h"

namespace store {

namespace {

namespace fs = std::filesystem;

std::string fullPath(const std::string& path) {
    std::error_code ec;
    const fs::path abs = fs::absolute(path, ec);
    return ec ? path : abs.string();
}

// Failures the described messages do not cover, in the program's own words.
constexpr const char* kCannotWrite = "Não foi possível gravar o arquivo";
constexpr const char* kCannotRead = "Não foi possível ler o arquivo";

using Step = BetFileError::Step;

const char* prefixOf(Step step) {
    switch (step) {
        case Step::Open:
            return "Cannot open file";
        case Step::Create:
            return "Cannot create file";
        case Step::Read:
            return kCannotRead;
        case Step::Write:
            return kCannotWrite;
        case Step::Decode:
            break;
    }
    return kCannotRead;
}

[[noreturn]] void failWith(Step step, const std::string& shown, int err) {
    throw BetFileError(step, shown, err, {},
                       std::string(prefixOf(step)) + " \"" + shown + "\". " + std::strerror(err));
}

// A failure the system did not report: `text` stands where its reason would, `detail` is what
// is wrong.
[[noreturn]] void failBecause(Step step, const std::string& shown, const std::string& detail,
                              const std::string& text) {
    throw BetFileError(step, shown, 0, detail,
                       std::string(prefixOf(step)) + " \"" + shown + "\". " + text);
}

// `reason` as a sentence of its own: its first letter in capitals.
std::string sentence(std::string reason) {
    if (!reason.empty() && reason[0] >= 'a' && reason[0] <= 'z')
        reason[0] = static_cast<char>(reason[0] - 'a' + 'A');
    return reason;
}

// A file descriptor closed on every way out.
struct Fd {
    int fd = -1;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

// The temporary file a save writes; removed unless it was renamed over the target.
struct TempFile {
    std::string path;
    Fd fd;
    bool kept = false;
    ~TempFile() {
        if (!kept && !path.empty()) ::unlink(path.c_str());
    }
};

bool writeAll(int fd, std::string_view data) {
    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

bool savesAsXml(std::string_view path) {
    return hasXmlExtension(path);
}

void SaveToFile(Table& bets, const std::string& path) {
    if (!bets.isActive()) return;
    const std::string shown = fullPath(path);

    // Replace the file a link points to, not the link.
    std::error_code ec;
    std::string target = shown;
    if (fs::is_symlink(shown, ec)) {
        const fs::path real = fs::weakly_canonical(shown, ec);
        if (!ec) target = real.string();
    }

    // An existing file must be writable, as if it were opened for writing in place.
    mode_t mode = 0;
    struct stat st {};
    if (::stat(target.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) failWith(Step::Create, shown, EISDIR);
        Fd probe{::open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK)};
        if (probe.fd < 0) failWith(Step::Create, shown, errno);
        mode = st.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }

    // The new content goes to a temporary file beside the target and replaces it only once
    // complete and on disk: a failed save leaves the earlier file as it was.
    const fs::path t(target);
    TempFile tmp;
    std::string tmpName(1, '.');
    tmpName.append(t.filename().string()).append(".XXXXXX");
    tmp.path = (t.parent_path() / tmpName).string();
    tmp.fd.fd = ::mkstemp(tmp.path.data());
    if (tmp.fd.fd < 0) {
        const int err = errno;
        tmp.path.clear();
        failWith(Step::Create, shown, err);
    }
    ::fchmod(tmp.fd.fd, mode);

    const bool xml = hasXmlExtension(path);
    if (bets.isPending()) {
        if (bets.isModified())
            bets.Post();  // a refused post stops the save with its error
        else
            bets.Cancel();
    }

    try {
        if (xml) {
            FileBuffer data;
            encodeXml(bets, data);
            if (!writeAll(tmp.fd.fd, data.view())) failWith(Step::Write, shown, errno);
        } else {
            // Written piece by piece as it is encoded; a failure leaves only the temporary file.
            encodeBinary(bets, [&](std::string_view piece) {
                if (!writeAll(tmp.fd.fd, piece)) failWith(Step::Write, shown, errno);
            });
        }
    } catch (const BetEncodeError& e) {
        failBecause(Step::Write, shown, e.what(), sentence(e.what()) + ".");
    }
    if (::fsync(tmp.fd.fd) != 0) failWith(Step::Write, shown, errno);
    const int fd = tmp.fd.fd;
    tmp.fd.fd = -1;
    if (::close(fd) != 0) failWith(Step::Write, shown, errno);
    if (::rename(tmp.path.c_str(), target.c_str()) != 0) failWith(Step::Create, shown, errno);
    tmp.kept = true;
    // Make the rename itself durable; a failure here loses nothing already written.
    Fd dir{::open(t.parent_path().empty() ? "." : t.parent_path().c_str(),
                  O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    if (dir.fd >= 0) ::fsync(dir.fd);
}

namespace {

void loadClosed(Table& bets, const std::string& path) {
    const std::string shown = fullPath(path);

    // Non-blocking so that a pipe or a device cannot hang the load; only regular files are read.
    Fd in{::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)};
    if (in.fd < 0) failWith(Step::Open, shown, errno);
    struct stat st {};
    if (::fstat(in.fd, &st) != 0) failWith(Step::Open, shown, errno);
    if (S_ISDIR(st.st_mode)) failWith(Step::Open, shown, EISDIR);
    if (!S_ISREG(st.st_mode))
        failBecause(Step::Open, shown, "não é um arquivo comum", "Não é um arquivo comum.");

    // One byte of room beyond the size, so that the read that finds the end needs no
    // bigger buffer (growing would copy the whole file) unless the file grew meanwhile.
    const auto size = static_cast<std::size_t>(st.st_size);
    FileBuffer bytes(size + 1);
    bytes.resize(size + 1);
    std::size_t got = 0;
    for (;;) {
        if (got == bytes.size()) bytes.resize(bytes.size() + 65536);  // the file grew
        const ssize_t n = ::read(in.fd, bytes.data() + got, bytes.size() - got);
        if (n < 0) {
            if (errno == EINTR) continue;
            failWith(Step::Read, shown, errno);
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    bytes.resize(got);

    if (got == 0) {
        bets.open();  // no content: the rows held before the load come back
        return;
    }
    DecodedRows rows;
    try {
        rows = decodeBetRows(bytes.data(), bytes.size(), bets);
    } catch (const BetFormatError& e) {
        throw BetFileError(
            Step::Decode, shown, 0, e.what(),
            "O arquivo \"" + shown + "\" não é um arquivo de apostas válido: " + e.what() + ".");
    }
    bytes = FileBuffer();  // the file's bytes go before the rows are sorted into the table
    openDecoded(bets, std::move(rows));
}

}  // namespace

void LoadFromFile(Table& bets, const std::string& path) {
    // A pending row is dropped; the views show no rows while the file is read.
    Table::Closed before = bets.closeKeeping();
    try {
        loadClosed(bets, path);
    } catch (...) {
        // A load that fails must not cost the user the bets on screen (a mistyped name would
        // otherwise hide them until a later load): the table opens again exactly as it was,
        // its rows, current row and pending row, and then the error is shown. The table
        // changes nothing until the new rows are complete, so the old ones are still there.
        bets.reopen(std::move(before));
        throw;
    }
}

}  // namespace store
