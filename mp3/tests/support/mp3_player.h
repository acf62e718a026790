// The player a test drives the playback engine with: the caller's side of the engine (a window
// for its notifications, the decoding thread, the flow of decode requests and played buffers) on
// an ALSA file device that captures what is heard, and the layer's manual clock.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "mp3_test_files.h"
#include "vekmp3.h"

namespace mp3test {

class TestPlayer {
public:
    TestPlayer();
    ~TestPlayer();
    TestPlayer(const TestPlayer&) = delete;
    TestPlayer& operator=(const TestPlayer&) = delete;

    HWND Window() const { return window_; }
    DWORD DecodingThread() const { return thread_; }

    // The start of a track: open the output, pause it, ask for `requests` chunks, restart.
    int Start(PVEK_MP3 mp3, int requests = 15);
    // Runs time forward in steps of `stepMs`, answering the engine as a player does, until
    // `done` holds; false when it does not within `limitMs`.
    bool RunUntil(PVEK_MP3 mp3, const std::function<bool()>& done, DWORD stepMs = 20,
                  DWORD limitMs = 600000);
    // Plays until the track has ended (the end was reported and every chunk came back).
    bool PlayToEnd(PVEK_MP3 mp3);
    // Stops the way a player does: flush, close the output, clear and wait for the answer.
    bool Stop(PVEK_MP3 mp3);

    // Ends the decoding thread (and waits for it), before the contexts it decoded go.
    void EndDecoding();

    // What the device was given (complete once the output is closed).
    Bytes Captured() const;

    int ends = 0;           // VEK_MP3_MSG_END seen
    int played = 0;         // buffers given back
    int failures = 0;       // VEK_MP3_MSG_PREPARE_FAILED or _WRITE_FAILED seen
    bool cleared = false;   // VEK_MP3_MSG_CLEAR seen
    bool playing = true;    // ask for another chunk when one comes back
    UINT peakMessage = 0;   // the peak meter's message, when running
    std::vector<LONG> peaks;

private:
    void Pump(PVEK_MP3 mp3);

    TempDir dir_;
    HWND window_ = NULL;
    DWORD thread_ = 0;
};

} // namespace mp3test
