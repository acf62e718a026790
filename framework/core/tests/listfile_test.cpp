// List files: the byte format, defects in files being read, and saves that must not lose data.
#include <gtest/gtest.h>

#include "support/msgbox_capture.h"
#include "support/temp_folder.h"
#include "vekapi.h"

#include <filesystem>
#include <random>
#include <string.h>

namespace {

using Bytes = std::vector<unsigned char>;

// One list-file entry: the size as 4 little-endian bytes, then the record.
Bytes entry(DWORD size, const Bytes& record) {
    // Little-endian: a size of 0x0102 is written as 02 01 00 00.
    Bytes out = {(unsigned char)size, (unsigned char)(size >> 8), (unsigned char)(size >> 16),
                 (unsigned char)(size >> 24)};
    out.insert(out.end(), record.begin(), record.end());
    return out;
}
// The usual entry, whose size matches its record; the two-argument form lets a test write a size
// that disagrees with the bytes after it.
Bytes entry(const Bytes& record) { return entry((DWORD)record.size(), record); }

Bytes join(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

std::vector<Bytes> records(PVEK_LIST list) {
    std::vector<Bytes> out;
    for (DWORD i = 0; i < list->count; i++) {
        const unsigned char* record = (const unsigned char*)list->items[i];
        // vekSize gives each record's byte length, which for a loaded record is the size read from
        // its entry.
        out.emplace_back(record, record + vekSize(record));
    }
    return out;
}

class ListFileTest : public ::testing::Test {
protected:
    PVEK_LIST load() { return vekListLoad(file_.c_str()); }
    std::vector<Bytes> loadRecords() {
        PVEK_LIST list = load();
        // A load must return a list even for a missing or damaged file.
        EXPECT_NE(list, nullptr);
        std::vector<Bytes> out = records(list);
        vekListClose(list);
        return out;
    }
    PVEK_LIST listOf(std::initializer_list<Bytes> contents) {
        PVEK_LIST list = vekListCreate();
        for (const Bytes& record : contents)
            EXPECT_NE(vekListAdd(list, record.data(), (DWORD)record.size()), nullptr);
        return list;
    }

    TempFolder folder_;
    std::string file_ = folder_.path("contacts.dat");
};

const Bytes kA = {'a', 'b', 'c'};
const Bytes kB = {1, 0, 0, 0, 0xFF, 0x7F};
const Bytes kC = {0x42};

TEST_F(ListFileTest, SaveWritesSizeThenRecordForEveryRecordInOrder) {
    PVEK_LIST list = listOf({kA, kB, kC});
    // The file is the entries back to back, with no header or count.
    EXPECT_TRUE(vekListSave(list, file_.c_str()));
    EXPECT_EQ(readFileBytes(file_), join({entry(kA), entry(kB), entry(kC)}));
    vekListClose(list);
}

TEST_F(ListFileTest, RecordsComeBackWithTheSameBytesAndSizes) {
    // A 604-byte record and one of 300000 bytes check that multi-byte sizes and a record much
    // larger than the rest come back whole.
    Bytes big(604);
    for (size_t i = 0; i < big.size(); i++)
        big[i] = (unsigned char)(i * 7);
    Bytes large(300000, 0xA5);
    PVEK_LIST list = listOf({big, kC, large});
    ASSERT_TRUE(vekListSave(list, file_.c_str()));
    vekListClose(list);
    EXPECT_EQ(loadRecords(), (std::vector<Bytes>{big, kC, large}));
}

TEST_F(ListFileTest, SaveReplacesALongerOldFileWhole) {
    writeFileBytes(file_, join({entry(kB), entry(kB), entry(kB), entry(kB)}));
    PVEK_LIST list = listOf({kC});
    EXPECT_TRUE(vekListSave(list, file_.c_str()));
    EXPECT_EQ(readFileBytes(file_), entry(kC));
    // The save writes a file beside the target, named with ".tmp" added, which must be gone
    // afterwards; none of the four old entries remain.
    EXPECT_FALSE(fileExists(file_ + ".tmp"));
    vekListClose(list);
}

struct LoadCase {
    const char* name;
    Bytes file;
    std::vector<Bytes> records;
};

class ListFileLoad : public ListFileTest, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(ListFileLoad, KeepsEveryWholeEntryBeforeADefect) {
    writeFileBytes(file_, GetParam().file);
    EXPECT_EQ(loadRecords(), GetParam().records);
}

// LastRecordCut declares 10 bytes but only 6 follow; LastSizeCut leaves 2 of the 4 size bytes;
// OnlyACutSize is a single byte. Zero-length entries are skipped and loading goes on past them.
// Any size larger than the bytes left ends the load, even with entries after it, as
// HugeSizeStopsTheLoad never reaches kC; SizeOneTooLarge declares 4 where 3 follow.
INSTANTIATE_TEST_SUITE_P(Core, ListFileLoad, ::testing::Values(
    LoadCase{"Empty", {}, {}},
    LoadCase{"Whole", join({entry(kA), entry(kB)}), {kA, kB}},
    LoadCase{"LastRecordCut", join({entry(kA), entry(10, kB)}), {kA}},
    LoadCase{"LastSizeCut", join({entry(kA), Bytes{3, 0}}), {kA}},
    LoadCase{"OnlyACutSize", Bytes{7}, {}},
    LoadCase{"ZeroLengthBetween", join({entry(kA), entry({}), entry({}), entry(kC)}), {kA, kC}},
    LoadCase{"ZeroLengthFirstAndLast", join({entry({}), entry(kB), entry({})}), {kB}},
    LoadCase{"OnlyZeroLength", join({entry({}), entry({})}), {}},
    LoadCase{"HugeSizeAtTheEnd", join({entry(kA), entry(0xFFFFFFF0u, kB)}), {kA}},
    LoadCase{"HugeSizeStopsTheLoad", join({entry(kA), entry(0x7FFFFFFFu, {}), entry(kC)}), {kA}},
    LoadCase{"SizeOneTooLarge", join({entry(kA), entry(4, kA)}), {kA}}),
    [](const ::testing::TestParamInfo<LoadCase>& info) { return info.param.name; });

TEST_F(ListFileTest, AMissingFileLoadsAsAnEmptyList) {
    MessageBoxCapture capture;
    // A missing file is not an error: an empty, usable list comes back and no box is shown.
    PVEK_LIST list = vekListLoad(folder_.path("missing.dat").c_str());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->count, 0u);
    EXPECT_NE(list->mutex, nullptr);
    EXPECT_TRUE(capture.boxes().empty());
    // A loaded list is an ordinary list.
    EXPECT_NE(vekListAdd(list, kA.data(), 3), nullptr);
    vekListClose(list);
}

TEST_F(ListFileTest, SavingAnEmptiedListDeletesTheFile) {
    PVEK_LIST list = listOf({kA});
    ASSERT_TRUE(vekListSave(list, file_.c_str()));
    vekListFreeAll(list);
    // Saving after FreeAll deletes the file and answers FALSE.
    EXPECT_FALSE(vekListSave(list, file_.c_str()));
    EXPECT_FALSE(fileExists(file_));
    vekListClose(list);
}

TEST_F(ListFileTest, NullListsAndPathsAreRefused) {
    writeFileBytes(file_, entry(kA));
    PVEK_LIST list = listOf({kB});
    // Null lists, paths and records are refused before the file is touched, so it keeps its bytes.
    EXPECT_FALSE(vekListSave(NULL, file_.c_str()));
    EXPECT_FALSE(vekListSave(list, NULL));
    EXPECT_FALSE(vekListAddToFile(NULL, list->items[0]));
    EXPECT_FALSE(vekListAddToFile(file_.c_str(), NULL));
    EXPECT_EQ(readFileBytes(file_), entry(kA));
    vekListClose(list);
    // Loading NULL still gives an empty list.
    list = vekListLoad(NULL);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->count, 0u);
    vekListClose(list);
}

TEST_F(ListFileTest, SavingANeverUsedListLeavesTheFileAlone) {
    writeFileBytes(file_, entry(kA));
    PVEK_LIST list = vekListCreate();
    // A list that never held a record has no slot array; saving it answers FALSE and leaves the
    // file alone, unlike an emptied list.
    EXPECT_FALSE(vekListSave(list, file_.c_str()));
    EXPECT_EQ(readFileBytes(file_), entry(kA));
    vekListClose(list);
}

TEST_F(ListFileTest, AddToFileAppendsOneEntryWithoutAList) {
    LPVOID record = vekAlloc(3);
    memcpy(record, kA.data(), 3);
    // The record's length comes from vekSize, so it is allocated with vekAlloc; the first call
    // creates the file.
    EXPECT_TRUE(vekListAddToFile(file_.c_str(), record)); // creates the file
    EXPECT_TRUE(vekListAddToFile(file_.c_str(), record));
    vekFree(record);
    EXPECT_EQ(readFileBytes(file_), join({entry(kA), entry(kA)}));
    EXPECT_EQ(loadRecords(), (std::vector<Bytes>{kA, kA}));
}

TEST_F(ListFileTest, PathsResolveWithoutRegardToCase) {
    PVEK_LIST list = listOf({kB});
    ASSERT_TRUE(vekListSave(list, file_.c_str()));
    vekListClose(list);
    // The same path in capitals: the load finds the lower-case file, and the save writes to that
    // file.
    std::string shouted = folder_.path("CONTACTS.DAT");
    list = vekListLoad(shouted.c_str());
    EXPECT_EQ(records(list), std::vector<Bytes>{kB});
    vekListAdd(list, kC.data(), 1);
    ASSERT_TRUE(vekListSave(list, shouted.c_str()));
    vekListClose(list);
    EXPECT_EQ(readFileBytes(file_), join({entry(kB), entry(kC)}));
    // No file under the capitalised name was created; the new data went into the existing
    // lower-case file.
    EXPECT_FALSE(fileExists(shouted));
}

struct FailedWrite {
    const char* name;
    // Prepares the folder so that writing `file` fails.
    void (*spoil)(const std::string& file);
    const char* text; // the box's first line, %s standing for the path
};

class ListFileSaveFails : public ListFileTest, public ::testing::WithParamInterface<FailedWrite> {};

TEST_P(ListFileSaveFails, KeepsTheOldFileAndSaysSo) {
    const Bytes old = join({entry(kA), entry(kB)});
    writeFileBytes(file_, old);
    // The folder is spoiled after the old file is written, so only writing the new file is
    // disturbed.
    GetParam().spoil(file_);
    PVEK_LIST list = listOf({kC, kC, kC});
    MessageBoxCapture capture;
    EXPECT_FALSE(vekListSave(list, file_.c_str()));
    vekListClose(list);

    // The old file keeps every byte, and a single box is shown.
    EXPECT_EQ(readFileBytes(file_), old);
    ASSERT_EQ(capture.boxes().size(), 1u);
    EXPECT_EQ(capture.boxes()[0].title, "VEK2 Error");
    // The expected first line is the text with the path in place of %s; the box must start with it
    // and a blank line. rfind at position 0 answers 0 only when the text starts there.
    char first[600];
    snprintf(first, sizeof first, GetParam().text, file_.c_str());
    EXPECT_EQ(capture.boxes()[0].text.rfind(std::string(first) + "\n\n", 0), 0u)
        << capture.boxes()[0].text;
}

// Adding to a file rewrites it beside the old one too: a failed add leaves the file as it was,
// never with a torn entry at its end.
TEST_P(ListFileSaveFails, AddToFileKeepsTheOldFileAndSaysSo) {
    const Bytes old = join({entry(kA), entry(kB)});
    writeFileBytes(file_, old);
    GetParam().spoil(file_);
    PVEK_LIST list = listOf({kC});
    MessageBoxCapture capture;
    // A one-record append that fails behaves like a failed save.
    EXPECT_FALSE(vekListAddToFile(file_.c_str(), list->items[0]));
    vekListClose(list);

    EXPECT_EQ(readFileBytes(file_), old);
    ASSERT_EQ(capture.boxes().size(), 1u);
    char first[600];
    snprintf(first, sizeof first, GetParam().text, file_.c_str());
    EXPECT_EQ(capture.boxes()[0].text.rfind(std::string(first) + "\n\n", 0), 0u)
        << capture.boxes()[0].text;
}

INSTANTIATE_TEST_SUITE_P(Core, ListFileSaveFails, ::testing::Values(
    // Nothing can be created beside the file.
    FailedWrite{"CannotCreate",
                [](const std::string& file) { std::filesystem::create_directory(file + ".tmp"); },
                "Could not open file for writing: (%s)"},
    // The disk fills up half-way.
    FailedWrite{"DiskFull",
                [](const std::string& file) {
                    // /dev/full opens, but every write to it fails for lack of space, so the save
                    // fails at the write rather than the open.
                    std::filesystem::create_symlink("/dev/full", file + ".tmp");
                },
                "Could not write file: (%s)"}),
    [](const ::testing::TestParamInfo<FailedWrite>& info) { return info.param.name; });

TEST_F(ListFileTest, WritingIntoAMissingFolderFailsWithTheOpenText) {
    // Neither call creates missing folders; each shows its own box with the open text.
    std::string nowhere = folder_.path("no/such/folder/list.dat");
    PVEK_LIST list = listOf({kA});
    LPVOID record = list->items[0];
    MessageBoxCapture capture;
    EXPECT_FALSE(vekListSave(list, nowhere.c_str()));
    EXPECT_FALSE(vekListAddToFile(nowhere.c_str(), record));
    vekListClose(list);
    // One box for each of the two calls.
    ASSERT_EQ(capture.boxes().size(), 2u);
    for (const CapturedBox& box : capture.boxes()) {
        EXPECT_EQ(box.title, "VEK2 Error");
        EXPECT_EQ(box.text.rfind("Could not open file for writing: (" + nowhere + ")\n\n", 0), 0u)
            << box.text;
    }
}

// What a load must give: every whole entry up to the first one cut short, empty entries skipped.
std::vector<Bytes> modelLoad(const Bytes& file) {
    std::vector<Bytes> out;
    size_t pos = 0;
    // The loop runs while a whole 4-byte size is left, so a size cut to 1 to 3 bytes ends it.
    while (pos + 4 <= file.size()) {
        // The top byte is made a DWORD before the 24-bit shift, since a byte promoted to int and
        // shifted that far could overflow a signed int.
        DWORD size = file[pos] | file[pos + 1] << 8 | file[pos + 2] << 16 | (DWORD)file[pos + 3] << 24;
        pos += 4;
        if (size == 0)
            continue;
        // Comparing against the bytes left avoids adding a size near 0xFFFFFFFF to pos.
        if (size > file.size() - pos)
            break;
        out.emplace_back(file.begin() + pos, file.begin() + pos + size);
        pos += size;
    }
    return out;
}

TEST_F(ListFileTest, RandomFilesLoadAsTheFormatSays) {
    // A fixed seed builds the same 120 files on every run, so a failure can be repeated.
    std::mt19937 random(20260212);
    for (int round = 0; round < 120; round++) {
        Bytes file;
        int entries = random() % 6;
        for (int e = 0; e < entries; e++) {
            // About a third of the records are empty; the others hold 0 to 39 bytes.
            Bytes record(random() % 3 == 0 ? 0 : random() % 40);
            for (auto& b : record)
                b = (unsigned char)random();
            // One entry in eight gets a random size that rarely matches its bytes, giving cut
            // records and huge sizes.
            DWORD size = random() % 8 == 0 ? (DWORD)random() : (DWORD)record.size();
            Bytes one = entry(size, record);
            file.insert(file.end(), one.begin(), one.end());
        }
        // Up to 5 bytes are cut from the end, which can split a size field or a record.
        file.resize(file.size() - (file.empty() ? 0 : random() % std::min<size_t>(file.size(), 6)));
        writeFileBytes(file_, file);
        // The round number, together with the fixed seed, identifies the file that failed.
        ASSERT_EQ(loadRecords(), modelLoad(file)) << "round " << round;
    }
}

} // namespace
