// PlaySound: one sound at a time, held whole in memory and played as one buffer on the wave
// output, either on the caller's thread (SND_SYNC) or on a thread of its own (SND_ASYNC). The next
// sound, a purge or the end of the process stops that thread and waits for it, so it never
// outlives what it plays with.
#include "sound_events.h"
#include "wave_image.h"

#include <windows.h>
#include <mmsystem.h>

#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>

namespace {

using platform::audio::WaveSound;

// The sound now playing; guarded by the state's mutex.
struct Playing {
    HWAVEOUT out = NULL;
    bool stop = false;
    bool done = false;
    std::thread thread; // for an asynchronous sound
};

struct State {
    std::mutex mutex;
    std::condition_variable ended; // a sound's playing came to its end
    std::shared_ptr<Playing> playing;
};

// Never destroyed: the stop at the end of the process runs among the static destructors.
State& state() {
    static State* instance = new State;
    return *instance;
}

// Plays the sound on its open output to its end (again and again with `loop`) unless stopped,
// then closes the output.
void play(const WaveSound& sound, HWAVEOUT out, bool loop, Playing& playing, HANDLE done) {
    State& s = state();
    WAVEHDR header = {};
    header.lpData = (LPSTR)sound.data.data();
    header.dwBufferLength = (DWORD)sound.data.size();
    waveOutPrepareHeader(out, &header, sizeof(header));
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(s.mutex);
            if (playing.stop) break;
            ResetEvent(done);
            if (waveOutWrite(out, &header, sizeof(header)) != MMSYSERR_NOERROR) break;
        }
        while (!(header.dwFlags & WHDR_DONE)) WaitForSingleObject(done, INFINITE);
        if (!loop) break;
    }
    waveOutUnprepareHeader(out, &header, sizeof(header));
    std::lock_guard<std::mutex> lock(s.mutex);
    playing.out = NULL;
    waveOutClose(out);
    playing.done = true;
    s.ended.notify_all();
}

// Stops the sound now playing and waits until its output is closed and its thread has ended.
void stopPlaying() {
    State& s = state();
    std::unique_lock<std::mutex> lock(s.mutex);
    std::shared_ptr<Playing> playing = s.playing;
    if (!playing) return;
    playing->stop = true;
    if (playing->out) waveOutReset(playing->out);
    s.ended.wait(lock, [&] { return playing->done; });
    if (s.playing == playing) s.playing.reset();
    std::thread thread = std::move(playing->thread);
    lock.unlock();
    if (thread.joinable()) thread.join();
}

bool busy() {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.playing && !s.playing->done;
}

// An event's sound: its file, or silence when the event has none. Nothing when it cannot play.
bool loadEvent(const char* event, WaveSound* sound, bool* silent) {
    std::optional<std::string> file = platform::audio::soundEventFile(event);
    if (!file) return false;
    *silent = file->empty();
    return *silent || platform::audio::loadWaveFile(file->c_str(), sound);
}

// What the name stands for, as the flags say.
bool loadSound(LPCSTR name, DWORD flags, WaveSound* sound, bool* silent) {
    *silent = false;
    if (flags & SND_MEMORY) return platform::audio::parseWaveMemory(name, sound);
    if (flags & SND_ALIAS) return loadEvent(name, sound, silent);
    if (flags & SND_FILENAME) return platform::audio::loadWaveFile(name, sound);
    // Neither: an event of that name when there is one, else a file.
    if (platform::audio::soundEventFile(name)) return loadEvent(name, sound, silent);
    return platform::audio::loadWaveFile(name, sound);
}

// Opens the output for the sound, so that a sound the device cannot take fails the call itself.
HWAVEOUT openFor(const WaveSound& sound, HANDLE done) {
    HWAVEOUT out = NULL;
    if (waveOutOpen(&out, WAVE_MAPPER, sound.waveFormat(), (DWORD_PTR)done, 0, CALLBACK_EVENT) != MMSYSERR_NOERROR)
        return NULL;
    return out;
}

void stopAtExit() { stopPlaying(); }

BOOL start(WaveSound sound, DWORD flags) {
    HANDLE done = CreateEvent(NULL, FALSE, FALSE, NULL);
    HWAVEOUT out = done ? openFor(sound, done) : NULL;
    if (!out) {
        if (done) CloseHandle(done);
        return FALSE;
    }
    auto playing = std::make_shared<Playing>();
    playing->out = out;
    State& s = state();
    if (!(flags & SND_ASYNC)) {
        {
            std::lock_guard<std::mutex> lock(s.mutex);
            s.playing = playing;
        }
        play(sound, out, false, *playing, done);
        CloseHandle(done);
        return TRUE;
    }
    static std::once_flag registered;
    std::call_once(registered, [] { std::atexit(stopAtExit); });
    bool loop = flags & SND_LOOP;
    std::lock_guard<std::mutex> lock(s.mutex);
    s.playing = playing;
    // The thread waits for the lock before it touches anything, so it sees its own record whole.
    playing->thread = std::thread([sound = std::move(sound), out, loop, playing, done] {
        play(sound, out, loop, *playing, done);
        CloseHandle(done);
    });
    return TRUE;
}

// The default sound in place of one that cannot play: the default event's, else the beep.
void playDefault(DWORD flags) {
    WaveSound sound;
    bool silent = false;
    if (loadEvent(platform::audio::kDefaultSoundEvent, &sound, &silent)) {
        if (silent || start(std::move(sound), flags & (SND_ASYNC | SND_SYNC))) return;
    }
    MessageBeep(MB_OK);
}

} // namespace

BOOL WINAPI PlaySound(LPCSTR name, HMODULE module, DWORD flags) {
    if (!name || (flags & SND_PURGE)) {
        stopPlaying();
        return TRUE;
    }
    if ((flags & SND_NOSTOP) && busy()) return FALSE;
    stopPlaying();
    WaveSound sound;
    bool silent = false;
    if (loadSound(name, flags, &sound, &silent)) {
        if (silent) return TRUE; // the user chose no sound for the event
        if (start(std::move(sound), flags)) return TRUE;
    }
    if (!(flags & SND_NODEFAULT)) playDefault(flags);
    return FALSE;
}

BOOL WINAPI sndPlaySound(LPCSTR name, UINT flags) {
    // The older call looks for an event of that name before a file, as PlaySound does without
    // SND_FILENAME or SND_ALIAS.
    return PlaySound(name, NULL, flags & (SND_ASYNC | SND_NODEFAULT | SND_MEMORY | SND_LOOP | SND_NOSTOP));
}
