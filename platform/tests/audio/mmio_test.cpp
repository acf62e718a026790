// RIFF files through the multimedia file services: chunks written with their sizes and padding,
// found again by descending, and the errors of missing files and chunks.
#include <gtest/gtest.h>
#include <vektest_support.h>

#include <windows.h>
#include <mmsystem.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include "support/audio_device.h"

using namespace audiotest;

namespace {

// Each test works in a fresh temporary folder, either writing a file with the mmio calls and
// reading its raw bytes back, or writing raw bytes and reading them with the mmio calls. Path
// joins a name onto that folder, Read returns a file's bytes unchanged, and Open copies the path
// because mmioOpen takes a writable string. A chunk is entered with mmioCreateChunk or mmioDescend
// and left with mmioAscend, and the written sizes are checked only after each ascend.
class MmioTest : public ::testing::Test {
protected:
    // temp_ is declared before dir_, so it is already built when its path is read here.
    MmioTest() : dir_(temp_.path()) {}
    std::string Path(const char* name) { return (dir_ / name).string(); }
    Bytes Read(const char* name) {
        std::ifstream in(dir_ / name, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), {});
    }
    HMMIO Open(const std::string& path, DWORD flags) {
        std::string copy = path;
        return mmioOpen(copy.data(), NULL, flags);
    }

    vektest::TempFolder temp_{"vek-mmio"};
    std::filesystem::path dir_;
};

// The explicit length keeps embedded zero bytes, where building from a C string would stop at the
// first one.
Bytes Text(const char* s, size_t n) {
    return Bytes(s, s + n);
}

TEST_F(MmioTest, CreatedChunksGetTheirSizesAndAnEvenLength) {
    HMMIO file = Open(Path("out.wav"), MMIO_CREATE | MMIO_WRITE);
    ASSERT_NE(file, nullptr);
    MMCKINFO riff = {}, fmt = {}, data = {};
    riff.fccType = mmioFOURCC('W', 'A', 'V', 'E');
    // The form is created with its type, but its size is known only once mmioAscend closes it.
    ASSERT_EQ(mmioCreateChunk(file, &riff, MMIO_CREATERIFF), (MMRESULT)MMSYSERR_NOERROR);
    // The three-letter string is padded with a space, giving the "fmt " id seen in the expected
    // bytes.
    fmt.ckid = mmioStringToFOURCC("fmt", 0);
    ASSERT_EQ(mmioCreateChunk(file, &fmt, 0), (MMRESULT)MMSYSERR_NOERROR);
    EXPECT_EQ(mmioWrite(file, "0123456789abcdef", 16), 16);
    ASSERT_EQ(mmioAscend(file, &fmt, 0), (MMRESULT)MMSYSERR_NOERROR);
    data.ckid = mmioFOURCC('d', 'a', 't', 'a');
    ASSERT_EQ(mmioCreateChunk(file, &data, 0), (MMRESULT)MMSYSERR_NOERROR);
    EXPECT_EQ(mmioWrite(file, "xyz", 3), 3);
    // The 3-byte data chunk has an odd length, so ascending adds one pad byte to keep the next
    // chunk at an even offset.
    ASSERT_EQ(mmioAscend(file, &data, 0), (MMRESULT)MMSYSERR_NOERROR);
    ASSERT_EQ(mmioAscend(file, &riff, 0), (MMRESULT)MMSYSERR_NOERROR);
    ASSERT_EQ(mmioClose(file, 0), (MMRESULT)MMSYSERR_NOERROR);
    EXPECT_EQ(fmt.cksize, 16u);
    EXPECT_EQ(data.cksize, 3u);
    // 4 bytes for the form type, 8+16 for fmt, 8+3 for data and 1 pad byte make 40, which is 0x28
    // in the header.
    EXPECT_EQ(riff.cksize, 40u);
    const char expected[] = "RIFF\x28\0\0\0WAVEfmt \x10\0\0\0"
                            "0123456789abcdef"
                            "data\x03\0\0\0xyz";
    Bytes want = Text(expected, sizeof(expected)); // the terminator stands for the pad byte
    EXPECT_EQ(Read("out.wav"), want);
}

TEST_F(MmioTest, DescendingFindsChunksPastOthersAndStopsAtTheParentsEnd) {
    // A form with an odd-sized chunk (and its pad byte) and a list before the data, then a
    // chunk outside the form.
    const char bytes[] = "RIFF\x2a\0\0\0WAVE"
                         "junk\x03\0\0\0abc\0"
                         "LIST\x08\0\0\0INFOnote"
                         "data\x02\0\0\0hi"
                         "tail\x00\0\0\0";
    // Subtracting one drops the literal's terminator. The form's 0x2a = 42 bytes are 4 for its
    // type, 12 for junk with its pad, 16 for the list and 10 for data, so the form ends at byte
    // 50, where tail begins.
    ASSERT_TRUE(SaveFile(Path("in.wav"), Text(bytes, sizeof(bytes) - 1)));
    HMMIO file = Open(Path("in.wav"), MMIO_READ);
    ASSERT_NE(file, nullptr);
    MMCKINFO riff = {}, chunk = {};
    riff.fccType = mmioFOURCC('W', 'A', 'V', 'E');
    ASSERT_EQ(mmioDescend(file, &riff, NULL, MMIO_FINDRIFF), (MMRESULT)MMSYSERR_NOERROR);
    // The offset counts from the start of the file: the form's data, beginning with its type,
    // follows the 8-byte RIFF header.
    EXPECT_EQ(riff.dwDataOffset, 8u);
    chunk.ckid = mmioFOURCC('d', 'a', 't', 'a');
    // The search skips junk with its pad byte, then the list, stepping over each chunk by its
    // size.
    ASSERT_EQ(mmioDescend(file, &chunk, &riff, MMIO_FINDCHUNK), (MMRESULT)MMSYSERR_NOERROR);
    EXPECT_EQ(chunk.cksize, 2u);
    char read[2];
    EXPECT_EQ(mmioRead(file, read, 2), 2);
    EXPECT_EQ(memcmp(read, "hi", 2), 0);
    // Ascending leaves the file at the end of data, which is also the end of the form.
    ASSERT_EQ(mmioAscend(file, &chunk, 0), (MMRESULT)MMSYSERR_NOERROR);
    // "tail" lies behind the form's end: not found inside it.
    chunk.ckid = mmioFOURCC('t', 'a', 'i', 'l');
    EXPECT_EQ(mmioDescend(file, &chunk, &riff, MMIO_FINDCHUNK), (MMRESULT)MMIOERR_CHUNKNOTFOUND);
    // A list is found by its type.
    ASSERT_EQ(mmioSeek(file, 12, SEEK_SET), 12);
    chunk.fccType = mmioFOURCC('I', 'N', 'F', 'O');
    ASSERT_EQ(mmioDescend(file, &chunk, &riff, MMIO_FINDLIST), (MMRESULT)MMSYSERR_NOERROR);
    EXPECT_EQ(chunk.ckid, (FOURCC)FOURCC_LIST);
    // junk fills bytes 12 to 23 and the list header bytes 24 to 31, so the list's data, starting
    // with its type, begins at 32.
    EXPECT_EQ(chunk.dwDataOffset, 32u);
    mmioClose(file, 0);
}

TEST_F(MmioTest, DamagedAndMissingFilesAreReported) {
    MMIOINFO info = {};
    std::string missing = Path("missing.wav");
    EXPECT_EQ(mmioOpen(missing.data(), &info, MMIO_READ), nullptr);
    // The reason for the failure comes back through the MMIOINFO passed to mmioOpen.
    EXPECT_EQ(info.wErrorRet, (UINT)MMIOERR_FILENOTFOUND);
    // A form that claims more than the file holds, and a chunk header cut short.
    const char bytes[] = "RIFF\xff\0\0\0WAVE"
                         "dat";
    // The form claims 0xff bytes though the file holds only 15, and "dat" is a chunk header cut
    // off after three bytes.
    ASSERT_TRUE(SaveFile(Path("cut.wav"), Text(bytes, sizeof(bytes) - 1)));
    HMMIO file = Open(Path("cut.wav"), MMIO_READ);
    ASSERT_NE(file, nullptr);
    MMCKINFO riff = {}, chunk = {};
    riff.fccType = mmioFOURCC('W', 'A', 'V', 'E');
    // Descending into the form still succeeds despite its oversized claim.
    ASSERT_EQ(mmioDescend(file, &riff, NULL, MMIO_FINDRIFF), (MMRESULT)MMSYSERR_NOERROR);
    chunk.ckid = mmioFOURCC('d', 'a', 't', 'a');
    // The cut-off header is not read as a chunk, so the search reports that the chunk was not
    // found.
    EXPECT_EQ(mmioDescend(file, &chunk, &riff, MMIO_FINDCHUNK), (MMRESULT)MMIOERR_CHUNKNOTFOUND);
    mmioClose(file, 0);
    // After the first close the handle is dead, so a second close fails and so does a read.
    EXPECT_EQ(mmioClose(file, 0), (MMRESULT)MMSYSERR_INVALHANDLE);
    EXPECT_EQ(mmioRead(file, NULL, 1), -1);
}

} // namespace
