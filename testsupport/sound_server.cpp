// The test's own sound server: started, asked, recorded from and ended as child processes.
#include "sound_server.h"

namespace vektest {

// True only when the shell finds both pulseaudio and parec, since the && makes the exit status 0
// only if both lookups succeed.
bool SoundServer::installed() {
    return runCommand("command -v pulseaudio >/dev/null && command -v parec >/dev/null") == 0;
}

SoundServer::SoundServer(const std::filesystem::path& folder, int rate)
    : rate_(std::to_string(rate)), socket_((folder / "native").string()) {
    std::filesystem::create_directories(folder / "home");
    std::filesystem::create_directories(folder / "run");
    // HOME, the runtime folder and the state folder all point inside `folder`, so the server and
    // its clients keep their files apart from any desktop session, and PULSE_SERVER leads clients
    // to the socket made below.
    environment_ = {"HOME=" + (folder / "home").string(), "XDG_RUNTIME_DIR=" + (folder / "run").string(),
                    "PULSE_RUNTIME_PATH=" + (folder / "run").string(),
                    "PULSE_STATE_PATH=" + (folder / "state").string(), "PULSE_SERVER=" + address()};
    // -n loads no default script, so only the two listed modules run; --daemonize=no keeps the
    // server as this child so stop() can end it, and --exit-idle-time=-1 keeps it alive between
    // sounds.
    server_ = std::make_unique<ChildProcess>(
        std::vector<std::string>{"pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
                                 "--disable-shm=yes",
                                 "--load=module-native-protocol-unix auth-anonymous=1 socket=" + socket_,
                                 "--load=module-null-sink sink_name=vektest format=s16le channels=2 rate=" + rate_},
        ChildOptions{"", false, environment_});
}

// Polls `pactl info` under the server's own environment for up to 20 seconds, giving up at once if
// the server has already exited.
bool SoundServer::ready() {
    std::string ask = "env " + environment() + " pactl info >/dev/null 2>&1";
    return server_->running() && waitInRealTime([&] { return runCommand(ask) == 0; }, 20);
}

bool SoundServer::record(const std::filesystem::path& file) {
    // parec's raw output becomes the file's contents, while its messages go to /dev/null because
    // errorsApart is true; a second call replaces the earlier recorder, whose destructor stops it.
    recorder_ = std::make_unique<ChildProcess>(
        std::vector<std::string>{"parec", "-d", "vektest.monitor", "--format=s16le", "--channels=2",
                                 "--rate=" + rate_, "--raw"},
        ChildOptions{file.string(), true, environment_});
    return recorder_->running() && waitInRealTime([&] {
               std::error_code error;
               return std::filesystem::file_size(file, error) > 0 && !error;
           }, 20);
}

// Destroying the recorder sends SIGTERM to its process group and waits for it to end.
void SoundServer::stopRecording() { recorder_.reset(); }

std::string SoundServer::environment() const {
    std::string line;
    // Each entry is single-quoted so that paths with spaces stay one argument to `env`.
    for (const std::string& e : environment_) line += "'" + e + "' ";
    return line;
}

// A frame is 4 bytes (two 16-bit samples) and is kept when any of its bytes is nonzero; a trailing
// partial frame is dropped, so for 10 bytes only the frames at offsets 0 and 4 are looked at.
std::vector<uint8_t> soundingFrames(const std::vector<uint8_t>& pcm) {
    std::vector<uint8_t> out;
    for (size_t i = 0; i + 4 <= pcm.size(); i += 4)
        if (pcm[i] | pcm[i + 1] | pcm[i + 2] | pcm[i + 3]) out.insert(out.end(), pcm.begin() + i, pcm.begin() + i + 4);
    return out;
}

} // namespace vektest
