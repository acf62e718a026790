// Writers killed part-way: a child process rewrites one file again and again, switching between two
// contents, and is killed with SIGKILL at a moment the test picks at random. Whatever the moment,
// the file must read back whole as one of the two contents: never a mix of both, never lost.
#include <gtest/gtest.h>

#include "veklist.h"
#include "vekmp3.h"
#include "vekreg.h"
#include "vektest_support.h"
#include "vekutil.h"

#include <windows.h>

#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <set>
#include <string>
#include <thread>

namespace {

// Kills per writer: thousands over the whole table, a few seconds of the suite.
constexpr int kKills = 450;
// The longest busy wait before a kill, in spins of a counter; on this scale a rewrite of the
// small files below takes from a few to some hundred thousand spins.
constexpr unsigned kMaxSpins = 1u << 20;

// Busy for `count` steps that the compiler may not leave out.
void spin(unsigned count) {
    std::atomic<unsigned> steps{0};
    while (steps.fetch_add(1, std::memory_order_relaxed) < count) {
    }
}

std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return "(missing)";
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Record `record` of version 0 or 1 of a list: the versions differ in size and letter.
std::string recordText(int version, int record) {
    return std::string(version ? 700 + record : 90 + 3 * record, version ? 'b' : 'a');
}

void writeListFile(const std::string& path, int version) {
    PVEK_LIST list = vekListCreate();
    for (int i = 0; i < (version ? 9 : 4); i++) {
        std::string text = recordText(version, i);
        vekListAdd(list, text.data(), (DWORD)text.size());
    }
    vekListSave(list, path.c_str());
    vekListFreeAll(list);
    vekListClose(list);
}

// The records as the suite loads them, each with its size, so that a lost or torn record shows.
std::string readListFile(const std::string& path) {
    PVEK_LIST list = vekListLoad(path.c_str());
    std::string out;
    for (DWORD i = 0; i < list->count; i++) {
        const char* record = (const char*)list->items[i];
        out += std::to_string(vekSize(record)) + ":" + std::string(record, vekSize(record)) + "|";
    }
    vekListFreeAll(list);
    vekListClose(list);
    return out;
}

void writePlayList(const std::string& path, int version) {
    VEK_PLAYLIST list = {};
    for (int i = 0; i < (version ? 40 : 12); i++) {
        std::string song = "/music/" + std::string(version ? "second" : "first") + "/track" +
                           std::to_string(i) + ".mp3";
        vekPlayListAdd(&list, song.c_str(), i);
    }
    vekPlayListSave(&list, path.c_str());
    vekPlayListClose(&list);
}

std::string readPlayList(const std::string& path) {
    VEK_PLAYLIST list = {};
    std::string out = vekPlayListLoad(&list, path.c_str()) ? "" : "(not loaded)";
    for (DWORD i = 0; list.pList && i < list.pList->count; i++)
        out += std::string((const char*)list.pList->items[i]) + "\n";
    vekPlayListClose(&list);
    return out;
}

// One call rewrites the whole file; the other sections must come through it untouched.
void writeIniFile(const std::string& path, int version) {
    std::string value(version ? 3000 : 40, version ? 'n' : 'o');
    WritePrivateProfileString("Window", "Title", value.c_str(), path.c_str());
}

void seedIniFile(const std::string& path) {
    for (int i = 0; i < 30; i++) {
        std::string section = "Contact" + std::to_string(i);
        WritePrivateProfileString(section.c_str(), "Nick", ("player" + std::to_string(i)).c_str(),
                                  path.c_str());
    }
}

const char kSettingsKey[] = VEK_REG_PRODUCT "\\KillTest";

void writeSetting(const std::string&, int version) {
    std::string value(version ? 20000 : 300, version ? 's' : 't');
    PVEK_REGKEY key = vekRegOpen(kSettingsKey, HKEY_CURRENT_USER);
    vekRegSetValue(key, "Layout", value.data(), (DWORD)value.size(), REG_BINARY);
    vekRegClose(key);
}

std::string readSetting(const std::string&) {
    std::string value(32768, '\0');
    PVEK_REGKEY key = vekRegOpen(kSettingsKey, HKEY_CURRENT_USER);
    DWORD size = vekRegGetValue(key, "Layout", value.data(), (DWORD)value.size());
    vekRegClose(key);
    value.resize(size);
    return size ? value : "(missing)";
}

struct WriterCase {
    const char* what;
    const char* file;
    std::function<void(const std::string& path, int version)> write;
    std::function<std::string(const std::string& path)> read;
    std::function<void(const std::string& path)> seed; // optional: what is there before
};

void PrintTo(const WriterCase& c, std::ostream* out) {
    *out << c.what;
}

// What the parent and the child share: the child counts its finished rewrites and says whether
// it is inside one.
struct Shared {
    std::atomic<unsigned> finished;
    std::atomic<bool> writing;
};

class WriterKill : public ::testing::TestWithParam<WriterCase> {
protected:
    void SetUp() override {
        savedHome_ = vektest::environment("VEK2_HOME");
        hadHome_ = vektest::hasEnvironment("VEK2_HOME");
        vektest::setEnvironment("VEK2_HOME", folder_.path().string());
        void* memory = mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE,
                            MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        ASSERT_NE(memory, MAP_FAILED);
        shared_ = new (memory) Shared{};
    }
    void TearDown() override {
        if (shared_) munmap(shared_, sizeof(Shared));
        if (hadHome_)
            vektest::setEnvironment("VEK2_HOME", savedHome_);
        else
            vektest::clearEnvironment("VEK2_HOME");
    }

    // Starts a child that rewrites the file for ever, from version `first` on.
    pid_t startWriter(const WriterCase& c, const std::string& path, int first) {
        shared_->finished = 0;
        shared_->writing = false;
        pid_t pid = fork();
        if (pid != 0) return pid;
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        for (int version = first;; version ^= 1) {
            shared_->writing = true;
            c.write(path, version);
            shared_->writing = false;
            shared_->finished++;
        }
    }

    vektest::TempFolder folder_{"vek2-kill"};
    Shared* shared_ = nullptr;
    std::string savedHome_;
    bool hadHome_ = false;
};

TEST_P(WriterKill, FileReadsBackAsOldOrNewContent) {
    const WriterCase& c = GetParam();
    const std::string path = folder_.file(c.file);
    if (c.seed) c.seed(path);
    c.write(path, 1);
    const std::string second = c.read(path);
    c.write(path, 0);
    const std::string first = c.read(path);
    ASSERT_NE(first, second);

    unsigned seed = std::random_device{}();
    std::mt19937 random(seed);
    int killedInside = 0;
    int version = 0; // the content on disk before each child starts
    for (int kill = 0; kill < kKills; kill++) {
        unsigned spins = random() % kMaxSpins;
        pid_t pid = startWriter(c, path, version ^ 1);
        ASSERT_GT(pid, 0);
        spin(spins);
        bool inside = shared_->writing;
        ::kill(pid, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        killedInside += inside ? 1 : 0;

        std::string now = c.read(path);
        ASSERT_TRUE(now == first || now == second)
            << c.what << ": kill " << kill << " (seed " << seed << ") left " << now.size()
            << " bytes of content that is neither version";
        version = now == first ? 0 : 1;
    }
    // The random moments must have hit writers at work, or the loop proved nothing.
    EXPECT_GT(killedInside, 0) << "seed " << seed;
}

INSTANTIATE_TEST_SUITE_P(
    Writers, WriterKill,
    ::testing::Values(WriterCase{"ListFile", "contacts.dat", writeListFile, readListFile},
                      WriterCase{"PlayList", "songs.m3u", writePlayList, readPlayList},
                      WriterCase{"IniFile", "vek2.ini", writeIniFile, fileBytes, seedIniFile},
                      WriterCase{"SettingsStore", "registry.db", writeSetting, readSetting}),
    [](const ::testing::TestParamInfo<WriterCase>& info) { return std::string(info.param.what); });

// Adding entries one at a time: after any kill the file holds only whole entries, each the one
// added, and the next add still lands.
TEST_F(WriterKill, AddingToAListFileLeavesOnlyWholeEntries) {
    const std::string path = folder_.file("log.dat");
    const std::string entry(250, 'e');
    LPVOID record = vekAlloc((DWORD)entry.size());
    memcpy(record, entry.data(), entry.size());
    const std::string oneEntry = std::to_string(entry.size()) + ":" + entry + "|";

    unsigned seed = std::random_device{}();
    std::mt19937 random(seed);
    size_t entries = 0;
    for (int kill = 0; kill < kKills / 2; kill++) {
        unsigned spins = random() % kMaxSpins;
        shared_->finished = 0;
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            for (;;) {
                vekListAddToFile(path.c_str(), record);
                shared_->finished++;
                // A file that only grows would slow every later round: start over now and then.
                if (shared_->finished % 8 == 0) DeleteFile(path.c_str());
            }
        }
        spin(spins);
        ::kill(pid, SIGKILL);
        ASSERT_EQ(waitpid(pid, nullptr, 0), pid);

        std::string now = readListFile(path);
        entries = now.size() / oneEntry.size();
        std::string whole;
        for (size_t i = 0; i < entries; i++)
            whole += oneEntry;
        ASSERT_EQ(now, whole) << "kill " << kill << " (seed " << seed << ")";
        std::string bytes = fileBytes(path);
        if (bytes == "(missing)") bytes.clear();
        ASSERT_EQ(bytes.size() % (4 + entry.size()), 0u)
            << "kill " << kill << " (seed " << seed << "): a torn entry at the end";
    }
    ASSERT_TRUE(vekListAddToFile(path.c_str(), record));
    EXPECT_EQ(readListFile(path).size(), (entries + 1) * oneEntry.size());
    vekFree(record);
}

} // namespace
