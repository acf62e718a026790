// The ID3v1 tag at the end of a file, and files that have none.
#include <gtest/gtest.h>

#include "support/mp3_test_files.h"
#include "vekmp3.h"

using namespace mp3test;

namespace {

constexpr uint32_t kL3_128 = 0xFFFB9064; // MPEG-1 Layer III, 128 kbit/s, 44100 Hz, joint stereo

TEST(Mp3Tag, FieldsLoseTheirBlanksAndKeepTheirOwnWidths) {
    TempDir dir;
    std::string path = dir.Write(
        "song.mp3",
        Concat({SilentFrames(kL3_128, 3), Id3v1("Title", "Artist Name", "An Album", "1999",
                                                "A comment that fills thirty c", 17)}));
    VEK_MP3_TAG tag;
    ASSERT_TRUE(vekMP3TagGet(path.c_str(), &tag));
    EXPECT_STREQ(tag.szTitle, "Title");
    EXPECT_STREQ(tag.szArtist, "Artist Name");
    EXPECT_STREQ(tag.szAlbum, "An Album");
    // The year is four characters; the comment right behind it stays separate.
    EXPECT_STREQ(tag.szYear, "1999");
    EXPECT_STREQ(tag.szComment, "A comment that fills thirty c");
    EXPECT_EQ(tag.bGenre, 17);
}

TEST(Mp3Tag, FullWidthFieldsAndZeroPaddingAndTrackNumber) {
    TempDir dir;
    Bytes block = Id3v1(std::string(30, 'T'), "", "x", "", "", 255);
    // Zero padding as many taggers write it, and an ID3v1.1 track number behind the comment.
    std::fill(block.begin() + 33, block.begin() + 63, 0);
    block[97] = 'c';
    std::fill(block.begin() + 98, block.begin() + 127, 0);
    block[126] = 7;
    std::string path = dir.Write("full.mp3", block);
    VEK_MP3_TAG tag;
    ASSERT_TRUE(vekMP3TagGet(path.c_str(), &tag));
    EXPECT_EQ(std::string(tag.szTitle), std::string(30, 'T'));
    EXPECT_STREQ(tag.szArtist, "");
    EXPECT_STREQ(tag.szAlbum, "x");
    EXPECT_STREQ(tag.szYear, "");
    EXPECT_STREQ(tag.szComment, "c");
    EXPECT_EQ(tag.bGenre, 255);
}

struct NoTagCase {
    const char* name;
    Bytes bytes;
};

class Mp3NoTag : public ::testing::TestWithParam<NoTagCase> {};

TEST_P(Mp3NoTag, GivesFalseAndAZeroedBlock) {
    TempDir dir;
    std::string path = dir.Write("file.mp3", GetParam().bytes);
    VEK_MP3_TAG tag;
    memset(&tag, 0x5A, sizeof(tag));
    EXPECT_FALSE(vekMP3TagGet(path.c_str(), &tag));
    VEK_MP3_TAG zero = {};
    EXPECT_EQ(memcmp(&tag, &zero, sizeof(tag)), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Files, Mp3NoTag,
    ::testing::Values(NoTagCase{"frames_only", SilentFrames(kL3_128, 4)},
                      // An ID3v2 tag at the front is not the ID3v1 block.
                      NoTagCase{"id3v2_only", Concat({Id3v2(300, 'a'), SilentFrames(kL3_128, 2)})},
                      NoTagCase{"tag_not_at_the_end",
                                Concat({Id3v1("t", "a", "b", "2000", "c", 1), Bytes(1, 0)})},
                      NoTagCase{"shorter_than_a_tag", Bytes{'T', 'A', 'G'}},
                      NoTagCase{"empty", Bytes{}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Mp3Tag, MissingFileHasNone) {
    TempDir dir;
    VEK_MP3_TAG tag;
    EXPECT_FALSE(vekMP3TagGet(dir.Path("absent.mp3").c_str(), &tag));
    EXPECT_FALSE(vekMP3TagGet(nullptr, &tag));
}

TEST(Mp3Tag, TestStreamsWithTags) {
    VEK_MP3_TAG tag;
    EXPECT_TRUE(vekMP3TagGet(TestStream("l3-nonstandard-id3v1.bit").c_str(), &tag));
    EXPECT_FALSE(vekMP3TagGet(TestStream("l3-nonstandard-id3v2.bit").c_str(), &tag));
}

} // namespace
