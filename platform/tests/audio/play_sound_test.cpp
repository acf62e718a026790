// PlaySound of WAV sounds from files, memory images and the registry's sound events: played byte
// for byte, stopped by a purge, not interrupted with SND_NOSTOP, and the default sound (the
// ".Default" event, else the beep) for what cannot be played.
#include <gtest/gtest.h>

#include <windows.h>
#include <mmsystem.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <thread>

#include "support/audio_device.h"
#include "vektest.h"

using namespace audiotest;

namespace {

// Each test gets its own capture device and points VEK2_HOME at the device's folder, so the sound
// events it registers belong to that test. Wave saves a WAV file built from a format and samples
// and returns its path, and device_.Captured() is compared with what should have reached the
// output. A synchronous call returns only after its sound has played on the manual clock, so
// PlaySync runs the call on a worker thread and moves the clock in 50 ms steps, each taken once
// the worker is idle. Failure tests install a message-box policy whose beep callback counts
// default beeps. TearDown stops any sound still playing and removes that policy.
const WAVEFORMATEX kVoice = PcmFormat(22050, 1, 16);

class PlaySoundTest : public ::testing::Test {
protected:
    // Sound events live in a registry of the test's own.
    PlaySoundTest() { setenv("VEK2_HOME", device_.Folder().c_str(), 1); }
    // Removed so that later tests do not use this test's folder.
    ~PlaySoundTest() override { unsetenv("VEK2_HOME"); }
    std::string Wave(const char* name, const WAVEFORMATEX& format, const Bytes& data) {
        std::string path = device_.Folder() + "/" + name;
        // A failed save marks the test as failed but still returns the path.
        EXPECT_TRUE(SaveFile(path, WaveFile(format, data)));
        return path;
    }
    // Makes a synchronous call on a thread of its own, moving the clock until it returns.
    BOOL PlaySync(const std::function<BOOL()>& call) {
        std::atomic<bool> done{false};
        // This stays zero until the worker has stored its id, so the loop never waits on a thread
        // id that is not yet known.
        std::atomic<DWORD> worker{0};
        // Written by the worker and read only after join.
        BOOL result = FALSE;
        std::thread player([&] {
            worker = GetCurrentThreadId();
            result = call();
            done = true;
        });
        while (!done) {
            // Waits, up to the given limit, for the worker to go idle, so each clock step comes
            // while the call is waiting on the clock.
            if (worker) VekTestWaitThreadIdle(worker, 1000);
            // No step is taken once the call has returned, so the clock moves no further than
            // needed.
            if (!done) VekTestClockAdvance(50);
        }
        player.join();
        return result;
    }
    // The context is the int the test passed to the policy, and each default beep adds one to it.
    static void CALLBACK CountBeep(void* context, UINT) { ++*static_cast<int*>(context); }
    // Every message box is answered OK at once, so none of them blocks a test.
    static int CALLBACK AnswerBox(void*, HWND, LPCSTR, LPCSTR, UINT) { return IDOK; }
public:
    // Ties the sound event to the file (REG_SZ), as the sound settings of a desktop do.
    void SetSoundEvent(const char* event, const std::string& file) {
        std::string path = std::string("AppEvents\\Schemes\\Apps\\.Default\\") + event + "\\.Current";
        HKEY key = NULL;
        ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, path.c_str(), 0, NULL, 0, KEY_ALL_ACCESS, NULL, &key, NULL),
                  ERROR_SUCCESS);
        // The length counts the terminating zero, which a REG_SZ value stores.
        ASSERT_EQ(RegSetValueEx(key, NULL, 0, REG_SZ, (const BYTE*)file.c_str(), (DWORD)file.size() + 1),
                  ERROR_SUCCESS);
        RegCloseKey(key);
    }

protected:
    void TearDown() override {
        // Stops any sound a test left playing, including an async one, before the next test
        // starts.
        PlaySound(NULL, NULL, 0);
        VekTestSetMessageBoxPolicy(NULL, NULL, NULL);
    }

    CapturedOutput device_;
};

TEST_F(PlaySoundTest, SyncPlaysTheWholeFileByteForByte) {
    Bytes data = CountingPcm(kVoice, 300, 7);
    std::string path = Wave("ding.wav", kVoice, data);
    // SND_NODEFAULT keeps a failure from playing the default sound into the capture, which must
    // equal the samples exactly.
    ASSERT_TRUE(PlaySync([&] { return PlaySound(path.c_str(), NULL, SND_FILENAME | SND_SYNC | SND_NODEFAULT); }));
    EXPECT_EQ(device_.Captured(), data);
    // The older call plays the same way.
    Bytes again = CountingPcm(kVoice, 100, 9);
    std::string second = Wave("dong.wav", kVoice, again);
    ASSERT_TRUE(PlaySync([&] { return sndPlaySound(second.c_str(), SND_SYNC); }));
    EXPECT_EQ(device_.Captured(), again);
}

// One way of naming the same sound; the test adds SND_SYNC | SND_NODEFAULT to flags.
struct SourceCase {
    const char* what;
    DWORD flags;
    // Makes the sound named for the test's wave file; returns what PlaySound is given.
    std::function<LPCSTR(PlaySoundTest&, const std::string& file, Bytes& image)> name;
};

class PlaySoundSourceTest : public PlaySoundTest, public ::testing::WithParamInterface<SourceCase> {};

TEST_P(PlaySoundSourceTest, PlaysTheSoundTheNameStandsFor) {
    Bytes data = CountingPcm(kVoice, 200, 3);
    std::string file = Wave("event.wav", kVoice, data);
    // A whole WAV file held in memory; it lives in this local, so the pointer the memory case
    // returns stays valid through the call.
    Bytes image = WaveFile(kVoice, data);
    LPCSTR name = GetParam().name(*this, file, image);
    DWORD flags = GetParam().flags | SND_SYNC | SND_NODEFAULT;
    ASSERT_TRUE(PlaySync([&] { return PlaySound(name, NULL, flags); }));
    EXPECT_EQ(device_.Captured(), data);
}

// Each case plays event.wav under a different name: a memory image, an event named as an alias,
// SystemDefault standing for the .Default event, and a bare name with no flag, which the last two
// cases show working for an event and for a file path alike.
INSTANTIATE_TEST_SUITE_P(
    Sources, PlaySoundSourceTest,
    ::testing::Values(
        SourceCase{"memory_image", SND_MEMORY, [](auto&, auto&, Bytes& image) { return (LPCSTR)image.data(); }},
        SourceCase{"event_by_alias", SND_ALIAS,
                   [](auto& t, auto& file, auto&) {
                       // The returned literals last for the whole program, and file.c_str() points
                       // into the test's local string, so every name outlives the call.
                       t.SetSoundEvent("MailBeep", file);
                       return "MailBeep";
                   }},
        SourceCase{"system_default_is_the_default_event", SND_ALIAS,
                   [](auto& t, auto& file, auto&) {
                       t.SetSoundEvent(".Default", file);
                       return "SystemDefault";
                   }},
        SourceCase{"bare_name_of_an_event", 0,
                   [](auto& t, auto& file, auto&) {
                       t.SetSoundEvent("SystemAsterisk", file);
                       return "SystemAsterisk";
                   }},
        SourceCase{"bare_name_of_a_file", 0,
                   [](auto&, auto& file, auto&) { return file.c_str(); }}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(PlaySoundTest, OlderCallLooksForAnEventBeforeAFile) {
    Bytes data = CountingPcm(kVoice, 100, 4);
    SetSoundEvent("SystemExclamation", Wave("exclamation.wav", kVoice, data));
    // The event's name is passed to the older call with no flag saying that it is an alias.
    ASSERT_TRUE(PlaySync([&] { return sndPlaySound("SystemExclamation", SND_SYNC | SND_NODEFAULT); }));
    EXPECT_EQ(device_.Captured(), data);
}

TEST_F(PlaySoundTest, TheDefaultEventStandsInForASoundThatCannotPlay) {
    Bytes fallback = CountingPcm(kVoice, 100, 8);
    SetSoundEvent(".Default", Wave("default.wav", kVoice, fallback));
    int beeps = 0;
    VekTestSetMessageBoxPolicy(AnswerBox, CountBeep, &beeps);
    std::string missing = device_.Folder() + "/missing.wav";
    // The file is missing and SND_NODEFAULT is not given, so the .Default event's sound plays in
    // its place; PlaySound still reports failure, and there is no beep.
    EXPECT_FALSE(PlaySync([&] { return PlaySound(missing.c_str(), NULL, SND_FILENAME | SND_SYNC); }));
    EXPECT_EQ(device_.Captured(), fallback);
    EXPECT_EQ(beeps, 0);
}

TEST_F(PlaySoundTest, AnEventWithoutASoundIsSilent) {
    // The event exists but names no file.
    SetSoundEvent("SystemQuestion", "");
    int beeps = 0;
    VekTestSetMessageBoxPolicy(AnswerBox, CountBeep, &beeps);
    // An event tied to no file counts as a success: nothing plays and there is no beep.
    EXPECT_TRUE(PlaySound("SystemQuestion", NULL, SND_ALIAS | SND_ASYNC));
    EXPECT_EQ(beeps, 0);
    EXPECT_TRUE(device_.Captured().empty());
}

TEST_F(PlaySoundTest, PurgeStopsAnAsyncSoundAndNoStopLeavesItPlaying) {
    // 5000 ms of sound, far longer than the 100 ms the clock is moved.
    Bytes data = CountingPcm(kVoice, 5000, 1);
    std::string longSound = Wave("long.wav", kVoice, data);
    std::string other = Wave("other.wav", kVoice, CountingPcm(kVoice, 100, 2));
    ASSERT_TRUE(PlaySound(longSound.c_str(), NULL, SND_FILENAME | SND_ASYNC));
    VekTestClockAdvance(100);
    // While a sound is still playing, SND_NOSTOP refuses the new sound and leaves the old one
    // going.
    EXPECT_FALSE(PlaySound(other.c_str(), NULL, SND_FILENAME | SND_ASYNC | SND_NOSTOP));
    // The purge stops the long sound, so what was captured must be a shorter prefix of its
    // samples.
    ASSERT_TRUE(PlaySound(NULL, NULL, SND_PURGE));
    Bytes heard = device_.Captured();
    EXPECT_LT(heard.size(), data.size()) << "stopped well before its end";
    EXPECT_TRUE(std::equal(heard.begin(), heard.end(), data.begin())) << "what was heard came from the start";
}

struct FailureCase {
    const char* what;
    int file; // 0 missing, 1 not RIFF, 2 a compressed format no codec plays yet, 3 a memory image
              // that is not RIFF, 4 an event that does not exist
    DWORD flags;
    // The number of default beeps the case expects.
    int beeps;
};

class PlaySoundFailureTest : public PlaySoundTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(PlaySoundFailureTest, WhatCannotPlayFailsWithOrWithoutTheDefaultBeep) {
    const FailureCase& c = GetParam();
    int beeps = 0;
    VekTestSetMessageBoxPolicy(AnswerBox, CountBeep, &beeps);
    std::string path = device_.Folder() + "/missing.wav";
    // Case 0 keeps the path of a file that is never written.
    if (c.file == 1) {
        path = device_.Folder() + "/text.wav";
        // 100 bytes of 'x' carry no RIFF header.
        SaveFile(path, Bytes(100, 'x'));
    }
    if (c.file == 2) {
        WAVEFORMATEX speech = {34, 1, 8000, 1067, 32, 1, 0};
        // A properly written WAV file whose format tag no codec here can play.
        path = Wave("speech.wav", speech, Bytes(320, 0));
    }
    // Made for every case but passed only in case 3, so the pointer stays valid through that call.
    Bytes notRiff(100, 'x');
    if (c.file == 3) {
        EXPECT_FALSE(PlaySound((LPCSTR)notRiff.data(), NULL, SND_MEMORY | SND_ASYNC | c.flags));
    } else if (c.file == 4) {
        EXPECT_FALSE(PlaySound("NoSuchEvent", NULL, SND_ALIAS | SND_ASYNC | c.flags));
    } else {
        EXPECT_FALSE(PlaySound(path.c_str(), NULL, SND_FILENAME | SND_ASYNC | c.flags));
    }
    EXPECT_EQ(beeps, c.beeps);
}

// Every case without SND_NODEFAULT expects one beep and every case with it expects none; no
// .Default event is registered here, so the default sound is the beep.
INSTANTIATE_TEST_SUITE_P(Files, PlaySoundFailureTest,
                         ::testing::Values(FailureCase{"missing_file_beeps", 0, 0, 1},
                                           FailureCase{"missing_file_quiet", 0, SND_NODEFAULT, 0},
                                           FailureCase{"not_a_wave_file", 1, SND_NODEFAULT, 0},
                                           FailureCase{"compressed_format", 2, 0, 1},
                                           FailureCase{"memory_not_a_wave_image", 3, 0, 1},
                                           FailureCase{"missing_event_beeps", 4, 0, 1},
                                           FailureCase{"missing_event_quiet", 4, SND_NODEFAULT, 0}),
                         [](const auto& info) { return std::string(info.param.what); });

} // namespace
