// Play-lists: adding and removing entries, the three playing modes, and .m3u files.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "support/mp3_test_files.h"
#include "vekmp3.h"
#include "vektest.h"

using namespace mp3test;

namespace {

// Fixture holding one play-list. Its zero-initialised pList stands for an empty list, and its mode
// starts as whatever zero means, the straight mode the cases below rely on.
class PlayList : public ::testing::Test {
protected:
    ~PlayList() override { vekPlayListClose(&pl_); }

    // Appends each path at position Count(), the end of the list. An ASSERT failure here returns
    // only from Fill, but it still marks the test as failed.
    void Fill(std::initializer_list<const char*> paths) {
        for (const char* path : paths)
            ASSERT_TRUE(vekPlayListAdd(&pl_, path, Count()));
    }
    // A list that was never filled has a null pList and counts as empty.
    int Count() const { return pl_.pList ? (int)pl_.pList->count : 0; }
    std::vector<std::string> Entries() const {
        std::vector<std::string> out;
        for (int i = 0; i < Count(); ++i)
            out.push_back(static_cast<const char*>(pl_.pList->items[i]));
        return out;
    }
    // Maps a null entry to "(none)", so results compare as strings and a step can expect "no
    // entry".
    static std::string Text(LPCSTR entry) { return entry ? entry : "(none)"; }

    VEK_PLAYLIST pl_ = {};
    TempDir dir_;
};

// Valid positions are 0 to the count. Trace: b at 0 gives [b]; a at 0 gives [a,b]; d at 2 gives
// [a,b,d]; c at 2 gives [a,b,c,d]; 5 is past the count of 4 and -1 is negative, so both fail.
TEST_F(PlayList, AddInsertsAtAnyPositionUpToTheCount) {
    EXPECT_FALSE(vekPlayListAdd(&pl_, "a.mp3", 1));
    EXPECT_TRUE(vekPlayListAdd(&pl_, "b.mp3", 0));
    EXPECT_TRUE(vekPlayListAdd(&pl_, "a.mp3", 0));
    EXPECT_TRUE(vekPlayListAdd(&pl_, "d.mp3", 2));
    EXPECT_TRUE(vekPlayListAdd(&pl_, "c.mp3", 2));
    EXPECT_FALSE(vekPlayListAdd(&pl_, "e.mp3", 5));
    EXPECT_FALSE(vekPlayListAdd(&pl_, "e.mp3", -1));
    EXPECT_EQ(Entries(), (std::vector<std::string>{"a.mp3", "b.mp3", "c.mp3", "d.mp3"}));
}

TEST_F(PlayList, EntriesAreCopies) {
    char path[] = "song.mp3";
    ASSERT_TRUE(vekPlayListAdd(&pl_, path, 0));
    // Changing the caller's buffer after the add must not change the stored entry.
    path[0] = 'X';
    EXPECT_EQ(Text(vekPlayListCurrent(&pl_)), "song.mp3");
}

TEST_F(PlayList, DelRemovesOneEntry) {
    Fill({"a.mp3", "b.mp3", "c.mp3"});
    EXPECT_FALSE(vekPlayListDel(&pl_, 3));
    EXPECT_FALSE(vekPlayListDel(&pl_, -1));
    EXPECT_TRUE(vekPlayListDel(&pl_, 1));
    EXPECT_EQ(Entries(), (std::vector<std::string>{"a.mp3", "c.mp3"}));
    EXPECT_TRUE(vekPlayListDel(&pl_, 0));
    EXPECT_TRUE(vekPlayListDel(&pl_, 0));
    // The list is already empty, so even index 0 is out of range.
    EXPECT_FALSE(vekPlayListDel(&pl_, 0));
    EXPECT_EQ(vekPlayListCurrent(&pl_), nullptr);
}

TEST_F(PlayList, AnEmptyOrMissingListHasNoEntries) {
    EXPECT_EQ(vekPlayListCurrent(&pl_), nullptr);
    EXPECT_EQ(vekPlayListNext(&pl_), nullptr);
    EXPECT_EQ(vekPlayListPrev(&pl_), nullptr);
    EXPECT_FALSE(vekPlayListDel(&pl_, 0));
    // Shuffling an empty list must still give no entry on the next step.
    vekPlayListShuffle(&pl_);
    EXPECT_EQ(vekPlayListNext(&pl_), nullptr);
    EXPECT_EQ(vekPlayListCurrent(nullptr), nullptr);
}

// Steps through a list of three from a starting index: what each call returns and where the
// index is left.
struct Step {
    const char* call; // "next" or "prev"
    const char* returned;
    LONG index;
};

struct ModeCase {
    const char* name;
    DWORD mode;
    LONG start;
    std::vector<Step> steps;
};

class PlayListMode : public PlayList, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(PlayListMode, StepsAsTheModeSays) {
    Fill({"a.mp3", "b.mp3", "c.mp3"});
    // Only the loop mode needs a call; the other cases keep the zeroed default mode.
    if (GetParam().mode == VEK_PLAYLIST_LOOP) vekPlayListLoop(&pl_);
    // The index is set directly, so a case can start anywhere, including past the end.
    pl_.lIndex = GetParam().start;
    for (const Step& step : GetParam().steps) {
        LPCSTR got =
            std::string(step.call) == "next" ? vekPlayListNext(&pl_) : vekPlayListPrev(&pl_);
        EXPECT_EQ(Text(got), step.returned) << step.call;
        EXPECT_EQ(pl_.lIndex, step.index) << step.call;
    }
}

// In the straight mode, stepping past either end returns nothing and leaves the index where it
// was. In the loop mode it wraps, from index 2 to 0 and from 0 to 2.
INSTANTIATE_TEST_SUITE_P(
    Modes, PlayListMode,
    ::testing::Values(
        ModeCase{"straight_forward",
                 VEK_PLAYLIST_STRAIGHT,
                 0,
                 {{"next", "b.mp3", 1}, {"next", "c.mp3", 2}, {"next", "(none)", 2}}},
        ModeCase{"straight_back",
                 VEK_PLAYLIST_STRAIGHT,
                 2,
                 {{"prev", "b.mp3", 1}, {"prev", "a.mp3", 0}, {"prev", "(none)", 0}}},
        ModeCase{"loop_wraps_forward",
                 VEK_PLAYLIST_LOOP,
                 1,
                 {{"next", "c.mp3", 2}, {"next", "a.mp3", 0}, {"next", "b.mp3", 1}}},
        ModeCase{"loop_wraps_back",
                 VEK_PLAYLIST_LOOP,
                 1,
                 {{"prev", "a.mp3", 0}, {"prev", "c.mp3", 2}, {"prev", "b.mp3", 1}}},
        // An index left beyond the end by removed entries.
        ModeCase{"straight_from_beyond_the_end",
                 VEK_PLAYLIST_STRAIGHT,
                 7,
                 {{"next", "(none)", 7}, {"prev", "c.mp3", 2}}},
        ModeCase{"loop_from_beyond_the_end", VEK_PLAYLIST_LOOP, 7, {{"next", "a.mp3", 0}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PlayList, CurrentFollowsTheIndex) {
    Fill({"a.mp3", "b.mp3"});
    EXPECT_EQ(Text(vekPlayListCurrent(&pl_)), "a.mp3");
    vekPlayListNext(&pl_);
    EXPECT_EQ(Text(vekPlayListCurrent(&pl_)), "b.mp3");
    // Removing the entry at the current index 1 leaves the index past the end, so there is no
    // current entry.
    vekPlayListDel(&pl_, 1);
    EXPECT_EQ(vekPlayListCurrent(&pl_), nullptr);
}

TEST_F(PlayList, ShuffleReachesEveryEntryAndStaysInside) {
    Fill({"a.mp3", "b.mp3", "c.mp3"});
    vekPlayListShuffle(&pl_);
    EXPECT_EQ(pl_.dwMode, (DWORD)VEK_PLAYLIST_SHUFFLE);
    // The generator is seeded from the clock: step it so that each call draws a new number.
    VekTestClockManual(TRUE);
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i) {
        // Each step moves the manual clock 7 ms, so the clock-seeded draw differs from one call to
        // the next.
        VekTestClockAdvance(7);
        // Odd rounds call next and even rounds call prev, so both directions must stay inside 0 to
        // 2.
        LPCSTR entry = i % 2 ? vekPlayListNext(&pl_) : vekPlayListPrev(&pl_);
        ASSERT_NE(entry, nullptr);
        ASSERT_GE(pl_.lIndex, 0);
        ASSERT_LT(pl_.lIndex, 3);
        EXPECT_EQ(Text(vekPlayListCurrent(&pl_)), entry);
        seen.insert(entry);
    }
    VekTestClockManual(FALSE);
    EXPECT_EQ(seen.size(), 3u);
}

TEST_F(PlayList, ShuffleOfOneEntryReturnsThatEntry) {
    Fill({"only.mp3"});
    vekPlayListShuffle(&pl_);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Text(vekPlayListNext(&pl_)), "only.mp3");
        EXPECT_EQ(Text(vekPlayListPrev(&pl_)), "only.mp3");
        EXPECT_EQ(pl_.lIndex, 0);
    }
}

TEST_F(PlayList, CloseFreesTheListAndRewinds) {
    Fill({"a.mp3", "b.mp3"});
    vekPlayListLoop(&pl_);
    vekPlayListNext(&pl_);
    vekPlayListClose(&pl_);
    EXPECT_EQ(pl_.pList, nullptr);
    EXPECT_EQ(pl_.lIndex, 0);
    // Close keeps the mode, and the list can be filled again afterwards.
    EXPECT_EQ(pl_.dwMode, (DWORD)VEK_PLAYLIST_LOOP);
    Fill({"c.mp3"});
    EXPECT_EQ(Text(vekPlayListCurrent(&pl_)), "c.mp3");
}

// Loading keeps lines that name .mp3 files, in file order, as they are written.
struct LoadCase {
    const char* name;
    std::string text;
    std::vector<std::string> entries;
};

class PlayListLoad : public PlayList, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(PlayListLoad, TakesTheMp3Lines) {
    std::string path = dir_.WriteText("list.m3u", GetParam().text);
    // The list is filled before loading, yet no case expects old.mp3, so a load replaces the list
    // rather than adding to it.
    Fill({"old.mp3"});
    ASSERT_TRUE(vekPlayListLoad(&pl_, path.c_str()));
    EXPECT_EQ(Entries(), GetParam().entries);
}

// Lines are kept by their ".mp3" ending in any case. So "a.mp3.txt" and "mp3" are dropped while
// ".mp3" is kept, and # lines and a last line without an end are dropped. 1018 x's plus ".mp3"
// (1022 characters) is kept; one more x (1023) is dropped, as is the 1106-character line.
INSTANTIATE_TEST_SUITE_P(
    Files, PlayListLoad,
    ::testing::Values(
        LoadCase{"comments_and_other_files", "a.mp3\n#comment\nb.MP3\nc.wav\n", {"a.mp3", "b.MP3"}},
        LoadCase{"extended_entries",
                 "#EXTM3U\r\n#EXTINF:123,Artist - Title\r\nmusic\\Song One.mp3\r\n",
                 {"music\\Song One.mp3"}},
        LoadCase{"crlf", "a.mp3\r\nb.mp3\r\n", {"a.mp3", "b.mp3"}},
        LoadCase{"last_line_without_end", "a.mp3\nb.mp3", {"a.mp3"}},
        LoadCase{"relative_and_absolute",
                 "../up.mp3\nsub/x.mp3\n/abs/y.mp3\nC:\\z.mp3\n",
                 {"../up.mp3", "sub/x.mp3", "/abs/y.mp3", "C:\\z.mp3"}},
        LoadCase{"mp3_only_in_the_middle", "a.mp3.txt\n.mp3\nmp3\n", {".mp3"}},
        LoadCase{"empty_lines", "\n\n\r\n", {}}, LoadCase{"empty_file", "", {}},
        LoadCase{
            "longest_line", std::string(1018, 'x') + ".mp3\n", {std::string(1018, 'x') + ".mp3"}},
        // A line too long is dropped whole, not cut into pieces.
        LoadCase{"line_too_long",
                 std::string(1019, 'x') + ".mp3\n" + std::string(1100, 'y') + "/b.mp3\nc.mp3\n",
                 {"c.mp3"}},
        LoadCase{"zero_byte_in_a_line", std::string("a\0b.mp3\nc.mp3\n", 14), {"c.mp3"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PlayList, LoadingAMissingFileKeepsTheList) {
    Fill({"a.mp3"});
    EXPECT_FALSE(vekPlayListLoad(&pl_, dir_.Path("absent.m3u").c_str()));
    EXPECT_EQ(Entries(), std::vector<std::string>{"a.mp3"});
}

TEST_F(PlayList, AddingAPlayListLoadsItInsteadOfTheList) {
    std::string path = dir_.WriteText("List.M3U", "x.mp3\ny.mp3\n");
    Fill({"a.mp3"});
    // A path ending in .M3U in any case is loaded, so the position 99, out of range for an
    // ordinary add, is never checked.
    EXPECT_TRUE(vekPlayListAdd(&pl_, path.c_str(), 99));
    EXPECT_EQ(Entries(), (std::vector<std::string>{"x.mp3", "y.mp3"}));
    // The missing list fails the add.
    EXPECT_FALSE(vekPlayListAdd(&pl_, dir_.Path("absent.m3u").c_str(), 0));
}

TEST_F(PlayList, SaveWritesEachEntryOnALineAndLoadsBack) {
    // Entries need not exist: a list names files, it does not check them.
    Fill({"a.mp3", "../rel/b.MP3", "C:\\music\\missing.mp3"});
    std::string path = dir_.Path("out.m3u");
    ASSERT_TRUE(vekPlayListSave(&pl_, path.c_str()));
    // Each entry is written as it is stored, followed by CRLF.
    EXPECT_EQ(ReadText(path), "a.mp3\r\n../rel/b.MP3\r\nC:\\music\\missing.mp3\r\n");
    VEK_PLAYLIST copy = {};
    ASSERT_TRUE(vekPlayListLoad(&copy, path.c_str()));
    ASSERT_EQ((int)copy.pList->count, 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_STREQ(static_cast<const char*>(copy.pList->items[i]), Entries()[i].c_str());
    vekPlayListClose(&copy);
}

TEST_F(PlayList, SaveReplacesAnOldFileAndFailsCleanly) {
    std::string path = dir_.WriteText("out.m3u", "old.mp3\r\nolder.mp3\r\n");
    Fill({"new.mp3"});
    ASSERT_TRUE(vekPlayListSave(&pl_, path.c_str()));
    EXPECT_EQ(ReadText(path), "new.mp3\r\n");
    EXPECT_FALSE(vekPlayListSave(&pl_, dir_.Path("no/such/folder/out.m3u").c_str()));
    VEK_PLAYLIST empty = {};
    // A list that was never filled saves as an empty file, replacing the one written just before.
    ASSERT_TRUE(vekPlayListSave(&empty, path.c_str()));
    EXPECT_EQ(ReadText(path), "");
}

} // namespace
