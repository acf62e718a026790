// Wave output: buffers played in order and given back once each when heard, the notifications
// around them, reset, pause and restart, position, volume, and what happens without a device.
// Playback goes to ALSA's file device on the manual clock, except where a sound server of the
// test's own plays it in real time.
#include <gtest/gtest.h>

#include <windows.h>
#include <mmsystem.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>

#include "support/audio_device.h"
#include "vektest.h"

using namespace audiotest;

namespace {

// 44100 Hz, two channels of 16 bits: 4 bytes a frame and 176400 bytes a second. The byte counts in
// the tests below come from this, so 100 ms is 4410 frames, or 4410 * 4 bytes.
const WAVEFORMATEX kCd = PcmFormat(44100, 2, 16);

// device_ is declared before out_, so the captured device exists before any output opens and
// outlives TearDown's close. Every notification goes to recorder_, which is passed as the
// callback's instance data.
class WaveOutTest : public ::testing::Test {
protected:
    // format_ is kept so a test can build PCM in the format it opened with. A failing ASSERT here
    // returns from Open only, so the test body goes on with out_ still null.
    void Open(const WAVEFORMATEX& format = kCd) {
        format_ = format;
        ASSERT_EQ(waveOutOpen(&out_, WAVE_MAPPER, &format, Recorder::Callback(),
                              (DWORD_PTR)&recorder_, CALLBACK_FUNCTION),
                  (MMRESULT)MMSYSERR_NOERROR);
    }
    // Writes a buffer; `loopFlags` and `loops` go into its header first.
    Buffer& Queue(Bytes bytes, DWORD loopFlags = 0, DWORD loops = 0) {
        // Each Buffer is held by unique_ptr, so its header keeps its address when the vector
        // grows. The output holds that pointer, and notifications are matched by header address.
        buffers_.push_back(std::make_unique<Buffer>(std::move(bytes)));
        Buffer& b = *buffers_.back();
        // The loop flags are set before preparing, and prepare adds WHDR_PREPARED beside them.
        // LoopBufferComesBackAfterItsLastPass relies on that when it expects kBoth | WHDR_DONE |
        // WHDR_PREPARED.
        b.header.dwFlags = loopFlags;
        b.header.dwLoops = loops;
        EXPECT_EQ(waveOutPrepareHeader(out_, &b.header, sizeof(WAVEHDR)), (MMRESULT)MMSYSERR_NOERROR);
        EXPECT_EQ(waveOutWrite(out_, &b.header, sizeof(WAVEHDR)), (MMRESULT)MMSYSERR_NOERROR);
        VekTestWaveOutSettle(out_); // the play head starts from the clock time of this write
        return b;
    }
    // Plays on until every buffer written so far has come back.
    void PlayOut() {
        // The count is taken when the wait starts. Each buffer comes back exactly once, so
        // reaching it means every buffer written so far is done, including any already returned by
        // a reset.
        size_t want = buffers_.size();
        ASSERT_TRUE(AdvanceUntil(out_, [&] { return (size_t)recorder_.Count(WOM_DONE) >= want; }, 50, 60000));
    }
    void Close() {
        // Unprepare results are ignored; a buffer still queued would refuse with
        // WAVERR_STILLPLAYING. Clearing out_ afterwards keeps TearDown from closing the output a
        // second time.
        for (auto& b : buffers_) waveOutUnprepareHeader(out_, &b->header, sizeof(WAVEHDR));
        ASSERT_EQ(waveOutClose(out_), (MMRESULT)MMSYSERR_NOERROR);
        out_ = nullptr;
    }
    DWORD PositionBytes() {
        MMTIME time = {};
        time.wType = TIME_BYTES;
        EXPECT_EQ(waveOutGetPosition(out_, &time, sizeof(time)), (MMRESULT)MMSYSERR_NOERROR);
        return time.u.cb;
    }
    // The reset comes first because unprepare and close refuse while buffers are queued (see
    // CallsOutOfTurnAreRefused). A test that closed the output itself leaves out_ null and is
    // skipped here.
    void TearDown() override {
        if (!out_) return;
        waveOutReset(out_);
        Close();
    }

    CapturedOutput device_;
    Recorder recorder_;
    HWAVEOUT out_ = nullptr;
    WAVEFORMATEX format_ = {};
    std::vector<std::unique_ptr<Buffer>> buffers_;
};

// The buffers have three lengths, 100, 150 and 30 ms. Comparing the captured bytes to their
// concatenation checks both the order and that nothing was dropped or repeated.
TEST_F(WaveOutTest, BuffersAreHeardInOrderAndComeBackOnceEach) {
    Open();
    Buffer& a = Queue(CountingPcm(kCd, 100, 0));
    Buffer& b = Queue(CountingPcm(kCd, 150, 10000));
    Buffer& c = Queue(CountingPcm(kCd, 30, 20000));
    PlayOut();
    for (Buffer* buffer : {&a, &b, &c})
        EXPECT_EQ(buffer->header.dwFlags, (DWORD)(WHDR_DONE | WHDR_PREPARED));
    Close();
    std::vector<Notification> expected = {{WOM_OPEN, 0},
                                          {WOM_DONE, (DWORD_PTR)&a.header},
                                          {WOM_DONE, (DWORD_PTR)&b.header},
                                          {WOM_DONE, (DWORD_PTR)&c.header},
                                          {WOM_CLOSE, 0}};
    // WOM_CLOSE comes only from Close, so it ends the list.
    EXPECT_EQ(recorder_.Seen(), expected);
    EXPECT_EQ(device_.Captured(), Concat({&a.data, &b.data, &c.data}));
}

// 100 ms is 4410 frames, or 17640 bytes. At 99 ms, 99 * 44100 / 1000 truncates to 4365 frames, so
// the position is 17460 bytes. The first buffer is back only at 100 ms, when all 17640 bytes are
// heard.
TEST_F(WaveOutTest, BufferComesBackWhenItsLastFrameIsHeard) {
    Open();
    Queue(ConstantPcm(kCd, 100, 1, 1));
    Queue(ConstantPcm(kCd, 100, 2, 2));
    VekTestWaveOutSettle(out_);
    // No clock time has passed yet, so nothing has been heard.
    EXPECT_EQ(recorder_.Count(WOM_DONE), 0) << "written to the device is not yet heard";
    VekTestClockAdvance(99);
    VekTestWaveOutSettle(out_);
    EXPECT_EQ(recorder_.Count(WOM_DONE), 0);
    EXPECT_EQ(PositionBytes(), 99u * 44100 / 1000 * 4);
    VekTestClockAdvance(1);
    VekTestWaveOutSettle(out_);
    EXPECT_EQ(recorder_.Count(WOM_DONE), 1);
    EXPECT_EQ(PositionBytes(), 4410u * 4);
}

// With CALLBACK_WINDOW the output posts MM_WOM_* messages: wParam carries the handle, and lParam
// carries the header for done messages. A message-only window (HWND_MESSAGE) collects them, and
// they are read only after close, so their queue order is checked.
TEST_F(WaveOutTest, WindowHearsOpenDoneAndCloseInOrder) {
    WNDCLASS wc = {};
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = "WaveOutTestWindow";
    RegisterClass(&wc);
    HWND window = CreateWindowEx(0, wc.lpszClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE, NULL, NULL, NULL);
    ASSERT_NE(window, nullptr);
    // Device 0 is opened directly instead of through WAVE_MAPPER.
    ASSERT_EQ(waveOutOpen(&out_, 0, &kCd, (DWORD_PTR)window, 0, CALLBACK_WINDOW), (MMRESULT)MMSYSERR_NOERROR);
    HWAVEOUT opened = out_;
    // a and b live on the stack, not in buffers_. out_ is cleared after close, so TearDown touches
    // neither.
    Buffer a(ConstantPcm(kCd, 40, 5, 5));
    Buffer b(ConstantPcm(kCd, 40, 6, 6));
    for (Buffer* buffer : {&a, &b}) {
        waveOutPrepareHeader(out_, &buffer->header, sizeof(WAVEHDR));
        waveOutWrite(out_, &buffer->header, sizeof(WAVEHDR));
    }
    // The wait is on b alone: buffers play in order, so a is done by then too.
    ASSERT_TRUE(AdvanceUntil(out_, [&] { return (b.header.dwFlags & WHDR_DONE) != 0; }, 20, 10000));
    ASSERT_EQ(waveOutClose(out_), (MMRESULT)MMSYSERR_NOERROR);
    out_ = nullptr;
    std::vector<std::pair<UINT, LPARAM>> seen;
    MSG msg;
    // PM_REMOVE drains the window's queue one message at a time until it is empty.
    while (PeekMessage(&msg, window, 0, 0, PM_REMOVE)) {
        EXPECT_EQ(msg.wParam, (WPARAM)opened);
        seen.push_back({msg.message, msg.lParam});
    }
    std::vector<std::pair<UINT, LPARAM>> expected = {{MM_WOM_OPEN, 0},
                                                     {MM_WOM_DONE, (LPARAM)&a.header},
                                                     {MM_WOM_DONE, (LPARAM)&b.header},
                                                     {MM_WOM_CLOSE, 0}};
    EXPECT_EQ(seen, expected);
    DestroyWindow(window);
}

// Three 300 ms buffers are written and 50 ms passes, so none has finished when the reset comes.
TEST_F(WaveOutTest, ResetGivesBackEveryQueuedBufferAndRewindsPosition) {
    Open();
    Buffer& a = Queue(CountingPcm(kCd, 300, 0));
    Buffer& b = Queue(CountingPcm(kCd, 300, 1));
    Buffer& c = Queue(CountingPcm(kCd, 300, 2));
    VekTestClockAdvance(50);
    VekTestWaveOutSettle(out_);
    EXPECT_EQ(recorder_.Count(WOM_DONE), 0);
    ASSERT_EQ(waveOutReset(out_), (MMRESULT)MMSYSERR_NOERROR);
    // Every buffer is back by the time reset returns, in the order it was written.
    std::vector<Notification> expected = {{WOM_OPEN, 0},
                                          {WOM_DONE, (DWORD_PTR)&a.header},
                                          {WOM_DONE, (DWORD_PTR)&b.header},
                                          {WOM_DONE, (DWORD_PTR)&c.header}};
    EXPECT_EQ(recorder_.Seen(), expected);
    for (Buffer* buffer : {&a, &b, &c})
        EXPECT_EQ(buffer->header.dwFlags, (DWORD)(WHDR_DONE | WHDR_PREPARED));
    // After a reset the position counts from zero again.
    EXPECT_EQ(PositionBytes(), 0u);
    // The output plays on from the start afterwards.
    Buffer& d = Queue(CountingPcm(kCd, 20, 3));
    PlayOut();
    // d is 20 ms, 882 frames or 3528 bytes. The position ends at exactly that, counted from the
    // reset.
    EXPECT_EQ(PositionBytes(), (DWORD)d.data.size());
    Close();
    // The start of the capture may hold part of a, whatever the device had taken before the reset,
    // so only the tail is compared with d.
    Bytes captured = device_.Captured();
    // This ASSERT keeps captured.end() - d.data.size() from going before begin().
    ASSERT_GE(captured.size(), d.data.size());
    EXPECT_TRUE(std::equal(d.data.begin(), d.data.end(), captured.end() - d.data.size()));
}

// The pause comes before anything is written. A full second then passes with nothing heard, the
// position stays 0 and a stays queued.
TEST_F(WaveOutTest, PausingBeforeTheFirstWriteHoldsPlaybackUntilRestart) {
    Open();
    ASSERT_EQ(waveOutPause(out_), (MMRESULT)MMSYSERR_NOERROR);
    Buffer& a = Queue(CountingPcm(kCd, 100, 0));
    Buffer& b = Queue(CountingPcm(kCd, 100, 1));
    VekTestClockAdvance(1000);
    VekTestWaveOutSettle(out_);
    EXPECT_EQ(recorder_.Count(WOM_DONE), 0);
    EXPECT_EQ(PositionBytes(), 0u);
    EXPECT_EQ(a.header.dwFlags, (DWORD)(WHDR_PREPARED | WHDR_INQUEUE));
    ASSERT_EQ(waveOutRestart(out_), (MMRESULT)MMSYSERR_NOERROR);
    PlayOut();
    Close();
    // Exactly a then b is captured, so nothing was played or lost while paused.
    EXPECT_EQ(device_.Captured(), Concat({&a.data, &b.data}));
}

// A single 300 ms buffer plays for 100 ms, so the position at the pause is 17640 bytes.
TEST_F(WaveOutTest, PauseStopsThePositionAndRestartGoesOn) {
    Open();
    Queue(ConstantPcm(kCd, 300, 7, 7));
    VekTestClockAdvance(100);
    ASSERT_EQ(waveOutPause(out_), (MMRESULT)MMSYSERR_NOERROR);
    DWORD paused = PositionBytes();
    EXPECT_EQ(paused, 4410u * 4);
    VekTestClockAdvance(1000);
    VekTestWaveOutSettle(out_);
    EXPECT_EQ(PositionBytes(), paused);
    EXPECT_EQ(recorder_.Count(WOM_DONE), 0);
    // After the restart 200 ms remain. At 199 ms the buffer is not back, at 200 it is, so the
    // paused second does not count as played.
    waveOutRestart(out_);
    VekTestClockAdvance(199);
    VekTestWaveOutSettle(out_);
    EXPECT_EQ(recorder_.Count(WOM_DONE), 0);
    VekTestClockAdvance(1);
    VekTestWaveOutSettle(out_);
    EXPECT_EQ(recorder_.Count(WOM_DONE), 1);
}

// Each entry describes one buffer: ms is its length, and flags and loops go into its header
// unchanged.
struct LoopBuffer {
    DWORD ms;
    DWORD flags; // WHDR_BEGINLOOP, WHDR_ENDLOOP
    DWORD loops;
};

struct LoopCase {
    const char* what;
    std::vector<LoopBuffer> buffers;
    std::vector<int> heard; // the buffers in the order the device plays them
};

// This adds a LoopCase parameter to the plain fixture, with the same Open, Queue and PlayOut.
class WaveOutLoopTest : public WaveOutTest, public ::testing::WithParamInterface<LoopCase> {};

// Buffer i gets 1000 * i as its CountingPcm argument, so each buffer's data comes from different
// arguments.
TEST_P(WaveOutLoopTest, LoopsPlayTheirBuffersAgainAndGiveThemBackOnce) {
    const LoopCase& c = GetParam();
    Open();
    std::vector<Buffer*> written;
    for (size_t i = 0; i < c.buffers.size(); ++i)
        written.push_back(&Queue(CountingPcm(kCd, c.buffers[i].ms, (uint16_t)(1000 * i)), c.buffers[i].flags,
                                 c.buffers[i].loops));
    PlayOut();
    Close();
    std::vector<Notification> expected = {{WOM_OPEN, 0}};
    // However often a buffer is played, it comes back only once, in the order it was written.
    for (Buffer* b : written) expected.push_back({WOM_DONE, (DWORD_PTR)&b->header});
    expected.push_back({WOM_CLOSE, 0});
    EXPECT_EQ(recorder_.Seen(), expected);
    Bytes heard;
    // The expected capture follows c.heard, so a buffer heard twice appears twice.
    for (int i : c.heard) heard.insert(heard.end(), written[i]->data.begin(), written[i]->data.end());
    EXPECT_EQ(device_.Captured(), heard);
}

// kBoth marks one buffer as both the start and the end of its loop.
constexpr DWORD kBegin = WHDR_BEGINLOOP, kEnd = WHDR_ENDLOOP, kBoth = WHDR_BEGINLOOP | WHDR_ENDLOOP;

// The loop count comes from the beginning buffer. In the second case buffer 1 begins a loop with
// count 2 and buffer 2 ends it, giving 0,1,2,1,2,3. A count of 0 plays once. A second begin inside
// a loop is ignored, so its 5 never applies. A zero-length loop with count 0xFFFFFFFF still moves
// on to the next buffer.
INSTANTIATE_TEST_SUITE_P(
    Loops, WaveOutLoopTest,
    ::testing::Values(LoopCase{"one_buffer_three_times", {{40, kBoth, 3}}, {0, 0, 0}},
                      LoopCase{"two_buffers_twice_between_others",
                               {{20, 0, 0}, {30, kBegin, 2}, {40, kEnd, 0}, {20, 0, 0}},
                               {0, 1, 2, 1, 2, 3}},
                      LoopCase{"no_count_plays_once", {{40, kBoth, 0}, {20, 0, 0}}, {0, 1}},
                      LoopCase{"end_without_begin_is_no_loop", {{20, kEnd, 0}, {20, 0, 0}}, {0, 1}},
                      LoopCase{"loops_do_not_nest", {{20, kBegin, 2}, {20, kBegin, 5}, {20, kEnd, 0}}, {0, 1, 2, 0, 1, 2}},
                      LoopCase{"empty_loop_is_not_repeated_for_ever", {{0, kBoth, 0xFFFFFFFF}, {20, 0, 0}}, {0, 1}}),
    [](const auto& info) { return std::string(info.param.what); });

// The buffer is 100 ms played three times, 300 ms in all. At 250 ms the position is 11025 frames,
// 44100 bytes, counted across passes rather than within one. The buffer comes back at 300 ms,
// still carrying its loop flags.
TEST_F(WaveOutTest, LoopBufferComesBackAfterItsLastPass) {
    Open();
    Buffer& loop = Queue(CountingPcm(kCd, 100, 0), kBoth, 3);
    VekTestClockAdvance(250);
    VekTestWaveOutSettle(out_);
    EXPECT_EQ(recorder_.Count(WOM_DONE), 0) << "heard twice and a half, not yet the last time";
    EXPECT_EQ(PositionBytes(), 11025u * 4) << "the position counts every pass";
    VekTestClockAdvance(50);
    VekTestWaveOutSettle(out_);
    EXPECT_EQ(recorder_.Count(WOM_DONE), 1);
    EXPECT_EQ(loop.header.dwFlags, (DWORD)(kBoth | WHDR_DONE | WHDR_PREPARED));
}

TEST_F(WaveOutTest, BreakLoopFinishesThePassAndPlaysOn) {
    Open();
    // With a count of 0xFFFFFFFF this loop ends only through waveOutBreakLoop.
    Buffer& loop = Queue(CountingPcm(kCd, 100, 0), kBoth, 0xFFFFFFFF);
    Buffer& after = Queue(CountingPcm(kCd, 50, 5000));
    VekTestClockAdvance(250);
    VekTestWaveOutSettle(out_);
    ASSERT_EQ(waveOutBreakLoop(out_), (MMRESULT)MMSYSERR_NOERROR);
    PlayOut();
    Close();
    // The device holds a little more than the play head has reached, so the pass being written
    // when the break came may be a later one than the pass being heard.
    Bytes captured = device_.Captured();
    // Integer division counts whole passes. The exact comparison below then checks that every pass
    // was complete and that after follows straight on.
    size_t passes = (captured.size() - after.data.size()) / loop.data.size();
    EXPECT_GE(passes, 3u);
    EXPECT_LE(passes, 6u);
    Bytes expected;
    for (size_t i = 0; i < passes; ++i) expected.insert(expected.end(), loop.data.begin(), loop.data.end());
    expected.insert(expected.end(), after.data.begin(), after.data.end());
    EXPECT_EQ(captured, expected);
    // A handle that was never opened is refused.
    EXPECT_EQ(waveOutBreakLoop((HWAVEOUT)(UINT_PTR)0x1234), (MMRESULT)MMSYSERR_INVALHANDLE);
}

// At 8000 Hz, mono, 16 bits, a sample is 2 bytes, so 250 ms is 2000 samples or 4000 bytes. SMPTE
// is answered in bytes, with wType changed to TIME_BYTES.
TEST_F(WaveOutTest, PositionIsGivenInTheKindAsked) {
    Open(PcmFormat(8000, 1, 16));
    Queue(ConstantPcm(format_, 500, 1, 1));
    VekTestClockAdvance(250);
    VekTestWaveOutSettle(out_);
    struct Case {
        UINT asked, answered;
        DWORD value;
    };
    for (const Case& c : {Case{TIME_BYTES, TIME_BYTES, 4000}, Case{TIME_SAMPLES, TIME_SAMPLES, 2000},
                          Case{TIME_MS, TIME_MS, 250}, Case{TIME_SMPTE, TIME_BYTES, 4000}}) {
        MMTIME time = {};
        time.wType = c.asked;
        ASSERT_EQ(waveOutGetPosition(out_, &time, sizeof(time)), (MMRESULT)MMSYSERR_NOERROR);
        EXPECT_EQ(time.wType, c.answered) << c.asked;
        // u is a union, so cb reads the DWORD that holds the sample and ms answers too.
        EXPECT_EQ(time.u.cb, c.value) << c.asked;
    }
}

struct VolumeCase {
    const char* what;
    DWORD volume;
    int16_t left, right; // what the samples 20000 and -20000 become
};

class WaveOutVolumeTest : public WaveOutTest, public ::testing::WithParamInterface<VolumeCase> {};

// The low word of the volume scales the left channel and the high word the right. 0xFFFF leaves a
// sample unchanged and 0x8000 halves it, so 20000 becomes 10000. Get returns exactly the value
// that was set.
TEST_P(WaveOutVolumeTest, VolumeScalesThePlayedSamples) {
    const VolumeCase& c = GetParam();
    Open();
    ASSERT_EQ(waveOutSetVolume(out_, c.volume), (MMRESULT)MMSYSERR_NOERROR);
    DWORD volume = 0;
    ASSERT_EQ(waveOutGetVolume(out_, &volume), (MMRESULT)MMSYSERR_NOERROR);
    EXPECT_EQ(volume, c.volume);
    Queue(ConstantPcm(kCd, 50, 20000, -20000));
    PlayOut();
    Close();
    // The expected bytes are built by the same ConstantPcm with the scaled values, so every frame
    // is compared.
    EXPECT_EQ(device_.Captured(), ConstantPcm(kCd, 50, c.left, c.right));
}

INSTANTIATE_TEST_SUITE_P(Volumes, WaveOutVolumeTest,
                         ::testing::Values(VolumeCase{"full", 0xFFFFFFFF, 20000, -20000},
                                           VolumeCase{"half", 0x80008000, 10000, -10000},
                                           VolumeCase{"left_silenced", 0xFFFF0000, 0, -20000},
                                           VolumeCase{"right_silenced", 0x0000FFFF, 20000, 0},
                                           VolumeCase{"silent", 0, 0, 0}),
                         [](const auto& info) { return std::string(info.param.what); });

// Handle 0 sets the device's volume, and an output opened afterwards starts at it. Full volume is
// put back at the end because this setting outlives the test.
TEST_F(WaveOutTest, DeviceVolumeIsWhereNewOutputsStart) {
    ASSERT_EQ(waveOutSetVolume((HWAVEOUT)0, 0x40004000), (MMRESULT)MMSYSERR_NOERROR);
    Open();
    DWORD volume = 0;
    waveOutGetVolume(out_, &volume);
    EXPECT_EQ(volume, 0x40004000u);
    waveOutSetVolume((HWAVEOUT)0, 0xFFFFFFFF);
}

// The failing close leaves the output open, so TearDown still resets and closes it.
TEST_F(WaveOutTest, CallsOutOfTurnAreRefused) {
    Open();
    // unprepared is never prepared or queued, so it needs no cleanup.
    Buffer unprepared(ConstantPcm(kCd, 10, 0, 0));
    EXPECT_EQ(waveOutWrite(out_, &unprepared.header, sizeof(WAVEHDR)), (MMRESULT)WAVERR_UNPREPARED);
    Buffer& queued = Queue(ConstantPcm(kCd, 100, 0, 0));
    EXPECT_EQ(waveOutWrite(out_, &queued.header, sizeof(WAVEHDR)), (MMRESULT)WAVERR_STILLPLAYING);
    EXPECT_EQ(waveOutUnprepareHeader(out_, &queued.header, sizeof(WAVEHDR)), (MMRESULT)WAVERR_STILLPLAYING);
    EXPECT_EQ(waveOutClose(out_), (MMRESULT)WAVERR_STILLPLAYING);
    // A header size one byte short is refused as a bad parameter.
    EXPECT_EQ(waveOutPrepareHeader(out_, &queued.header, sizeof(WAVEHDR) - 1), (MMRESULT)MMSYSERR_INVALPARAM);
    HWAVEOUT bogus = (HWAVEOUT)(UINT_PTR)0x1234;
    EXPECT_EQ(waveOutWrite(bogus, &queued.header, sizeof(WAVEHDR)), (MMRESULT)MMSYSERR_INVALHANDLE);
    EXPECT_EQ(waveOutClose(bogus), (MMRESULT)MMSYSERR_INVALHANDLE);
    EXPECT_EQ(waveOutReset(bogus), (MMRESULT)MMSYSERR_INVALHANDLE);
    // The zeroed header has length 0 and a null data pointer, yet prepare and unprepare both
    // accept it.
    WAVEHDR empty = {}; // plays as nothing
    EXPECT_EQ(waveOutPrepareHeader(out_, &empty, sizeof(WAVEHDR)), (MMRESULT)MMSYSERR_NOERROR);
    EXPECT_EQ(waveOutUnprepareHeader(out_, &empty, sizeof(WAVEHDR)), (MMRESULT)MMSYSERR_NOERROR);
}

struct FormatCase {
    const char* what;
    WAVEFORMATEX format;
    MMRESULT result;
};

// f is taken by copy, so a valid format can be broken in one field per case. Captureless lambdas
// convert to the function pointer.
WAVEFORMATEX Broken(WAVEFORMATEX f, void (*change)(WAVEFORMATEX&)) {
    change(f);
    return f;
}

// This fixture opens no output; device_ only provides a device for the query to answer about.
class WaveOutFormatTest : public ::testing::TestWithParam<FormatCase> {
protected:
    CapturedOutput device_;
};

TEST_P(WaveOutFormatTest, QueryAnswersWithoutOpening) {
    const FormatCase& c = GetParam();
    Recorder recorder;
    // With WAVE_FORMAT_QUERY and a null handle pointer, only the format is judged. No output
    // opens, so WOM_OPEN must never arrive.
    EXPECT_EQ(waveOutOpen(NULL, WAVE_MAPPER, &c.format, Recorder::Callback(), (DWORD_PTR)&recorder,
                          CALLBACK_FUNCTION | WAVE_FORMAT_QUERY),
              c.result);
    EXPECT_EQ(recorder.Count(WOM_OPEN), 0);
}

// 8-bit PCM is accepted alongside 16-bit. Refused are a tag other than PCM, 12 bits, a block align
// other than the 4 that kCd has, a byte rate other than 176400, and zero channels.
INSTANTIATE_TEST_SUITE_P(
    Formats, WaveOutFormatTest,
    ::testing::Values(
        FormatCase{"cd_audio", kCd, MMSYSERR_NOERROR},
        FormatCase{"voice_8k_mono", PcmFormat(8000, 1, 16), MMSYSERR_NOERROR},
        FormatCase{"unsigned_8_bit", PcmFormat(22050, 1, 8), MMSYSERR_NOERROR},
        FormatCase{"compressed_tag", Broken(PcmFormat(8000, 1, 16), [](WAVEFORMATEX& f) { f.wFormatTag = 34; }),
                   WAVERR_BADFORMAT},
        FormatCase{"twelve_bits", PcmFormat(8000, 1, 12), WAVERR_BADFORMAT},
        FormatCase{"block_align_wrong", Broken(kCd, [](WAVEFORMATEX& f) { f.nBlockAlign = 3; }), WAVERR_BADFORMAT},
        FormatCase{"byte_rate_wrong", Broken(kCd, [](WAVEFORMATEX& f) { f.nAvgBytesPerSec = 1; }), WAVERR_BADFORMAT},
        FormatCase{"no_channels", Broken(kCd, [](WAVEFORMATEX& f) { f.nChannels = 0; }), WAVERR_BADFORMAT}),
    [](const auto& info) { return std::string(info.param.what); });

TEST(WaveOutDeviceTest, MissingDeviceIsReportedNotWaitedFor) {
    MissingOutput missing;
    EXPECT_EQ(waveOutGetNumDevs(), 0u);
    // out starts non-null, so the check below shows a failed open clears it.
    HWAVEOUT out = (HWAVEOUT)1;
    // Through WAVE_MAPPER with no device the answer is NODRIVER, while device 0 directly is
    // BADDEVICEID; both return at once instead of waiting.
    EXPECT_EQ(waveOutOpen(&out, WAVE_MAPPER, &kCd, 0, 0, CALLBACK_NULL), (MMRESULT)MMSYSERR_NODRIVER);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(waveOutOpen(&out, 0, &kCd, 0, 0, CALLBACK_NULL), (MMRESULT)MMSYSERR_BADDEVICEID);
    WAVEOUTCAPS caps;
    EXPECT_EQ(waveOutGetDevCaps(0, &caps, sizeof(caps)), (MMRESULT)MMSYSERR_BADDEVICEID);
    char text[MAXERRORLENGTH];
    ASSERT_EQ(waveOutGetErrorText(MMSYSERR_NODRIVER, text, sizeof(text)), (MMRESULT)MMSYSERR_NOERROR);
    EXPECT_STREQ(text, "No sound device is installed or it cannot be reached.");
}

// One device is present, stereo with separate left and right volume. Id 1 is out of range for
// caps, and id 3 is out of range for open.
TEST(WaveOutDeviceTest, PresentDeviceIsCountedAndDescribed) {
    CapturedOutput device;
    EXPECT_EQ(waveOutGetNumDevs(), 1u);
    WAVEOUTCAPS caps = {};
    ASSERT_EQ(waveOutGetDevCaps(0, &caps, sizeof(caps)), (MMRESULT)MMSYSERR_NOERROR);
    EXPECT_EQ(caps.wChannels, 2);
    EXPECT_TRUE(caps.dwSupport & WAVECAPS_LRVOLUME);
    EXPECT_EQ(waveOutGetDevCaps(1, &caps, sizeof(caps)), (MMRESULT)MMSYSERR_BADDEVICEID);
    HWAVEOUT out;
    EXPECT_EQ(waveOutOpen(&out, 3, &kCd, 0, 0, CALLBACK_NULL), (MMRESULT)MMSYSERR_BADDEVICEID);
}

// An output on a sound server of the test's own, as on a desktop, in real time: buffers come back
// through an event, and whatever the test prepared is put back and the output closed at the end.
class WaveOutServerTest : public ::testing::Test {
protected:
    // server_ is an optional, so the server is only built once it is known to be installed. The
    // event is auto-reset and starts unsignaled.
    void SetUp() override {
        if (!vektest::SoundServer::installed())
            GTEST_SKIP() << "pulseaudio and parec are not installed (scripts/setup installs them)";
        server_.emplace();
        ASSERT_TRUE(server_->Ready()) << "the sound server did not start or cannot be recorded";
        done_ = CreateEvent(nullptr, FALSE, FALSE, nullptr);
        ASSERT_EQ(waveOutOpen(&out_, WAVE_MAPPER, &kCd, (DWORD_PTR)done_, 0, CALLBACK_EVENT),
                  (MMRESULT)MMSYSERR_NOERROR);
    }
    // No reset happens here. Each test waits for its buffers to come back before it ends, so
    // unprepare and close find nothing queued.
    void TearDown() override {
        if (out_) {
            for (auto& b : prepared_) waveOutUnprepareHeader(out_, &b->header, sizeof(WAVEHDR));
            EXPECT_EQ(waveOutClose(out_), (MMRESULT)MMSYSERR_NOERROR);
        }
        if (done_) CloseHandle(done_);
    }
    // A buffer of the fixture's own (it outlives the test body, for TearDown), prepared.
    Buffer& Prepared(Bytes bytes) {
        prepared_.push_back(std::make_unique<Buffer>(std::move(bytes)));
        Buffer& b = *prepared_.back();
        EXPECT_EQ(waveOutPrepareHeader(out_, &b.header, sizeof(WAVEHDR)), (MMRESULT)MMSYSERR_NOERROR);
        return b;
    }
    // Writes a prepared buffer and waits until it comes back, calling `meanwhile` each time round.
    void PlayUntilDone(Buffer& b, DWORD pollMs = INFINITE, const std::function<void()>& meanwhile = {}) {
        ASSERT_EQ(waveOutWrite(out_, &b.header, sizeof(WAVEHDR)), (MMRESULT)MMSYSERR_NOERROR);
        // The loop checks WHDR_DONE, not just the event. The auto-reset event can also be set by
        // another notification, so each wake-up is checked again.
        while (!(b.header.dwFlags & WHDR_DONE)) {
            if (meanwhile) meanwhile();
            WaitForSingleObject(done_, pollMs);
        }
    }
    // Waits until the server has played at least `bytes` sounding bytes.
    bool HeardAtLeast(size_t bytes) {
        return vektest::waitInRealTime([&] { return server_->SoundingHeard().size() >= bytes; }, 10);
    }

    std::optional<ServerOutput> server_;
    HANDLE done_ = nullptr;
    HWAVEOUT out_ = nullptr;
    std::vector<std::unique_ptr<Buffer>> prepared_;
};

// A sound shorter than the device holds, reset once it has come back (as a program does before
// closing), is heard whole. The server is still playing it then, and the output is still open.
TEST_F(WaveOutServerTest, AShortSoundResetOnceItCameBackIsHeardWhole) {
    // The 150 ms sound plays until it is back, then the output is reset. The server's sounding
    // bytes must equal the sound exactly, so the reset cut off nothing the device still held.
    Buffer& sound = Prepared(CountingPcm(kCd, 150, 1));
    PlayUntilDone(sound);
    EXPECT_EQ(waveOutReset(out_), (MMRESULT)MMSYSERR_NOERROR);
    EXPECT_TRUE(HeardAtLeast(sound.data.size()));
    Bytes heard = server_->SoundingHeard();
    EXPECT_TRUE(heard == sound.data) << "heard " << heard.size() << " sounding bytes of " << sound.data.size();
}

// What the device still holds when a reset comes after every buffer was heard plays out before the
// next sound, and meanwhile the position, counted from the reset, stays at 0 instead of running
// below it. Some rounds, as the server holds something only at times.
TEST_F(WaveOutServerTest, ThePositionAfterAResetNeverRunsBelowZero) {
    // Both buffers are prepared once and written again each round, after they have come back.
    Buffer& first = Prepared(CountingPcm(kCd, 150, 1));
    Buffer& second = Prepared(CountingPcm(kCd, 150, 20000));
    // Position is sampled every 5 ms while waiting. A failed ASSERT inside the lambda returns from
    // the lambda only.
    auto playOut = [&](Buffer& b, DWORD* most) {
        PlayUntilDone(b, 5, [&] {
            MMTIME time = {};
            time.wType = TIME_BYTES;
            ASSERT_EQ(waveOutGetPosition(out_, &time, sizeof(time)), (MMRESULT)MMSYSERR_NOERROR);
            *most = std::max(*most, time.u.cb);
        });
        ASSERT_EQ(waveOutReset(out_), (MMRESULT)MMSYSERR_NOERROR);
    };
    for (int round = 0; round < 4; ++round) {
        DWORD most = 0;
        playOut(first, &most);
        most = 0;
        playOut(second, &most);
        // 150 ms is 26460 bytes. A position running below zero would wrap to a huge DWORD, so an
        // upper bound of the buffer's length catches it.
        EXPECT_LE(most, second.header.dwBufferLength) << "round " << round;
    }
}

// A sound written after the last one has ended and the device has run dry, as it does between
// sounds, is heard whole, and nothing reports an underrun: none was.
TEST_F(WaveOutServerTest, ASoundAfterTheLastOneEndedIsNoUnderrun) {
    Buffer& first = Prepared(CountingPcm(kCd, 300, 1));
    Buffer& second = Prepared(CountingPcm(kCd, 300, 20000));
    Bytes both = Concat({&first.data, &second.data});
    // VEK2_DEBUG=1 is set while stderr is captured, and the captured text is then searched for
    // "underrun".
    vektest::setEnvironment("VEK2_DEBUG", "1");
    testing::internal::CaptureStderr();
    for (Buffer* b : {&first, &second}) {
        PlayUntilDone(*b);
        // The server has played all of it, and a quarter of a second of silence behind it.
        EXPECT_TRUE(HeardAtLeast(b == &first ? first.data.size() : both.size()));
        size_t heard = server_->HeardBytes();
        EXPECT_TRUE(vektest::waitInRealTime([&] { return server_->HeardBytes() >= heard + 44100; }, 10));
    }
    std::string debug = testing::internal::GetCapturedStderr();
    // The variable is cleared so it does not reach later tests.
    vektest::clearEnvironment("VEK2_DEBUG");
    EXPECT_EQ(debug.find("underrun"), std::string::npos) << debug;
    EXPECT_TRUE(server_->SoundingHeard() == both)
        << "heard " << server_->SoundingHeard().size() << " sounding bytes of " << both.size();
}

// Each listed code must yield more than 10 characters of text, and 999 is refused as an unknown
// number.
TEST(WaveOutDeviceTest, ErrorTextsCoverEveryCodeAndRefuseUnknownOnes) {
    char text[MAXERRORLENGTH];
    for (MMRESULT code : {MMSYSERR_ALLOCATED, MMSYSERR_BADDEVICEID, WAVERR_BADFORMAT,
                          WAVERR_STILLPLAYING, WAVERR_UNPREPARED}) {
        text[0] = 0;
        EXPECT_EQ(waveOutGetErrorText(code, text, sizeof(text)), (MMRESULT)MMSYSERR_NOERROR);
        EXPECT_GT(strlen(text), 10u) << code;
    }
    EXPECT_EQ(waveOutGetErrorText(999, text, sizeof(text)), (MMRESULT)MMSYSERR_BADERRNUM);
    char small[8];
    // An 8-byte buffer gets 7 characters and the terminator.
    EXPECT_EQ(waveOutGetErrorText(WAVERR_BADFORMAT, small, sizeof(small)), (MMRESULT)MMSYSERR_NOERROR);
    EXPECT_EQ(strlen(small), 7u) << "cut to the buffer, terminated";
}

} // namespace
