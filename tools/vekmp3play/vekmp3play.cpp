// vekmp3play: plays MPEG audio files and .m3u play-lists through the MP3 library's engine.
//
//   vekmp3play [--device NAME] [--shuffle | --random] [--loop] [--volume PERCENT] FILE|LIST.m3u...
//
// Plays to ALSA's default device unless --device names another ALSA PCM. With a terminal on
// standard input it shows a progress line and takes keys; otherwise it reads no keys and ends
// when the list ends. --shuffle plays every entry once in a random order, --random picks entries
// at random for ever, --loop starts the list again after its end.
//
// Keys: space or p pause, n or right next, b or left previous, + or up louder, - or down softer,
// q quit. Exit code: 0, 1 for a bad command line, 2 when an entry could not be played.
#include <windows.h>
#include <mmsystem.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "vekmp3.h"

namespace {

constexpr UINT kPeakMessage = WM_USER + 77;
constexpr int kQueuedChunks = 15;
constexpr int kLowRange = 5;

struct Options {
    const char* device = nullptr;
    bool shuffle = false;
    bool random = false;
    bool loop = false;
    int volume = 100;
    std::vector<std::string> inputs;
};

void Usage() {
    fprintf(stderr,
            "usage: vekmp3play [--device NAME] [--shuffle | --random] [--loop] [--volume PERCENT] "
            "FILE|LIST.m3u...\n");
}

bool ParseArguments(int argc, char** argv, Options* o) {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--device" && i + 1 < argc) o->device = argv[++i];
        else if (a == "--volume" && i + 1 < argc) o->volume = atoi(argv[++i]);
        else if (a == "--shuffle" || a == "-z") o->shuffle = true;
        else if (a == "--random" || a == "-Z") o->random = true;
        else if (a == "--loop") o->loop = true;
        else if (a.size() > 1 && a[0] == '-') return false;
        else o->inputs.push_back(a);
    }
    if (o->volume < 0 || o->volume > 100 || (o->shuffle && o->random)) return false;
    return !o->inputs.empty();
}

bool EndsWith(const std::string& s, const char* tail) {
    size_t n = strlen(tail);
    if (s.size() < n) return false;
    for (size_t i = 0; i < n; ++i)
        if (tolower((unsigned char)s[s.size() - n + i]) != tolower((unsigned char)tail[i])) return false;
    return true;
}

bool IsAbsolute(const std::string& path) {
    return !path.empty() && (path[0] == '/' || path[0] == '\\' || (path.size() > 1 && path[1] == ':'));
}

std::string FolderOf(const std::string& path) {
    size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

int Count(const VEK_PLAYLIST& pl) { return pl.pList ? (int)pl.pList->count : 0; }

// Files and the entries of lists, in order; a list's relative entries are found beside it.
bool BuildList(const Options& o, PVEK_PLAYLIST pl) {
    bool ok = true;
    for (const std::string& input : o.inputs) {
        if (!EndsWith(input, ".m3u")) {
            vekPlayListAdd(pl, input.c_str(), Count(*pl));
            continue;
        }
        VEK_PLAYLIST list = {};
        if (!vekPlayListLoad(&list, input.c_str())) {
            fprintf(stderr, "vekmp3play: %s: cannot read the play-list\n", input.c_str());
            ok = false;
            continue;
        }
        for (int i = 0; i < Count(list); ++i) {
            std::string entry = static_cast<LPCSTR>(list.pList->items[i]);
            if (!IsAbsolute(entry)) entry = FolderOf(input) + entry;
            vekPlayListAdd(pl, entry.c_str(), Count(*pl));
        }
        vekPlayListClose(&list);
    }
    return ok;
}

// Every entry once, in a random order.
void ShuffleOnce(PVEK_PLAYLIST pl) {
    srand((unsigned)GetTickCount());
    for (int i = Count(*pl) - 1; i > 0; --i) {
        int j = rand() % (i + 1);
        std::swap(pl->pList->items[i], pl->pList->items[j]);
    }
}

const char* CodeText(int code) {
    switch (code) {
    case VEK_MP3_E_OPEN: return "cannot open the file";
    case VEK_MP3_E_MEMORY: return "out of memory";
    case VEK_MP3_E_FORMAT: return "the sound device cannot play it";
    case VEK_MP3_E_HEADER: return "no MPEG audio frame found";
    default: return "cannot play it";
    }
}

enum class After { kGoOn, kNext, kPrevious, kQuit, kFailed };

class Player {
public:
    explicit Player(const Options& o) : volume_(o.volume) {
        DWORD mode = 0;
        console_ = GetStdHandle(STD_INPUT_HANDLE);
        interactive_ = GetConsoleMode(console_, &mode) != FALSE;
        if (interactive_) SetConsoleMode(console_, ENABLE_PROCESSED_INPUT);
        WNDCLASS wc = {};
        wc.lpfnWndProc = DefWindowProc;
        wc.lpszClassName = "VekMp3Play";
        RegisterClass(&wc);
        window_ = CreateWindowEx(0, wc.lpszClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE, NULL, NULL, NULL);
        vekMP3AsyncInit(&thread_);
    }
    ~Player() {
        vekMP3AsyncClose(thread_); // first: it may still be decoding into the context
        vekMP3PeakClose(&mp3_);
        vekMP3Close(&mp3_);
        DestroyWindow(window_);
        if (interactive_) fputc('\n', stderr);
    }

    After Play(LPCSTR path, int number, int count);

private:
    void Pump();
    After Key(const KEY_EVENT_RECORD& key);
    After ReadKeys();
    void Stop();
    void ShowProgress();

    VEK_MP3 mp3_ = {};
    HWND window_ = NULL;
    DWORD thread_ = 0;
    HANDLE console_ = NULL;
    bool interactive_ = false;
    int volume_;
    bool paused_ = false;
    bool ended_ = false;
    bool cleared_ = false;
    bool stopping_ = false;
    LONG level_ = 0;
    std::string title_;
};

void Player::Pump() {
    MSG msg;
    while (PeekMessage(&msg, NULL, 0, 0, PM_REMOVE)) {
        switch (msg.message) {
        case MM_WOM_DONE:
            vekMP3ChunkDone(&mp3_, reinterpret_cast<LPWAVEHDR>(msg.lParam));
            if (!stopping_) vekMP3DecodeAsync(thread_, &mp3_);
            break;
        case VEK_MP3_MSG_END: ended_ = true; break;
        case VEK_MP3_MSG_CLEAR: cleared_ = true; break;
        case VEK_MP3_MSG_PREPARE_FAILED:
        case VEK_MP3_MSG_WRITE_FAILED:
            if (!stopping_) fprintf(stderr, "\nvekmp3play: the sound device refused a buffer\n");
            break;
        case kPeakMessage: level_ = (LONG)msg.wParam; break;
        default: DispatchMessage(&msg); break;
        }
    }
}

// Flushes the queue and waits until the decoding thread has seen the end of this track, so
// that nothing it still posts is taken for the next one.
void Player::Stop() {
    stopping_ = true;
    cleared_ = false;
    InterlockedExchange((LONG volatile*)&mp3_.bFlush, TRUE);
    vekMP3PeakClose(&mp3_);
    vekMP3OutputClose(&mp3_);
    PostThreadMessage(thread_, VEK_MP3_MSG_CLEAR, (WPARAM)&mp3_, 0);
    while (!cleared_) {
        MsgWaitForMultipleObjects(0, NULL, FALSE, 100, QS_ALLINPUT);
        Pump();
    }
    InterlockedExchange((LONG volatile*)&mp3_.bFlush, FALSE);
    stopping_ = false;
}

void ChangeVolume(int* volume, int step) {
    *volume += step;
    if (*volume < 0) *volume = 0;
    if (*volume > 100) *volume = 100;
}

After Player::Key(const KEY_EVENT_RECORD& key) {
    char c = key.uChar.AsciiChar;
    switch (key.wVirtualKeyCode) {
    case ' ':
    case 'P':
        paused_ = !paused_;
        if (paused_) vekMP3Pause(&mp3_);
        else vekMP3Play(&mp3_);
        return After::kGoOn;
    case 'N':
    case VK_RIGHT: return After::kNext;
    case 'B':
    case VK_LEFT: return After::kPrevious;
    case 'Q': return After::kQuit;
    case VK_UP: ChangeVolume(&volume_, 5); break;
    case VK_DOWN: ChangeVolume(&volume_, -5); break;
    default:
        if (c == '+' || c == '=') ChangeVolume(&volume_, 5);
        else if (c == '-') ChangeVolume(&volume_, -5);
        else return After::kGoOn;
        break;
    }
    vekMP3SetVolume(&mp3_, volume_, volume_);
    return After::kGoOn;
}

// The keys typed since the last look; what the player should do after them.
After Player::ReadKeys() {
    DWORD waiting = 0;
    if (!GetNumberOfConsoleInputEvents(console_, &waiting) || waiting == 0) return After::kGoOn;
    INPUT_RECORD keys[16];
    DWORD read = 0;
    if (!ReadConsoleInput(console_, keys, 16, &read)) return After::kGoOn;
    for (DWORD i = 0; i < read; ++i) {
        if (keys[i].EventType != KEY_EVENT || !keys[i].Event.KeyEvent.bKeyDown) continue;
        After asked = Key(keys[i].Event.KeyEvent);
        if (asked != After::kGoOn) return asked;
    }
    return After::kGoOn;
}

void Player::ShowProgress() {
    MMTIME time = {};
    time.wType = TIME_MS;
    if (!mp3_.hWaveOut || waveOutGetPosition((HWAVEOUT)mp3_.hWaveOut, &time, sizeof(time)) != MMSYSERR_NOERROR)
        time.u.ms = 0;
    DWORD now = time.u.ms / 1000, total = (DWORD)mp3_.fTotalTime;
    constexpr int kBar = 30;
    int filled = total ? (int)(kBar * (now > total ? total : now) / total) : 0;
    char bar[kBar + 1];
    for (int i = 0; i < kBar; ++i) bar[i] = i < filled ? '=' : '-';
    bar[kBar] = 0;
    int meter = (int)(level_ * 8 / 32768);
    fprintf(stderr, "\r%3lu:%02lu / %lu:%02lu [%s] vol %3d%% %-8.*s %s  ", (unsigned long)(now / 60),
            (unsigned long)(now % 60), (unsigned long)(total / 60), (unsigned long)(total % 60), bar,
            volume_, meter, "||||||||", paused_ ? "(paused)" : "        ");
    fflush(stderr);
}

After Player::Play(LPCSTR path, int number, int count) {
    int code = vekMP3Init(path, &mp3_, window_);
    if (code == VEK_MP3_OK) code = vekMP3OutputOpen(&mp3_);
    if (code != VEK_MP3_OK) {
        fprintf(stderr, "%svekmp3play: %s: %s\n", interactive_ ? "\n" : "", path, CodeText(code));
        vekMP3Close(&mp3_);
        return After::kFailed;
    }
    title_ = mp3_.bTag && mp3_.tag.szTitle[0] ? std::string(mp3_.tag.szArtist) + " - " + mp3_.tag.szTitle : path;
    fprintf(stderr, "%sPlaying %d/%d: %s\n", interactive_ ? "\n" : "", number, count, title_.c_str());
    ended_ = paused_ = false;
    level_ = 0;
    vekMP3SetVolume(&mp3_, volume_, volume_);
    vekMP3Pause(&mp3_);
    vekMP3SetOptimalRange(&mp3_, kQueuedChunks);
    vekMP3SetLowRange(&mp3_, kLowRange);
    for (int i = 0; i < kQueuedChunks; ++i) vekMP3DecodeAsync(thread_, &mp3_);
    vekMP3Play(&mp3_);
    if (interactive_) vekMP3PeakInit(&mp3_, kPeakMessage, 100);
    After after = After::kNext;
    DWORD shown = 0;
    for (;;) {
        MsgWaitForMultipleObjects(0, NULL, FALSE, 50, QS_ALLINPUT);
        Pump();
        if (ended_ && mp3_.pChunks && mp3_.pChunks->count == 0) break; // the track has ended
        if (!interactive_) continue;
        After asked = ReadKeys();
        if (asked != After::kGoOn) {
            after = asked;
            break;
        }
        if (GetTickCount() - shown >= 250) {
            ShowProgress();
            shown = GetTickCount();
        }
    }
    Stop();
    return after;
}

} // namespace

int main(int argc, char** argv) {
    Options options;
    if (!ParseArguments(argc, argv, &options)) {
        Usage();
        return 1;
    }
    if (options.device) SetEnvironmentVariable("VEK2_AUDIO_OUT", options.device);
    // The engine's reports go to the terminal, not to message boxes.
    if (!GetEnvironmentVariable("VEK2_MSGBOX", NULL, 0)) SetEnvironmentVariable("VEK2_MSGBOX", "auto");
    VEK_PLAYLIST list = {};
    bool allPlayed = BuildList(options, &list);
    if (Count(list) == 0) {
        fprintf(stderr, "vekmp3play: nothing to play\n");
        return 2;
    }
    if (options.shuffle) ShuffleOnce(&list);
    if (options.random) vekPlayListShuffle(&list);
    else if (options.loop) vekPlayListLoop(&list);
    {
        Player player(options);
        LPCSTR path = vekPlayListCurrent(&list);
        int failedInARow = 0;
        while (path) {
            After after = player.Play(path, (int)list.lIndex + 1, Count(list));
            if (after == After::kQuit) break;
            failedInARow = after == After::kFailed ? failedInARow + 1 : 0;
            if (after == After::kFailed) allPlayed = false;
            if (failedInARow >= Count(list)) break; // a looping list of which nothing plays
            if (after == After::kPrevious) {
                path = vekPlayListPrev(&list);
                if (!path) path = vekPlayListCurrent(&list); // at the first entry: play it again
            } else {
                path = vekPlayListNext(&list);
            }
        }
    }
    vekPlayListClose(&list);
    return allPlayed ? 0 : 2;
}
