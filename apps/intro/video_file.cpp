/*
 * Makes a video in two ffmpeg runs: open_video starts an encoder that turns raw frames from a pipe
 * into a silent file in a temporary folder, write_video_frame feeds it, and close_video waits for
 * it and has a second ffmpeg join that file with the sound. The state sits in VideoFile, where -1
 * in encoder or encoder_input and an empty work_dir mean there is nothing to end or remove. After
 * a successful open_video, close_video or abandon_video must follow, to reap the encoder and clear
 * the folder.
 */
#include "apps/intro/video_file.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "platform/host/audio/wav_writer.h"

extern char** environ;

namespace {

std::string silent_video(const VideoFile& video)
{
    return video.work_dir + "/video.mkv";
}
std::string sound(const VideoFile& video)
{
    return video.work_dir + "/sound.wav";
}

// rmdir removes only an empty folder, so both files go first. Either may not exist yet, which does
// no harm, and clearing work_dir makes a second call do nothing.
void remove_work_dir(VideoFile& video)
{
    if (!video.work_dir.empty()) {
        std::remove(silent_video(video).c_str());
        std::remove(sound(video).c_str());
        rmdir(video.work_dir.c_str());
        video.work_dir.clear();
    }
}

// Starts ffmpeg with arguments, its standard input from input (or /dev/null for -1). In a
// process group of its own, so that Ctrl-C in the terminal reaches the intro alone, which
// then stops ffmpeg itself.
pid_t start_ffmpeg(const std::vector<std::string>& arguments, int input)
{
    std::vector<char*> argv;
    std::string name = "ffmpeg";
    argv.push_back(name.data());
    std::vector<std::string> copies = arguments;
    for (std::string& a : copies) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    if (input >= 0) {
        posix_spawn_file_actions_adddup2(&files, input, STDIN_FILENO);
    } else {
        posix_spawn_file_actions_addopen(&files, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    }
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults, none;
    sigemptyset(&defaults);
    // A signal ignored by the parent stays ignored across exec. open_video ignores SIGPIPE, so
    // ffmpeg gets the default action back here, and an empty signal mask whatever this thread
    // blocks.
    sigaddset(&defaults, SIGPIPE);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(
        &attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    pid_t pid = -1;
    if (posix_spawnp(&pid, "ffmpeg", &files, &attributes, argv.data(), environ) != 0) {
        pid = -1;
    }
    posix_spawn_file_actions_destroy(&files);
    posix_spawnattr_destroy(&attributes);
    return pid;
}

// True only for a normal exit with status 0; death by a signal counts as failure. A wait broken
// off by a signal handler is taken up again.
bool finished_well(pid_t pid)
{
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            return false;
        }
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool end_encoder(VideoFile& video)
{
    // The pipe must be closed before the wait: ffmpeg ends the video when it reads end of file,
    // and with the write end still open here both processes would wait for each other.
    if (video.encoder_input >= 0) {
        close(video.encoder_input);
        video.encoder_input = -1;
    }
    if (video.encoder < 0) {
        return false;
    }
    const bool ok = finished_well(video.encoder);
    video.encoder = -1;
    return ok;
}

}  // namespace

bool ffmpeg_installed()
{
    const char* path = std::getenv("PATH");
    std::string folders = path ? path : "/usr/bin:/bin";
    // An empty PATH entry means the current folder, also at the end. With "/bin:" the first pass
    // checks /bin and sets start to 5, the string's size; <= allows one more pass, which finds no
    // colon, takes end as 5 and checks "."; start is then 6 and the loop ends.
    for (size_t start = 0; start <= folders.size();) {
        const size_t end = std::min(folders.find(':', start), folders.size());
        const std::string folder = end > start ? folders.substr(start, end - start) : ".";
        const std::string candidate = folder + "/ffmpeg";
        struct stat status;
        if (stat(candidate.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
            access(candidate.c_str(), X_OK) == 0) {
            return true;
        }
        start = end + 1;
    }
    return false;
}

bool open_video(VideoFile& video, const std::string& path, int width, int height,
                uint32_t frames_per_second, std::string& error)
{
    if (!ffmpeg_installed()) {
        error = "--video needs ffmpeg, which is not installed (apt-get install ffmpeg)";
        return false;
    }
    if (!program::reserve_output(path, video.output, error)) {
        return false;
    }
    const char* tmp = std::getenv("TMPDIR");
    std::string work_dir = std::string(tmp && *tmp ? tmp : "/tmp") + "/intro-video.XXXXXX";
    if (!mkdtemp(work_dir.data())) {
        error = "cannot make a temporary folder for the video: " + std::string(strerror(errno));
        program::discard_output(video.output);
        return false;
    }
    video.work_dir = work_dir;
    int pipe_ends[2];
    // Without O_CLOEXEC ffmpeg would inherit the pipe's write end too and never see end of file on
    // its own input.
    if (pipe2(pipe_ends, O_CLOEXEC) != 0) {
        error = "cannot start ffmpeg: " + std::string(strerror(errno));
        abandon_video(video);
        return false;
    }
    // A closed pipe is told by write's EPIPE, not by a signal.
    std::signal(SIGPIPE, SIG_IGN);
    video.encoder = start_ffmpeg({"-hide_banner",
                                  "-loglevel",
                                  "error",
                                  "-y",
                                  "-f",
                                  "rawvideo",
                                  "-pix_fmt",
                                  "rgb24",
                                  "-video_size",
                                  std::to_string(width) + "x" + std::to_string(height),
                                  "-framerate",
                                  std::to_string(frames_per_second),
                                  "-i",
                                  "-",
                                  "-c:v",
                                  "libx264",
                                  "-preset",
                                  "veryfast",
                                  "-crf",
                                  "18",
                                  "-pix_fmt",
                                  "yuv420p",
                                  silent_video(video)},
                                 pipe_ends[0]);
    // Only ffmpeg may hold the read end: with a copy still open here, writing after ffmpeg has
    // died would fill the pipe and block instead of failing with EPIPE.
    close(pipe_ends[0]);
    video.encoder_input = pipe_ends[1];
    if (video.encoder < 0) {
        error = "cannot start ffmpeg";
        abandon_video(video);
        return false;
    }
    return true;
}

// write may take only part of a frame, so done moves on until all bytes are in the pipe; for 320 x
// 200 that is 320 * 200 * 3 = 192,000. The first error sets failed for good: later frames are
// skipped and close_video reports it.
void write_video_frame(VideoFile& video, const std::vector<uint8_t>& rgb)
{
    size_t done = 0;
    while (!video.failed && done < rgb.size()) {
        const ssize_t n = write(video.encoder_input, rgb.data() + done, rgb.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        video.failed = n <= 0;
        done += n > 0 ? size_t(n) : 0;
    }
}

bool close_video(VideoFile& video, const std::vector<int16_t>& samples, uint32_t sample_rate_hz,
                 std::string& error)
{
    // end_encoder stands first in the condition so that the pipe is closed and the encoder reaped
    // even when a write failed.
    const bool encoded = end_encoder(video) && !video.failed;
    bool ok = encoded;
    if (!encoded) {
        error = "ffmpeg could not encode the video";
    } else if (!write_wav(sound(video), samples, sample_rate_hz, error)) {
        ok = false;
    } else {
        const pid_t mux = start_ffmpeg({"-hide_banner",
                                        "-loglevel",
                                        "error",
                                        "-nostdin",
                                        "-y",
                                        "-i",
                                        silent_video(video),
                                        "-i",
                                        sound(video),
                                        "-map",
                                        "0:v",
                                        "-map",
                                        "1:a",
                                        "-c:v",
                                        "copy",
                                        "-c:a",
                                        "aac",
                                        "-b:a",
                                        "192k",
                                        "-ar",
                                        "48000",
                                        "-movflags",
                                        "+faststart",
                                        video.output.temporary},
                                       -1);
        // The test of mux must come first: waitpid with -1 would wait for any child.
        ok = mux >= 0 && finished_well(mux);
        if (!ok) {
            error = "ffmpeg could not write " + video.output.target;
        }
    }
    ok = ok && program::commit_output(video.output, error);
    if (!ok) {
        program::discard_output(video.output);
    }
    remove_work_dir(video);
    return ok;
}

void abandon_video(VideoFile& video)
{
    // kill with -1 would signal every process it has permission for, hence the check. The signal
    // goes out before end_encoder, while the pid is not yet reaped and so still belongs to the
    // encoder; its exit status no longer matters.
    if (video.encoder >= 0) {
        kill(video.encoder, SIGTERM);
    }
    end_encoder(video);
    program::discard_output(video.output);
    remove_work_dir(video);
}
