#include "apps/intro/video_file.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/host/audio/wav_writer.h"

namespace {

// Arguments pass through the shell: quote them.
std::string quoted(const std::string& text)
{
    std::string q = "'";
    for (char c : text) {
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return q + "'";
}

bool run(const std::string& command)
{
    const int status = std::system(command.c_str());
    return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string silent_video(const VideoFile& video)
{
    return video.work_dir + "/video.mkv";
}
std::string sound(const VideoFile& video)
{
    return video.work_dir + "/sound.wav";
}

void remove_work_dir(VideoFile& video)
{
    std::remove(silent_video(video).c_str());
    std::remove(sound(video).c_str());
    rmdir(video.work_dir.c_str());
}

}  // namespace

bool open_video(VideoFile& video, const std::string& path, int width, int height,
                uint32_t frames_per_second)
{
    video.path = path;
    char work_dir[] = "/tmp/intro-video.XXXXXX";
    if (!mkdtemp(work_dir)) {
        std::fprintf(stderr, "intro: cannot make a temporary directory for the video\n");
        return false;
    }
    video.work_dir = work_dir;
    const std::string command =
        "ffmpeg -hide_banner -loglevel error -y -f rawvideo -pix_fmt "
        "rgb24 -video_size " +
        std::to_string(width) + "x" + std::to_string(height) + " -framerate " +
        std::to_string(frames_per_second) +
        " -i - -c:v libx264 -preset veryfast -crf 18 -pix_fmt yuv420p " +
        quoted(silent_video(video));
    video.encoder = popen(command.c_str(), "w");
    if (!video.encoder) {
        std::fprintf(stderr, "intro: cannot start ffmpeg\n");
        remove_work_dir(video);
        return false;
    }
    return true;
}

void write_video_frame(VideoFile& video, const std::vector<uint8_t>& rgb)
{
    if (!video.failed && std::fwrite(rgb.data(), 1, rgb.size(), video.encoder) != rgb.size()) {
        video.failed = true;
    }
}

bool close_video(VideoFile& video, const std::vector<int16_t>& samples, uint32_t sample_rate_hz)
{
    const int status = pclose(video.encoder);
    video.encoder = nullptr;
    bool ok = !video.failed && status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (!ok) {
        std::fprintf(stderr, "intro: ffmpeg could not encode the video\n");
    } else if (!write_wav(sound(video), samples, sample_rate_hz)) {
        std::fprintf(stderr, "intro: cannot write the sound for the video\n");
        ok = false;
    } else if (!run("ffmpeg -hide_banner -loglevel error -y -i " + quoted(silent_video(video)) +
                    " -i " + quoted(sound(video)) +
                    " -map 0:v -map 1:a -c:v copy -c:a aac -b:a 192k -ar 48000 "
                    "-movflags +faststart " +
                    quoted(video.path))) {
        std::fprintf(stderr, "intro: ffmpeg could not write %s\n", video.path.c_str());
        ok = false;
    }
    remove_work_dir(video);
    return ok;
}
