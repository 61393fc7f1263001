// A video file made by Debian's ffmpeg: RGB frames piped to its standard input and encoded
// as H.264 into a temporary folder; at the end the sound is muxed in as AAC, into a file
// beside the target that is renamed over it once whole.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/host/program/output_file.h"

struct VideoFile {
    program::PendingOutput output;  // the muxed file until it is whole
    std::string work_dir;           // the video without sound and the sound, until muxed
    pid_t encoder = -1;
    int encoder_input = -1;
    bool failed = false;
};

// Whether ffmpeg is on the PATH.
bool ffmpeg_installed();

// Makes the file beside path and starts the encoder for frames of width x height at
// frames_per_second; false with a message in error (no ffmpeg, a path that cannot be written)
// before anything is rendered.
bool open_video(VideoFile& video, const std::string& path, int width, int height,
                uint32_t frames_per_second, std::string& error);

void write_video_frame(VideoFile& video, const std::vector<uint8_t>& rgb);

// Ends the encoding and muxes the chip's sound (mono, sample_rate_hz) into the file at path;
// false with a message in error when any step failed, the target then left as it was.
bool close_video(VideoFile& video, const std::vector<int16_t>& samples, uint32_t sample_rate_hz,
                 std::string& error);

// A render cut short: the encoder stopped, the temporary folder and file removed.
void abandon_video(VideoFile& video);
