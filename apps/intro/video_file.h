// A video file made by Debian's ffmpeg: RGB frames piped to its standard input and encoded
// as H.264; at the end the sound is muxed in as AAC.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

struct VideoFile {
    std::string path;
    std::string work_dir;  // the video without sound and the sound, until they are muxed
    FILE* encoder = nullptr;
    bool failed = false;
};

// Starts the encoder for frames of width x height at frames_per_second; false with a message
// when it cannot.
bool open_video(VideoFile& video, const std::string& path, int width, int height,
                uint32_t frames_per_second);

void write_video_frame(VideoFile& video, const std::vector<uint8_t>& rgb);

// Ends the encoding and muxes the chip's sound (mono, sample_rate_hz) into the file at path;
// false with a message when any step failed.
bool close_video(VideoFile& video, const std::vector<int16_t>& samples, uint32_t sample_rate_hz);
