// PlaySound of WAV files: played byte for byte, stopped by a purge, not interrupted with
// SND_NOSTOP, and the default beep for what cannot be played.
#include <gtest/gtest.h>

#include <windows.h>
#include <mmsystem.h>

#include <atomic>
#include <functional>
#include <thread>

#include "support/audio_device.h"
#include "vektest.h"

using namespace audiotest;

namespace {

const WAVEFORMATEX kVoice = PcmFormat(22050, 1, 16);

class PlaySoundTest : public ::testing::Test {
protected:
    std::string Wave(const char* name, const WAVEFORMATEX& format, const Bytes& data) {
        std::string path = device_.Folder() + "/" + name;
        EXPECT_TRUE(SaveFile(path, WaveFile(format, data)));
        return path;
    }
    // Makes a synchronous call on a thread of its own, moving the clock until it returns.
    BOOL PlaySync(const std::function<BOOL()>& call) {
        std::atomic<bool> done{false};
        std::atomic<DWORD> worker{0};
        BOOL result = FALSE;
        std::thread player([&] {
            worker = GetCurrentThreadId();
            result = call();
            done = true;
        });
        while (!done) {
            if (worker) VekTestWaitThreadIdle(worker, 1000);
            if (!done) VekTestClockAdvance(50);
        }
        player.join();
        return result;
    }
    static void CALLBACK CountBeep(void* context, UINT) { ++*static_cast<int*>(context); }
    static int CALLBACK AnswerBox(void*, HWND, LPCSTR, LPCSTR, UINT) { return IDOK; }
    void TearDown() override {
        PlaySound(NULL, NULL, 0);
        VekTestSetMessageBoxPolicy(NULL, NULL, NULL);
    }

    CapturedOutput device_;
};

TEST_F(PlaySoundTest, SyncPlaysTheWholeFileByteForByte) {
    Bytes data = CountingPcm(kVoice, 300, 7);
    std::string path = Wave("ding.wav", kVoice, data);
    ASSERT_TRUE(PlaySync([&] { return PlaySound(path.c_str(), NULL, SND_FILENAME | SND_SYNC | SND_NODEFAULT); }));
    EXPECT_EQ(device_.Captured(), data);
    // The older call plays the same way.
    Bytes again = CountingPcm(kVoice, 100, 9);
    std::string second = Wave("dong.wav", kVoice, again);
    ASSERT_TRUE(PlaySync([&] { return sndPlaySound(second.c_str(), SND_SYNC); }));
    EXPECT_EQ(device_.Captured(), again);
}

TEST_F(PlaySoundTest, PurgeStopsAnAsyncSoundAndNoStopLeavesItPlaying) {
    Bytes data = CountingPcm(kVoice, 5000, 1);
    std::string longSound = Wave("long.wav", kVoice, data);
    std::string other = Wave("other.wav", kVoice, CountingPcm(kVoice, 100, 2));
    ASSERT_TRUE(PlaySound(longSound.c_str(), NULL, SND_FILENAME | SND_ASYNC));
    VekTestClockAdvance(100);
    EXPECT_FALSE(PlaySound(other.c_str(), NULL, SND_FILENAME | SND_ASYNC | SND_NOSTOP));
    ASSERT_TRUE(PlaySound(NULL, NULL, SND_PURGE));
    Bytes heard = device_.Captured();
    EXPECT_LT(heard.size(), data.size()) << "stopped well before its end";
    EXPECT_TRUE(std::equal(heard.begin(), heard.end(), data.begin())) << "what was heard came from the start";
}

struct FailureCase {
    const char* what;
    int file; // 0 missing, 1 not RIFF, 2 a compressed format no codec plays yet
    DWORD flags;
    int beeps;
};

class PlaySoundFailureTest : public PlaySoundTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(PlaySoundFailureTest, WhatCannotPlayFailsWithOrWithoutTheDefaultBeep) {
    const FailureCase& c = GetParam();
    int beeps = 0;
    VekTestSetMessageBoxPolicy(AnswerBox, CountBeep, &beeps);
    std::string path = device_.Folder() + "/missing.wav";
    if (c.file == 1) {
        path = device_.Folder() + "/text.wav";
        SaveFile(path, Bytes(100, 'x'));
    }
    if (c.file == 2) {
        WAVEFORMATEX speech = {34, 1, 8000, 1067, 32, 1, 0};
        path = Wave("speech.wav", speech, Bytes(320, 0));
    }
    EXPECT_FALSE(PlaySound(path.c_str(), NULL, SND_FILENAME | SND_ASYNC | c.flags));
    EXPECT_EQ(beeps, c.beeps);
}

INSTANTIATE_TEST_SUITE_P(Files, PlaySoundFailureTest,
                         ::testing::Values(FailureCase{"missing_file_beeps", 0, 0, 1},
                                           FailureCase{"missing_file_quiet", 0, SND_NODEFAULT, 0},
                                           FailureCase{"not_a_wave_file", 1, SND_NODEFAULT, 0},
                                           FailureCase{"compressed_format", 2, 0, 1}),
                         [](const auto& info) { return std::string(info.param.what); });

} // namespace
