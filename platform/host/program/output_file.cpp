/*
 * Writes a file by filling a temporary one in the same folder and renaming it over the target, so
 * that a failed write leaves the old file as it was. What is not a regular file, or is named
 * directly in /dev or under /proc, is written into directly. resolve chooses between the two ways
 * and fills the Target that the other steps use. write_output does the whole work in one call,
 * while reserve_output gives the caller a name to fill, to be followed by commit_output or
 * discard_output.
 */
#include "platform/host/program/output_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/host/program/message_text.h"

namespace program {
namespace {

// Where the bytes go: the file to replace, or a device or FIFO to write into.
struct Target {
    std::string path;  // as given, for messages
    std::string file;  // the file that is replaced: path, or the file a link at path names
    // Set only for a file that is replaced. The temporary file must be made here, because rename
    // does not work across file systems.
    std::string folder;
    bool direct = false;
    // The permissions of the file being replaced, or those of a new file under the current umask.
    mode_t mode = 0666;
};

bool refuse(const std::string& path, const std::string& what, std::string& error)
{
    error = "cannot write " + printable(path) + ": " + what;
    return false;
}

// Must directly follow the failed call, while errno is still its own.
bool refuse_errno(const std::string& path, std::string& error)
{
    return refuse(path, std::strerror(errno), error);
}

// "out.png" gives ".", "/out.png" gives "/", and "a/b/out.png" gives "a/b".
std::string folder_of(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

std::string base_of(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// /dev and /proc hold the open files a user may name (/dev/stdout, /dev/fd/3,
// /proc/self/fd/1): written into as they are, never created or replaced.
bool names_open_file(const std::string& folder)
{
    // Resolved first, so that links and ".." on the way do not hide the folder. Of /dev only the
    // folder itself counts: a file in /dev/shm is replaced like any other.
    char* real = ::realpath(folder.c_str(), nullptr);
    if (real == nullptr) {
        // A folder that cannot be resolved is left to resolve, whose own stat finds the reason.
        return false;
    }
    const std::string resolved = real;
    std::free(real);
    return resolved == "/dev" || resolved == "/proc" || resolved.rfind("/proc/", 0) == 0;
}

mode_t new_file_mode()
{
    // The mask can be read only by setting it, so a second call puts it back. A mask of 022 gives
    // 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

bool resolve(const std::string& path, Target& target, std::string& error)
{
    target.path = path;
    if (path.empty()) {
        return refuse(path, "no file named", error);
    }
    if (path.back() == '/') {
        return refuse(path, "names a folder", error);
    }
    struct stat status;
    const bool exists = ::stat(path.c_str(), &status) == 0;
    if (exists && S_ISDIR(status.st_mode)) {
        return refuse(path, "is a folder", error);
    }
    // The kind alone is not enough: /dev/stdout redirected to a file looks like a regular file,
    // and would be replaced without the test of the folder.
    if ((exists && !S_ISREG(status.st_mode)) || names_open_file(folder_of(path))) {
        target.direct = true;
        target.file = path;
        return true;
    }
    target.file = path;
    struct stat link;
    // A rename onto the link would put a file in its place. With the name behind it as the target,
    // the link stays and still leads to the new content.
    if (exists && ::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
        char* real = ::realpath(path.c_str(), nullptr);
        if (real == nullptr) {
            return refuse_errno(path, error);
        }
        target.file = real;
        std::free(real);
    }
    // Taken from target.file and not from path, since behind a link the real file may lie in
    // another folder.
    target.folder = folder_of(target.file);
    struct stat folder;
    if (::stat(target.folder.c_str(), &folder) != 0) {
        if (errno == ENOENT) {
            return refuse(path, "no folder " + printable(target.folder), error);
        }
        if (errno == ENOTDIR) {
            return refuse(path, printable(target.folder) + " is not a folder", error);
        }
        return refuse_errno(path, error);
    }
    if (!S_ISDIR(folder.st_mode)) {
        return refuse(path, printable(target.folder) + " is not a folder", error);
    }
    target.mode = exists ? status.st_mode & 07777 : new_file_mode();
    return true;
}

// Ctrl-C, SIGTERM, SIGHUP and SIGQUIT wait while a temporary file exists, so that none is
// left behind; a signal that came meanwhile acts when they are let through again.
struct HeldSignals {
    sigset_t before;
    HeldSignals()
    {
        sigset_t held;
        sigemptyset(&held);
        for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
            sigaddset(&held, signal);
        }
        pthread_sigmask(SIG_BLOCK, &held, &before);
    }
    // Brings back the earlier mask instead of unblocking the four, so a signal the caller had
    // already blocked stays blocked.
    ~HeldSignals() { pthread_sigmask(SIG_SETMASK, &before, nullptr); }
};

// ".NAME.XXXXXX.EXT" beside the file: hidden, unique, with the file's extension.
std::string temporary_template(const Target& target, size_t& suffix_length)
{
    // "out/picture.png" gives "out/.picture.XXXXXX.png" and a suffix length of 4. A dot at the
    // very start begins no extension, so ".profile" counts as stem alone.
    const std::string base = base_of(target.file);
    const size_t dot = base.rfind('.');
    const bool has_extension = dot != std::string::npos && dot > 0;
    const std::string stem = has_extension ? base.substr(0, dot) : base;
    const std::string extension = has_extension ? base.substr(dot) : "";
    suffix_length = extension.size();
    return target.folder + "/." + stem + ".XXXXXX" + extension;
}

// A new empty temporary file beside the target, with the mode the target will have.
int make_temporary(const Target& target, std::string& name, std::string& error)
{
    size_t suffix_length = 0;
    name = temporary_template(target, suffix_length);
    // The six X are replaced within name, which afterwards holds the real file's name; the suffix
    // length tells where they end.
    const int fd = ::mkostemps(name.data(), int(suffix_length), O_CLOEXEC);
    if (fd < 0) {
        refuse_errno(target.path, error);
        return -1;
    }
    // mkostemps creates the file for its owner alone, and the rename would carry that mode to the
    // target.
    if (::fchmod(fd, target.mode) != 0) {
        refuse_errno(target.path, error);
        ::close(fd);
        ::unlink(name.c_str());
        return -1;
    }
    return fd;
}

bool write_all(int fd, const void* data, size_t size)
{
    const auto* bytes = static_cast<const uint8_t*>(data);
    while (size > 0) {
        // A write may take only a part, so the pointer and the size move on by what was taken.
        // With size 0 nothing is written and the result is true.
        const ssize_t n = ::write(fd, bytes, size);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            // A write that takes nothing sets no errno, so one is supplied for the caller's
            // message.
            if (n == 0) {
                errno = EIO;
            }
            return false;
        }
        bytes += n;
        size -= size_t(n);
    }
    return true;
}

bool write_direct(const Target& target, const void* data, size_t size, std::string& error)
{
    // Without O_CREAT and O_TRUNC a missing name is an error, and nothing already there is cut
    // off.
    const int fd = ::open(target.file.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        return refuse_errno(target.path, error);
    }
    // /dev/stdout redirected to a file: after what is there, as the shell's >> would have it.
    struct stat status;
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) {
        ::fcntl(fd, F_SETFL, O_APPEND);
    }
    if (!write_all(fd, data, size)) {
        refuse_errno(target.path, error);
        ::close(fd);
        return false;
    }
    // A delayed write error can show up only at the close, so its result counts too.
    return ::close(fd) == 0 || refuse_errno(target.path, error);
}

}  // namespace

bool write_output(const std::string& path, const void* data, size_t size, std::string& error)
{
    Target target;
    if (!resolve(path, target, error)) {
        return false;
    }
    if (target.direct) {
        return write_direct(target, data, size, error);
    }
    // Must come before the temporary file is made. The destructor runs at every return below, when
    // the file has been renamed or its removal tried.
    const HeldSignals held;
    std::string temporary;
    const int fd = make_temporary(target, temporary, error);
    if (fd < 0) {
        return false;
    }
    // The bytes are forced to the disk before the rename; otherwise a crash could leave the new
    // name on a file without its content.
    const bool written = write_all(fd, data, size) && ::fsync(fd) == 0;
    const int write_error = errno;
    const bool closed = ::close(fd) == 0;
    if (!written || !closed) {
        // The first failure is the one told: that of the write if there was one, since the close
        // may have overwritten errno.
        errno = written ? errno : write_error;
        refuse_errno(path, error);
        ::unlink(temporary.c_str());
        return false;
    }
    if (::rename(temporary.c_str(), target.file.c_str()) != 0) {
        refuse_errno(path, error);
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

bool write_output(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error)
{
    return write_output(path, bytes.data(), bytes.size(), error);
}

bool write_output(const std::string& path, const std::string& text, std::string& error)
{
    return write_output(path, text.data(), text.size(), error);
}

bool check_output(const std::string& path, std::string& error)
{
    Target target;
    if (!resolve(path, target, error)) {
        return false;
    }
    if (target.direct) {
        return ::access(target.file.c_str(), W_OK) == 0 || refuse_errno(path, error);
    }
    // Replacing needs the right to make and rename entries in the folder; the permissions of the
    // old file itself do not matter.
    return ::access(target.folder.c_str(), W_OK | X_OK) == 0 || refuse_errno(path, error);
}

bool reserve_output(const std::string& path, PendingOutput& pending, std::string& error)
{
    Target target;
    // Emptied first, so that discard_output after a failed reservation finds nothing to remove.
    pending = {};
    if (!resolve(path, target, error)) {
        return false;
    }
    pending.target = target.file;
    if (target.direct) {
        pending.direct = true;
        // The caller writes to temporary in both cases; here it is the target itself.
        pending.temporary = target.file;
        return true;
    }
    const int fd = make_temporary(target, pending.temporary, error);
    if (fd < 0) {
        pending.temporary.clear();
        return false;
    }
    ::close(fd);
    return true;
}

bool commit_output(PendingOutput& pending, std::string& error)
{
    // The bytes went straight into the target, so there is nothing to rename.
    if (pending.direct) {
        return true;
    }
    if (::rename(pending.temporary.c_str(), pending.target.c_str()) != 0) {
        // The message comes before the removal, which could change errno.
        refuse_errno(pending.target, error);
        discard_output(pending);
        return false;
    }
    // The name now belongs to no file of ours; emptied, it makes a later discard_output do
    // nothing.
    pending.temporary.clear();
    return true;
}

void discard_output(PendingOutput& pending)
{
    // In the direct case temporary names the user's own target, which must not be removed.
    if (!pending.direct && !pending.temporary.empty()) {
        ::unlink(pending.temporary.c_str());
        pending.temporary.clear();
    }
}

}  // namespace program
