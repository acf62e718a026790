// vekmp3dec: decodes an MPEG audio stream with the MP3 library and writes signed 16-bit
// little-endian PCM, channels interleaved, to standard output or to a file.
//
//   vekmp3dec [-o output.pcm] input.mp3
//
// The stream's layer, sampling rate, channel mode, bit rate and frame count go to standard error.
// The exit code is 0 when at least one frame was decoded, 1 for a bad command line, 2 when the
// stream cannot be decoded and 3 when the output cannot be written.
#include <cstdio>
#include <cstring>

#include "vekmp3.h"

namespace {

const char* const kLayerNames[] = {"?", "III", "II", "I"};
const char* const kModeNames[] = {"stereo", "joint stereo", "dual channel", "mono"};

struct Options {
    const char* input = nullptr;
    const char* output = nullptr; // standard output when none
};

bool ParseArguments(int argc, char** argv, Options* options) {
    for (int i = 1; i < argc; ++i) {
        if (strcmp(argv[i], "-o") == 0 && i + 1 < argc) {
            options->output = argv[++i];
        } else if (argv[i][0] == '-' && argv[i][1] != '\0') {
            return false;
        } else if (!options->input) {
            options->input = argv[i];
        } else {
            return false;
        }
    }
    return options->input != nullptr;
}

void Describe(const VEK_MP3& mp3) {
    fprintf(stderr, "Layer %s, %lu Hz, %s, %lu kbit/s%s, %lu frames\n",
            kLayerNames[mp3.dwLayer & 3], (unsigned long)mp3.dwRate, kModeNames[mp3.dwMode & 3],
            (unsigned long)(mp3.dwBitrate / 1000),
            mp3.header.dwBitrateIndex ? "" : " (free format)", (unsigned long)mp3.dwFrames);
}

// Decodes chunk after chunk into `out`. Returns the exit code.
int Decode(VEK_MP3* mp3, FILE* out) {
    unsigned long long bytes = 0;
    while (vekMP3DecodeChunk(mp3) == VEK_MP3_OK) {
        if (fwrite(mp3->pPCM, 1, mp3->dwPCMBytes, out) != mp3->dwPCMBytes) {
            fprintf(stderr, "vekmp3dec: cannot write the output\n");
            return 3;
        }
        bytes += mp3->dwPCMBytes;
    }
    fprintf(stderr, "%lu frames decoded, %llu bytes of PCM\n", (unsigned long)mp3->dwFrame, bytes);
    return mp3->dwFrame ? 0 : 2;
}

} // namespace

int main(int argc, char** argv) {
    Options options;
    if (!ParseArguments(argc, argv, &options)) {
        fprintf(stderr, "usage: vekmp3dec [-o output.pcm] input.mp3\n");
        return 1;
    }
    VEK_MP3 mp3 = {};
    int code = vekMP3Load(options.input, &mp3);
    if (code != VEK_MP3_OK) {
        fprintf(stderr, "vekmp3dec: %s: cannot decode (code %d)\n", options.input, code);
        vekMP3Close(&mp3);
        return 2;
    }
    // Streams that switch between mono and stereo come out as coded, frame by frame.
    constexpr int kChannelsPerFrame = 4;
    vekMP3DecoderOptions(&mp3, 0, kChannelsPerFrame, 0);
    Describe(mp3);
    FILE* out = options.output ? fopen(options.output, "wb") : stdout;
    if (!out) {
        fprintf(stderr, "vekmp3dec: cannot create %s\n", options.output);
        vekMP3Close(&mp3);
        return 3;
    }
    static char buffer[1 << 16];
    setvbuf(out, buffer, _IOFBF, sizeof(buffer));
    int result = Decode(&mp3, out);
    if (fclose(out) != 0 && result == 0) result = 3;
    vekMP3Close(&mp3);
    return result;
}
