/*
 * Brings a whole file into memory or refuses it with one line in error. read_input checks the
 * status of the path, opens it, checks the opened file by the same rules and reads no more than a
 * size fixed beforehand. read_text builds on it, drops the carriage returns at line ends and then
 * looks for the first byte that is not text. check_input stops after the status and a test of the
 * permission. The refusing helpers return false, so that a caller can pass their result on.
 */
#include "platform/host/program/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/host/program/message_text.h"

namespace program {
namespace {

bool refuse(const std::string& path, const std::string& what, std::string& error)
{
    error = printable(path) + ": " + what;
    return false;
}

bool refuse_errno(const std::string& path, std::string& error)
{
    // Copied first, because building the message can change errno. For the same reason this
    // function must be called straight after the call that failed.
    const int code = errno;
    if (code == ENOENT) {
        return refuse(path, "no such file", error);
    }
    if (code == ENOTDIR) {
        return refuse(path, "no such file (a part of the path is not a folder)", error);
    }
    return refuse(path, std::string("cannot read: ") + std::strerror(code), error);
}

// The size comes as text because a pipe's full length is not known: it is then "more than 65,536"
// instead of an exact count.
std::string too_large(const std::string& size, const InputKind& kind)
{
    return size + " bytes, too large for " + kind.name + " (at most " + grouped(kind.most_bytes) +
           ")";
}

// What the file's kind and size already tell.
bool check_status(const std::string& path, const struct stat& status, const InputKind& kind,
                  std::string& error)
{
    if (S_ISDIR(status.st_mode)) {
        return refuse(path, "is a folder, not a file", error);
    }
    if (S_ISCHR(status.st_mode) || S_ISBLK(status.st_mode)) {
        return refuse(path, "is a device, not a file", error);
    }
    if (S_ISSOCK(status.st_mode)) {
        return refuse(path, "is a socket, not a file", error);
    }
    // Only a regular file has a size to judge here; a pipe passes and is measured while it is
    // read.
    if (S_ISREG(status.st_mode) && status.st_size == 0) {
        return refuse(path, "is empty", error);
    }
    if (S_ISREG(status.st_mode) && uint64_t(status.st_size) > kind.most_bytes) {
        return refuse(path, too_large(grouped(uint64_t(status.st_size)), kind), error);
    }
    return true;
}

// The first byte that keeps bytes from being UTF-8 text, or text.size().
size_t first_non_text(const std::string& text)
{
    for (size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x20 || byte == 0x7F) {
            if (byte != '\t' && byte != '\n') {
                return i;
            }
            ++i;
            continue;
        }
        if (byte < 0x80) {
            ++i;
            continue;
        }
        // A lead byte and its continuation bytes; overlong forms and surrogates refused.
        const int length = byte >= 0xC2 && byte <= 0xDF   ? 2
                           : byte >= 0xE0 && byte <= 0xEF ? 3
                           : byte >= 0xF0 && byte <= 0xF4 ? 4
                                                          : 0;
        // Length 0 means a byte that cannot lead: a stray continuation byte, 0xC0, 0xC1 or one
        // above 0xF4. The test of the size must come before the following bytes are looked at.
        if (length == 0 || i + length > text.size()) {
            return i;
        }
        const auto second = static_cast<unsigned char>(text[i + 1]);
        // The second byte decides these cases: E0 9F BF would be an overlong U+07FF, ED A0 80 the
        // surrogate U+D800, F0 8F BF BF an overlong U+FFFF, and F4 90 80 80 lies past U+10FFFF.
        if ((byte == 0xE0 && second < 0xA0) || (byte == 0xED && second > 0x9F) ||
            (byte == 0xF0 && second < 0x90) || (byte == 0xF4 && second > 0x8F)) {
            return i;
        }
        for (int k = 1; k < length; ++k) {
            // Continuation bytes have 10 as their top bits. The place of the lead byte is
            // returned, so C3 28 is reported as byte 0xC3.
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) {
                return i;
            }
        }
        i += length;
    }
    return text.size();
}

}  // namespace

bool check_input(const std::string& path, const InputKind& kind, std::string& error)
{
    struct stat status;
    if (::stat(path.c_str(), &status) != 0) {
        return refuse_errno(path, error);
    }
    if (!check_status(path, status, kind, error)) {
        return false;
    }
    if (::access(path.c_str(), R_OK) != 0) {
        return refuse_errno(path, error);
    }
    return true;
}

bool read_input(const std::string& path, const InputKind& kind, std::vector<uint8_t>& bytes,
                std::string& error)
{
    struct stat status;
    // Checked before the open as well, since merely opening some devices acts on them.
    if (::stat(path.c_str(), &status) != 0) {
        return refuse_errno(path, error);
    }
    if (!check_status(path, status, kind, error)) {
        return false;
    }
    // O_NOCTTY keeps a terminal from becoming the controlling one, and O_CLOEXEC keeps the
    // descriptor out of programs started later.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        return refuse_errno(path, error);
    }
    // The opened file is the one read: it may have been replaced since the stat.
    if (::fstat(fd, &status) != 0) {
        // The message is made before the close, which could change errno.
        refuse_errno(path, error);
        ::close(fd);
        return false;
    }
    if (!check_status(path, status, kind, error)) {
        ::close(fd);
        return false;
    }
    // A regular file is read to its size; a pipe to one byte past the limit, to see it is over.
    const size_t wanted = S_ISREG(status.st_mode) ? size_t(status.st_size) : kind.most_bytes + 1;
    // The full size is taken at once: for a pipe with a limit of 65,536 that is 65,537 bytes,
    // however few arrive.
    bytes.resize(wanted);
    size_t got = 0;
    while (got < wanted) {
        // A read may bring less than was asked for, as pipes often do, so the loop goes on from
        // got.
        const ssize_t n = ::read(fd, bytes.data() + got, wanted - got);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            refuse_errno(path, error);
            ::close(fd);
            return false;
        }
        // The end came before wanted bytes: usual for a pipe, and possible for a file cut short
        // meanwhile.
        if (n == 0) {
            break;
        }
        got += size_t(n);
    }
    ::close(fd);
    bytes.resize(got);
    if (got == 0) {
        return refuse(path, "is empty", error);
    }
    if (got > kind.most_bytes) {
        return refuse(path, too_large("more than " + grouped(kind.most_bytes), kind), error);
    }
    return true;
}

bool read_text(const std::string& path, const InputKind& kind, std::string& text,
               std::string& error)
{
    std::vector<uint8_t> bytes;
    if (!read_input(path, kind, bytes, error)) {
        return false;
    }
    text.clear();
    text.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size(); ++i) {
        const bool line_end = i + 1 == bytes.size() || bytes[i + 1] == '\n';
        // "a\r\nb\r" becomes "a\nb". A carriage return elsewhere is kept and then refused below as
        // a control character.
        if (!(bytes[i] == '\r' && line_end)) {
            text += char(bytes[i]);
        }
    }
    const size_t bad = first_non_text(text);
    if (bad < text.size()) {
        char what[64];
        const long line = 1 + long(std::count(text.begin(), text.begin() + long(bad), '\n'));
        std::snprintf(what, sizeof what, "not text: byte 0x%02X on line %ld",
                      static_cast<unsigned char>(text[bad]), line);
        return refuse(path, what, error);
    }
    return true;
}

}  // namespace program
