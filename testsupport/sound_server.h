// A PulseAudio sound server of a test's own, for checking what reaches a desktop's sound server:
// private runtime folder and socket (nothing shared with a desktop), one null sink whose monitor
// records what it plays.
#pragma once

#include "vektest_support.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace vektest {

class SoundServer {
public:
    // Whether pulseaudio and parec are installed (scripts/setup installs them).
    static bool installed();

    // Starts the server with its files in `folder`; its only sink plays 16-bit stereo at `rate`.
    SoundServer(const std::filesystem::path& folder, int rate);

    // The server answers.
    bool ready();
    // Records the sink's monitor into `file` as raw 16-bit stereo; true once recording runs.
    bool record(const std::filesystem::path& file);
    void stopRecording();

    // The variables that lead a client to this server, as `env` arguments for a shell command.
    std::string environment() const;
    // The server's address, as ALSA's pulse plug-in and PULSE_SERVER take it.
    std::string address() const { return "unix:" + socket_; }

private:
    std::string rate_;
    std::string socket_;
    std::vector<std::string> environment_;
    std::unique_ptr<ChildProcess> server_;
    std::unique_ptr<ChildProcess> recorder_;
};

// 16-bit stereo frames without the silent ones: what a sound server plays between sounds and
// while it waits for data is left out.
std::vector<uint8_t> soundingFrames(const std::vector<uint8_t>& pcm);

} // namespace vektest
