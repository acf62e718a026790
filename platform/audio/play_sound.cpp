// PlaySound: one sound at a time, read whole from a WAV file and played as one buffer on the wave
// output, either on the caller's thread (SND_SYNC) or on a thread of its own (SND_ASYNC).
#include <windows.h>
#include <mmsystem.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

struct Sound {
    std::vector<BYTE> format; // a WAVEFORMATEX and what follows it
    std::vector<BYTE> data;
};

// Reads the "fmt " and "data" chunks of a RIFF WAVE file. False when it is not one.
bool loadWave(LPCSTR path, Sound* sound) {
    HMMIO file = mmioOpen(const_cast<LPSTR>(path), NULL, MMIO_READ);
    if (!file) return false;
    MMCKINFO riff = {}, chunk = {};
    riff.fccType = mmioFOURCC('W', 'A', 'V', 'E');
    bool ok = mmioDescend(file, &riff, NULL, MMIO_FINDRIFF) == MMSYSERR_NOERROR;
    chunk.ckid = mmioFOURCC('f', 'm', 't', ' ');
    ok = ok && mmioDescend(file, &chunk, &riff, MMIO_FINDCHUNK) == MMSYSERR_NOERROR &&
         chunk.cksize >= 16 && chunk.cksize <= 4096;
    if (ok) {
        sound->format.assign(std::max<DWORD>(chunk.cksize, sizeof(WAVEFORMATEX)), 0);
        ok = mmioRead(file, (LPSTR)sound->format.data(), (LONG)chunk.cksize) == (LONG)chunk.cksize &&
             mmioAscend(file, &chunk, 0) == MMSYSERR_NOERROR;
    }
    chunk.ckid = mmioFOURCC('d', 'a', 't', 'a');
    ok = ok && mmioDescend(file, &chunk, &riff, MMIO_FINDCHUNK) == MMSYSERR_NOERROR;
    if (ok) {
        // A data chunk that claims more than the file holds plays what is there.
        LONG here = mmioSeek(file, 0, SEEK_CUR), size = mmioSeek(file, 0, SEEK_END);
        mmioSeek(file, here, SEEK_SET);
        DWORD length = std::min<DWORD>(chunk.cksize, size > here ? (DWORD)(size - here) : 0);
        sound->data.resize(length);
        ok = mmioRead(file, (LPSTR)sound->data.data(), (LONG)length) == (LONG)length;
    }
    mmioClose(file, 0);
    return ok;
}

// The sound now playing; guarded by gMutex.
struct Playing {
    HWAVEOUT out = NULL;
    bool stop = false;
    bool done = false;
};

std::mutex gMutex;
std::condition_variable gEnded; // a sound's playing came to its end
std::shared_ptr<Playing> gPlaying;

// Plays the sound on its open output to its end (again and again with `loop`) unless stopped,
// then closes the output.
void play(const Sound& sound, HWAVEOUT out, bool loop, std::shared_ptr<Playing> playing, HANDLE done) {
    WAVEHDR header = {};
    header.lpData = (LPSTR)sound.data.data();
    header.dwBufferLength = (DWORD)sound.data.size();
    waveOutPrepareHeader(out, &header, sizeof(header));
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(gMutex);
            if (playing->stop) break;
            ResetEvent(done);
            if (waveOutWrite(out, &header, sizeof(header)) != MMSYSERR_NOERROR) break;
        }
        while (!(header.dwFlags & WHDR_DONE)) WaitForSingleObject(done, INFINITE);
        if (!loop) break;
    }
    waveOutUnprepareHeader(out, &header, sizeof(header));
    std::lock_guard<std::mutex> lock(gMutex);
    playing->out = NULL;
    waveOutClose(out);
    playing->done = true;
    gEnded.notify_all();
}

// Stops the sound now playing and waits until its output is closed.
void stopPlaying() {
    std::unique_lock<std::mutex> lock(gMutex);
    std::shared_ptr<Playing> playing = gPlaying;
    if (!playing) return;
    playing->stop = true;
    if (playing->out) waveOutReset(playing->out);
    gEnded.wait(lock, [&] { return playing->done; });
    if (gPlaying == playing) gPlaying.reset();
}

bool busy() {
    std::lock_guard<std::mutex> lock(gMutex);
    return gPlaying && !gPlaying->done;
}

} // namespace

BOOL WINAPI PlaySound(LPCSTR name, HMODULE module, DWORD flags) {
    if (!name || (flags & SND_PURGE)) {
        stopPlaying();
        return TRUE;
    }
    if ((flags & SND_NOSTOP) && busy()) return FALSE;
    stopPlaying();
    Sound sound;
    // Only files are sounds here: the suite names none by alias, resource or memory block.
    bool loaded = !(flags & (SND_MEMORY | SND_ALIAS)) && loadWave(name, &sound);
    if (!loaded) {
        if (!(flags & SND_NODEFAULT)) MessageBeep(MB_OK);
        return FALSE;
    }
    // The output opens here, so that a sound the device cannot take fails the call itself.
    HANDLE done = CreateEvent(NULL, FALSE, FALSE, NULL);
    HWAVEOUT out = NULL;
    auto* format = reinterpret_cast<const WAVEFORMATEX*>(sound.format.data());
    if (!done || waveOutOpen(&out, WAVE_MAPPER, format, (DWORD_PTR)done, 0, CALLBACK_EVENT) != MMSYSERR_NOERROR) {
        if (done) CloseHandle(done);
        if (!(flags & SND_NODEFAULT)) MessageBeep(MB_OK);
        return FALSE;
    }
    auto playing = std::make_shared<Playing>();
    playing->out = out;
    {
        std::lock_guard<std::mutex> lock(gMutex);
        gPlaying = playing;
    }
    if (!(flags & SND_ASYNC)) {
        play(sound, out, false, playing, done);
        CloseHandle(done);
        return TRUE;
    }
    bool loop = flags & SND_LOOP;
    // The thread owns everything it needs and ends by itself; nobody joins it, so a program
    // may end while a sound plays.
    std::thread([sound = std::move(sound), out, loop, playing, done] {
        play(sound, out, loop, playing, done);
        CloseHandle(done);
    }).detach();
    return TRUE;
}

BOOL WINAPI sndPlaySound(LPCSTR name, UINT flags) {
    return PlaySound(name, NULL, flags | SND_FILENAME);
}
