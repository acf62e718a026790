// The test-side player: the engine's owner window, its decoding thread and the captured output.
#include "mp3_player.h"

#include <cstdlib>

#include "vektest.h"

namespace mp3test {
namespace {

// PlayerProc hands every message to the default handler. Pump takes the engine's notifications off
// the queue itself, so only messages it does not recognise reach this procedure.
LRESULT CALLBACK PlayerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

HWND CreatePlayerWindow() {
    WNDCLASS wc = {};
    wc.lpfnWndProc = PlayerProc;
    wc.lpszClassName = "VekMp3TestPlayer";
    RegisterClass(&wc); // fails harmlessly when a test before registered it
    // HWND_MESSAGE makes a message-only window. It is never shown, but the wave output and the
    // library can post to it, and a PeekMessage filtered on it sees only those posts.
    return CreateWindowEx(0, wc.lpszClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE, NULL, NULL, NULL);
}

} // namespace

TestPlayer::TestPlayer() {
    // The environment variable sends the engine's output to a raw file in this test's own folder.
    // Captured reads that file back, so the variable must be set before any output opens.
    std::string device = "file:'" + dir_.Path("played.raw") + "',raw";
    setenv("VEK2_AUDIO_OUT", device.c_str(), 1);
    // With the manual clock, playback moves only when RunUntil advances it, so a test sees the
    // same timing on every run.
    VekTestClockManual(TRUE);
    window_ = CreatePlayerWindow();
    vekMP3AsyncInit(&thread_);
}

TestPlayer::~TestPlayer() {
    // The decoding thread posts to the window, so it is ended first. The window, the clock and the
    // variable are undone in the reverse order of the constructor.
    EndDecoding();
    DestroyWindow(window_);
    VekTestClockManual(FALSE);
    unsetenv("VEK2_AUDIO_OUT");
}

void TestPlayer::EndDecoding() {
    if (thread_) vekMP3AsyncClose(thread_);
    // Zeroing the ID makes the destructor's call a no-op when a test has already ended decoding.
    thread_ = 0;
}

int TestPlayer::Start(PVEK_MP3 mp3, int requests) {
    int code = vekMP3OutputOpen(mp3);
    if (code != VEK_MP3_OK) return code;
    // Pausing before the requests lets the decoding thread queue its chunks without playback using
    // them. vekMP3Play then starts from a full queue, for example 15 chunks by default.
    code = vekMP3Pause(mp3);
    if (code != VEK_MP3_OK) return code;
    vekMP3SetOptimalRange(mp3, (DWORD)requests);
    vekMP3SetLowRange(mp3, 5);
    for (int i = 0; i < requests; ++i) vekMP3DecodeAsync(thread_, mp3);
    return vekMP3Play(mp3);
}

void TestPlayer::Pump(PVEK_MP3 mp3) {
    MSG msg;
    while (PeekMessage(&msg, window_, 0, 0, PM_REMOVE)) {
        switch (msg.message) {
        case MM_WOM_DONE:
            vekMP3ChunkDone(mp3, reinterpret_cast<LPWAVEHDR>(msg.lParam));
            ++played;
            // Each buffer that comes back asks for exactly one more chunk while playing, so the
            // number in flight stays at the `requests` given to Start.
            if (playing) vekMP3DecodeAsync(thread_, mp3);
            break;
        case VEK_MP3_MSG_END: ++ends; break;
        case VEK_MP3_MSG_PREPARE_FAILED:
        case VEK_MP3_MSG_WRITE_FAILED: ++failures; break;
        case VEK_MP3_MSG_CLEAR: cleared = true; break;
        default:
            // A peakMessage of 0 means no meter runs, so message 0 is never counted as a peak.
            if (peakMessage && msg.message == peakMessage) peaks.push_back((LONG)msg.wParam);
            DispatchMessage(&msg);
            break;
        }
    }
}

bool TestPlayer::RunUntil(PVEK_MP3 mp3, const std::function<bool()>& done, DWORD stepMs,
                          DWORD limitMs) {
    for (DWORD spent = 0;; spent += stepMs) {
        // Everything due at this time happens before the test looks: the decoding thread has
        // answered every request, and the output has played what the clock allows.
        VekTestWaitThreadIdle(thread_, 60000);
        if (mp3->hWaveOut) VekTestWaveOutSettle((HWAVEOUT)mp3->hWaveOut);
        Pump(mp3);
        if (done()) return true;
        // done is checked before the limit, so a condition met on the last step still counts. With
        // 20 ms steps and the 600000 ms limit there are at most 30001 checks.
        if (spent >= limitMs) return false;
        VekTestClockAdvance(stepMs);
    }
}

bool TestPlayer::PlayToEnd(PVEK_MP3 mp3) {
    // The end message alone is not enough, because chunks already queued are still playing until
    // the list is empty.
    return RunUntil(mp3, [&] { return ends > 0 && mp3->pChunks && mp3->pChunks->count == 0; });
}

bool TestPlayer::Stop(PVEK_MP3 mp3) {
    playing = false;
    InterlockedExchange((LONG volatile*)&mp3->bFlush, TRUE);
    vekMP3OutputClose(mp3);
    PostThreadMessage(thread_, VEK_MP3_MSG_CLEAR, (WPARAM)mp3, 0);
    bool answered = RunUntil(mp3, [&] { return cleared; });
    // Closing returns the queued buffers as played notifications. They must still go through
    // vekMP3ChunkDone, and playing is false, so none of them asks for more.
    Pump(mp3); // the buffers the close gave back
    InterlockedExchange((LONG volatile*)&mp3->bFlush, FALSE);
    return answered;
}

Bytes TestPlayer::Captured() const { return ReadBytes(dir_.Path("played.raw")); }

} // namespace mp3test
