// One way every host program writes a file: whole or not at all.
//
// The bytes go into a temporary file beside the target (".NAME.XXXXXX.EXT" in the same
// folder), every write and the close checked, and the file is then renamed over the target.
// On any failure the temporary file is removed and the target is left as it was: a full disk,
// a file-size limit, a missing folder or a folder in the target's place never leave a partial
// file or remove an existing one. While the temporary file exists, Ctrl-C and SIGTERM wait.
//
// A target that exists and is not a regular file (a device such as /dev/null, a FIFO), or a
// path that names an open file through /dev or /proc (/dev/stdout, /dev/fd/3), is written
// directly instead, checked the same way, and never removed or replaced. A symbolic link to
// a file is followed: the file it names is replaced.
//
// Each failure is one line, "cannot write PATH: what" (no folder /x, is a folder, No space
// left on device, File too large, ...).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace program {

// Writes size bytes at data as the whole of the file at path; false with a message in error.
bool write_output(const std::string& path, const void* data, size_t size, std::string& error);
bool write_output(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error);
bool write_output(const std::string& path, const std::string& text, std::string& error);

// Whether path can be written at all (its folder exists and may be written in, it is not a
// folder), without writing it: for a program that must know before a long run.
bool check_output(const std::string& path, std::string& error);

// A target that another program (ffmpeg) fills: the temporary file it writes to, which keeps
// the target's extension so that the program sees the format, and is renamed over the target
// by commit_output or removed by discard_output. For a device or FIFO target, temporary is
// the target itself and neither renames nor removes anything.
struct PendingOutput {
    std::string target;
    std::string temporary;
    bool direct = false;
};

// Makes the empty temporary file; false with a message in error.
bool reserve_output(const std::string& path, PendingOutput& pending, std::string& error);
bool commit_output(PendingOutput& pending, std::string& error);
void discard_output(PendingOutput& pending);

}  // namespace program
