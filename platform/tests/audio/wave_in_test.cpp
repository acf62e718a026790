// Wave input: buffers filled in order from a recording device fed by a file, as far as the
// manual clock allows; stop hands back the buffer being filled, reset every buffer; no device.
#include <gtest/gtest.h>

#include <windows.h>
#include <mmsystem.h>

#include <memory>

#include "support/audio_device.h"
#include "vektest.h"

using namespace audiotest;

namespace {

// The fixture feeds a recording device with 2000 ms of counting samples and opens wave input
// through the mapper with a function callback, so a Recorder logs every notification in order. Add
// sizes a buffer for a given number of milliseconds, prepares it and queues it. Advance settles
// the device, moves the manual clock and settles again, so buffers fill only as far as the clock
// has gone. Sound cuts the expected bytes for a span of time out of the fed samples. TearDown
// resets, unprepares every buffer, closes the device and expects WIM_CLOSE to be the last
// notification.
const WAVEFORMATEX kVoice = PcmFormat(8000, 1, 16);

class WaveInTest : public ::testing::Test {
protected:
    // sound_ is declared before device_, so it is already built when the device receives it.
    WaveInTest() : sound_(CountingPcm(kVoice, 2000, 100)), device_(sound_) {}
    void SetUp() override {
        ASSERT_EQ(waveInOpen(&in_, WAVE_MAPPER, &kVoice, Recorder::Callback(), (DWORD_PTR)&recorder_,
                             CALLBACK_FUNCTION),
                  (MMRESULT)MMSYSERR_NOERROR);
    }
    void TearDown() override {
        waveInReset(in_);
        for (auto& b : buffers_) waveInUnprepareHeader(in_, &b->header, sizeof(WAVEHDR));
        EXPECT_EQ(waveInClose(in_), (MMRESULT)MMSYSERR_NOERROR);
        EXPECT_EQ(recorder_.Seen().back().msg, (UINT)WIM_CLOSE);
    }
    Buffer& Add(DWORD ms) {
        // For 8000 Hz mono 16-bit this is 16000 bytes a second, so 200 ms gives 16000 × 200 / 1000
        // = 3200 bytes; the 0xEE fill marks bytes that recording never reached.
        buffers_.push_back(std::make_unique<Buffer>(Bytes(kVoice.nAvgBytesPerSec * ms / 1000, 0xEE)));
        Buffer& b = *buffers_.back();
        EXPECT_EQ(waveInPrepareHeader(in_, &b.header, sizeof(WAVEHDR)), (MMRESULT)MMSYSERR_NOERROR);
        EXPECT_EQ(waveInAddBuffer(in_, &b.header, sizeof(WAVEHDR)), (MMRESULT)MMSYSERR_NOERROR);
        return b;
    }
    void Advance(DWORD ms) {
        // Settling first finishes the work due at the old time, and settling afterwards delivers
        // whatever the new time completed.
        VekTestWaveInSettle(in_);
        VekTestClockAdvance(ms);
        VekTestWaveInSettle(in_);
    }
    // Only the bytes the device reports as recorded count, not the whole buffer.
    Bytes Recorded(const Buffer& b) { return Bytes(b.data.begin(), b.data.begin() + b.header.dwBytesRecorded); }
    Bytes Sound(DWORD fromMs, DWORD toMs) {
        DWORD rate = kVoice.nAvgBytesPerSec;
        // Sound(200, 500) gives bytes 3200 up to 8000 of the fed samples.
        return Bytes(sound_.begin() + rate * fromMs / 1000, sound_.begin() + rate * toMs / 1000);
    }

    Bytes sound_;
    RecordedInput device_;
    Recorder recorder_;
    HWAVEIN in_ = nullptr;
    std::vector<std::unique_ptr<Buffer>> buffers_;
};

TEST_F(WaveInTest, BuffersFillInOrderAsTimePasses) {
    Buffer& a = Add(200);
    Buffer& b = Add(300);
    ASSERT_EQ(waveInStart(in_), (MMRESULT)MMSYSERR_NOERROR);
    // At 199 ms the 200 ms first buffer is one millisecond short of full, so it has not been
    // returned.
    Advance(199);
    EXPECT_EQ(recorder_.Count(WIM_DATA), 0) << "the first buffer is not full yet";
    Advance(1);
    EXPECT_EQ(recorder_.Count(WIM_DATA), 1);
    // By 500 ms the 300 ms second buffer has filled too, continuing straight on from the first.
    Advance(300);
    std::vector<Notification> expected = {
        {WIM_OPEN, 0}, {WIM_DATA, (DWORD_PTR)&a.header}, {WIM_DATA, (DWORD_PTR)&b.header}};
    EXPECT_EQ(recorder_.Seen(), expected);
    EXPECT_EQ(Recorded(a), Sound(0, 200));
    EXPECT_EQ(Recorded(b), Sound(200, 500));
    // A returned buffer is done and still prepared, and is no longer queued.
    EXPECT_EQ(b.header.dwFlags, (DWORD)(WHDR_DONE | WHDR_PREPARED));
    MMTIME time = {};
    time.wType = TIME_MS;
    ASSERT_EQ(waveInGetPosition(in_, &time, sizeof(time)), (MMRESULT)MMSYSERR_NOERROR);
    EXPECT_EQ(time.u.ms, 500u);
}

TEST_F(WaveInTest, StopHandsBackWhatTheBufferHolds) {
    Buffer& a = Add(1000);
    Add(1000);
    waveInStart(in_);
    // After 300 ms the first 1000 ms buffer holds 300 ms of sound.
    Advance(300);
    // Stop hands back the partly filled buffer with what it holds and leaves the second one
    // queued.
    ASSERT_EQ(waveInStop(in_), (MMRESULT)MMSYSERR_NOERROR);
    std::vector<Notification> expected = {{WIM_OPEN, 0}, {WIM_DATA, (DWORD_PTR)&a.header}};
    EXPECT_EQ(recorder_.Seen(), expected);
    EXPECT_EQ(Recorded(a), Sound(0, 300));
    Advance(1000);
    EXPECT_EQ(recorder_.Count(WIM_DATA), 1) << "the next buffer waits for a new start";
}

TEST_F(WaveInTest, ResetGivesBackEveryBufferAndRewinds) {
    Buffer& a = Add(500);
    Buffer& b = Add(500);
    waveInStart(in_);
    Advance(100);
    // Reset returns both buffers at once: the first holding 100 ms and the second empty.
    ASSERT_EQ(waveInReset(in_), (MMRESULT)MMSYSERR_NOERROR);
    std::vector<Notification> expected = {
        {WIM_OPEN, 0}, {WIM_DATA, (DWORD_PTR)&a.header}, {WIM_DATA, (DWORD_PTR)&b.header}};
    EXPECT_EQ(recorder_.Seen(), expected);
    EXPECT_EQ(b.header.dwBytesRecorded, 0u);
    MMTIME time = {};
    time.wType = TIME_BYTES;
    waveInGetPosition(in_, &time, sizeof(time));
    // After the reset the position is back at zero.
    EXPECT_EQ(time.u.cb, 0u);
}

TEST_F(WaveInTest, CallsOutOfTurnAreRefused) {
    Buffer unprepared(Bytes(100, 0));
    // A header that was never prepared cannot be queued.
    EXPECT_EQ(waveInAddBuffer(in_, &unprepared.header, sizeof(WAVEHDR)), (MMRESULT)WAVERR_UNPREPARED);
    Buffer& queued = Add(100);
    // While a buffer is queued it cannot be unprepared, and the device cannot be closed until the
    // buffer comes back.
    EXPECT_EQ(waveInUnprepareHeader(in_, &queued.header, sizeof(WAVEHDR)), (MMRESULT)WAVERR_STILLPLAYING);
    EXPECT_EQ(waveInClose(in_), (MMRESULT)WAVERR_STILLPLAYING);
    // A handle value that no open call returned is refused.
    EXPECT_EQ(waveInStart((HWAVEIN)(UINT_PTR)0x77), (MMRESULT)MMSYSERR_INVALHANDLE);
    WAVEHDR empty = {}; // nowhere to record into
    EXPECT_EQ(waveInPrepareHeader(in_, &empty, sizeof(WAVEHDR)), (MMRESULT)MMSYSERR_INVALPARAM);
}

TEST(WaveInDeviceTest, MissingDeviceIsReported) {
    // While this lives there is no input device, so the mapper finds no driver and device 0 is out
    // of range.
    MissingInput missing;
    EXPECT_EQ(waveInGetNumDevs(), 0u);
    HWAVEIN in = nullptr;
    EXPECT_EQ(waveInOpen(&in, WAVE_MAPPER, &kVoice, 0, 0, CALLBACK_NULL), (MMRESULT)MMSYSERR_NODRIVER);
    EXPECT_EQ(waveInOpen(&in, 0, &kVoice, 0, 0, CALLBACK_NULL), (MMRESULT)MMSYSERR_BADDEVICEID);
    char text[MAXERRORLENGTH];
    // The error text is still available when no device is present.
    EXPECT_EQ(waveInGetErrorText(MMSYSERR_NODRIVER, text, sizeof(text)), (MMRESULT)MMSYSERR_NOERROR);
}

} // namespace
