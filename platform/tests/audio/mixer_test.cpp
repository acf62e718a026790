// The mixer's peak meter: found the way a player finds it (through its wave output, the speakers
// line, the meter by type) and reading the loudest sample being heard now.
#include <gtest/gtest.h>

#include <windows.h>
#include <mmsystem.h>

#include "support/audio_device.h"
#include "vektest.h"

using namespace audiotest;

namespace {

// SetUp opens a wave output in this CD format through the wave mapper, opens the mixer serving
// that output, and looks up its speakers line and that line's peak meter, asserting each step.
// Meter lets the output settle before reading the meter's signed value. Queue plays buffers that
// the fixture keeps until TearDown. Tests move playback with VekTestClockAdvance, so each reading
// depends only on how far the manual clock has gone. TearDown resets the output before unpreparing
// its buffers, then closes the output and the mixer.
const WAVEFORMATEX kCd = PcmFormat(44100, 2, 16);

class MixerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(waveOutOpen(&out_, WAVE_MAPPER, &kCd, 0, 0, CALLBACK_NULL), (MMRESULT)MMSYSERR_NOERROR);
        // With MIXER_OBJECTF_HWAVEOUT the device id is the wave output handle itself, so the mixer
        // opened is the one tied to that output.
        ASSERT_EQ(mixerOpen(&mixer_, (UINT)(UINT_PTR)out_, 0, 0, MIXER_OBJECTF_HWAVEOUT),
                  (MMRESULT)MMSYSERR_NOERROR);
        MIXERLINE line = {};
        line.cbStruct = sizeof(line);
        line.dwComponentType = MIXERLINE_COMPONENTTYPE_DST_SPEAKERS;
        ASSERT_EQ(mixerGetLineInfo((HMIXEROBJ)mixer_, &line,
                                   MIXER_OBJECTF_HMIXER | MIXER_GETLINEINFOF_COMPONENTTYPE),
                  (MMRESULT)MMSYSERR_NOERROR);
        // Kept so a test can look the same line up again by its id.
        lineId_ = line.dwLineID;
        MIXERLINECONTROLS controls = {};
        controls.cbStruct = sizeof(controls);
        controls.dwLineID = line.dwLineID;
        controls.dwControlType = MIXERCONTROL_CONTROLTYPE_PEAKMETER;
        // ONEBYTYPE fetches exactly one control of the named type into meter_, whose size cbmxctrl
        // gives.
        controls.cControls = 1;
        controls.cbmxctrl = sizeof(meter_);
        controls.pamxctrl = &meter_;
        ASSERT_EQ(mixerGetLineControls((HMIXEROBJ)mixer_, &controls,
                                       MIXER_OBJECTF_HMIXER | MIXER_GETLINECONTROLSF_ONEBYTYPE),
                  (MMRESULT)MMSYSERR_NOERROR);
    }
    void TearDown() override {
        // Reset hands back every queued buffer first, because a buffer still queued cannot be
        // unprepared.
        waveOutReset(out_);
        for (auto& b : buffers_) waveOutUnprepareHeader(out_, &b->header, sizeof(WAVEHDR));
        waveOutClose(out_);
        mixerClose(mixer_);
    }
    LONG Meter() {
        VekTestWaveOutSettle(out_);
        // Starts at -1 so that a read which writes nothing cannot pass for a silent meter's 0.
        MIXERCONTROLDETAILS_SIGNED value = {-1};
        MIXERCONTROLDETAILS details = {};
        details.cbStruct = sizeof(details);
        details.dwControlID = meter_.dwControlID;
        // One channel asks for a single value for the whole line rather than one value per
        // channel.
        details.cChannels = 1;
        details.cbDetails = sizeof(value);
        details.paDetails = &value;
        EXPECT_EQ(mixerGetControlDetails((HMIXEROBJ)mixer_, &details,
                                         MIXER_OBJECTF_HMIXER | MIXER_GETCONTROLDETAILSF_VALUE),
                  (MMRESULT)MMSYSERR_NOERROR);
        return value.lValue;
    }
    // Each buffer lives in a unique_ptr, so its header keeps its address while the device holds
    // it, even when the vector grows. Prepare and write results are not checked here.
    void Queue(Bytes bytes) {
        buffers_.push_back(std::make_unique<Buffer>(std::move(bytes)));
        waveOutPrepareHeader(out_, &buffers_.back()->header, sizeof(WAVEHDR));
        waveOutWrite(out_, &buffers_.back()->header, sizeof(WAVEHDR));
        VekTestWaveOutSettle(out_);
    }

    // Members are built in declaration order, so this exists before SetUp runs and is destroyed
    // only after TearDown.
    CapturedOutput device_;
    HWAVEOUT out_ = nullptr;
    HMIXER mixer_ = nullptr;
    DWORD lineId_ = 0;
    MIXERCONTROL meter_ = {};
    std::vector<std::unique_ptr<Buffer>> buffers_;
};

TEST_F(MixerTest, SpeakersLineHasASignedPeakMeter) {
    EXPECT_EQ(meter_.dwControlType, (DWORD)MIXERCONTROL_CONTROLTYPE_PEAKMETER);
    // The meter spans the full signed 16-bit sample range.
    EXPECT_EQ(meter_.Bounds.lMinimum, -32768);
    EXPECT_EQ(meter_.Bounds.lMaximum, 32767);
    MIXERLINE line = {};
    line.cbStruct = sizeof(line);
    line.dwLineID = lineId_;
    ASSERT_EQ(mixerGetLineInfo((HMIXEROBJ)mixer_, &line, MIXER_OBJECTF_HMIXER | MIXER_GETLINEINFOF_LINEID),
              (MMRESULT)MMSYSERR_NOERROR);
    EXPECT_EQ(line.dwComponentType, (DWORD)MIXERLINE_COMPONENTTYPE_DST_SPEAKERS);
    // The line leads to wave output and has only the meter, which is why a volume lookup on it
    // fails below.
    EXPECT_EQ(line.Target.dwType, (DWORD)MIXERLINE_TARGETTYPE_WAVEOUT);
    EXPECT_EQ(line.cControls, 1u);
}

TEST_F(MixerTest, MeterFollowsWhatIsHeard) {
    EXPECT_EQ(Meter(), 0) << "nothing plays yet";
    Queue(ConstantPcm(kCd, 200, 0, 0));
    Queue(TonePcm(kCd, 200, 8000));
    Queue(TonePcm(kCd, 200, 20000));
    // Each advanceMs is added to the clock in turn, so the meter is read at 100, 300, 500 and 700
    // ms after three 200 ms buffers were queued.
    struct Step {
        DWORD advanceMs;
        LONG meter;
    };
    // At 100, 300 and 500 ms the silence, the soft and the loud tone are being heard; at 700 the
    // output has run dry.
    for (const Step& step : {Step{100, 0}, Step{200, 8000}, Step{200, 20000}, Step{200, 0}}) {
        VekTestClockAdvance(step.advanceMs);
        EXPECT_EQ(Meter(), step.meter);
    }
}

TEST_F(MixerTest, MeterShowsTheVolumeAppliedAndRestsWhilePaused) {
    // The low word sets the left channel and the high word the right; 0x8000 is about half of full
    // scale, so the 20000 tone peaks at 20000 × 0x8000 / 0x10000 = 10000.
    waveOutSetVolume(out_, 0x80008000);
    Queue(TonePcm(kCd, 400, 20000));
    VekTestClockAdvance(100);
    EXPECT_EQ(Meter(), 10000);
    waveOutPause(out_);
    // Nothing is heard while the output is paused, so the meter rests at 0, and the tone returns
    // after restart.
    EXPECT_EQ(Meter(), 0);
    waveOutRestart(out_);
    EXPECT_EQ(Meter(), 10000);
}

TEST_F(MixerTest, UnknownLinesControlsAndHandlesAreRefused) {
    MIXERLINE line = {};
    line.cbStruct = sizeof(line);
    // A wave-in destination is not among the lines this mixer reports.
    line.dwComponentType = MIXERLINE_COMPONENTTYPE_DST_WAVEIN;
    EXPECT_EQ(mixerGetLineInfo((HMIXEROBJ)mixer_, &line, MIXER_OBJECTF_HMIXER | MIXER_GETLINEINFOF_COMPONENTTYPE),
              (MMRESULT)MIXERR_INVALLINE);
    MIXERCONTROL control;
    MIXERLINECONTROLS controls = {};
    controls.cbStruct = sizeof(controls);
    controls.dwLineID = lineId_;
    controls.dwControlType = MIXERCONTROL_CONTROLTYPE_VOLUME;
    controls.cControls = 1;
    controls.cbmxctrl = sizeof(control);
    controls.pamxctrl = &control;
    EXPECT_EQ(mixerGetLineControls((HMIXEROBJ)mixer_, &controls,
                                   MIXER_OBJECTF_HMIXER | MIXER_GETLINECONTROLSF_ONEBYTYPE),
              (MMRESULT)MIXERR_INVALCONTROL);
    // A mixer that is opened and then closed straight away gives a handle that is known to be
    // dead.
    HMIXER closed = nullptr;
    ASSERT_EQ(mixerOpen(&closed, 0, 0, 0, MIXER_OBJECTF_MIXER), (MMRESULT)MMSYSERR_NOERROR);
    ASSERT_EQ(mixerClose(closed), (MMRESULT)MMSYSERR_NOERROR);
    line.dwComponentType = MIXERLINE_COMPONENTTYPE_DST_SPEAKERS;
    EXPECT_EQ(mixerGetLineInfo((HMIXEROBJ)closed, &line, MIXER_OBJECTF_HMIXER | MIXER_GETLINEINFOF_COMPONENTTYPE),
              (MMRESULT)MMSYSERR_INVALHANDLE);
    EXPECT_EQ(mixerClose(closed), (MMRESULT)MMSYSERR_INVALHANDLE);
    // No mixer has id 7, so the open fails and no handle is made.
    EXPECT_EQ(mixerOpen(&closed, 7, 0, 0, MIXER_OBJECTF_MIXER), (MMRESULT)MMSYSERR_BADDEVICEID);
}

TEST(MixerDeviceTest, NoMixerWithoutAnOutputDevice) {
    // While this lives there is no output device, and so no mixer either.
    MissingOutput missing;
    EXPECT_EQ(mixerGetNumDevs(), 0u);
    HMIXER mixer;
    EXPECT_EQ(mixerOpen(&mixer, 0, 0, 0, MIXER_OBJECTF_MIXER), (MMRESULT)MMSYSERR_BADDEVICEID);
}

} // namespace
