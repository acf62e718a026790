// The SQLite store: users and their numbers, searches, the mailbox, and data that outlives the
// process.
#include "record_text.h"
#include "sqlite_store.h"

#include <gtest/gtest.h>
#include <vektest_support.h>

#include <optional>

namespace {

// Each test gets its own temporary folder and database file.
class SqliteStoreTest : public testing::Test {
protected:
    void SetUp() override {
        folder.emplace("vekstore");
        ASSERT_FALSE(folder->path().empty());
        dir = folder->path().string();
        store = openSqliteStore(dir + "/s.db");
    }
    // The store is closed before the folder is removed, so the database file is released first.
    void TearDown() override {
        store.reset();
        folder.reset();
    }
    // Creates a user with a plain password field and a separate hash, created at time 1000, and
    // returns the new number.
    uint32_t add(const char* nick, const char* email = "") {
        USER_INFO_STRUCT u = {};
        vekproto::fieldSet(u.nick, nick);
        vekproto::fieldSet(u.szEmail, email);
        vekproto::fieldSet(u.pw, "plain");
        return store->createUser(u, "hash-of-" + std::string(nick), 1000);
    }
    std::optional<vektest::TempFolder> folder;
    std::string dir;
    std::unique_ptr<Store> store;
};

TEST_F(SqliteStoreTest, NumbersStartAt10000AndTheRecordComesBackWithoutPassword) {
    EXPECT_EQ(add("alice", "a@example.com"), 10000u);
    EXPECT_EQ(add("bob"), 10001u);
    auto u = store->user(10000);
    ASSERT_TRUE(u);
    EXPECT_STREQ(u->uis.nick, "alice");
    // The plain password given at creation comes back empty; only the hash is kept.
    EXPECT_STREQ(u->uis.pw, "");
    EXPECT_EQ(u->passwordHash, "hash-of-alice");
    EXPECT_EQ(u->created, 1000u);
    EXPECT_FALSE(store->user(9999));
    EXPECT_EQ(store->userCount(), 2u);
}

TEST_F(SqliteStoreTest, UpdateKeepsTheHashUnlessGivenOne) {
    add("alice");
    USER_INFO_STRUCT u = store->user(10000)->uis;
    vekproto::fieldSet(u.szCity, "Oxford");
    // A null hash pointer leaves the stored hash as it was.
    store->updateUser(u, nullptr);
    EXPECT_EQ(store->user(10000)->passwordHash, "hash-of-alice");
    std::string fresh = "new-hash";
    store->updateUser(u, &fresh);
    EXPECT_EQ(store->user(10000)->passwordHash, "new-hash");
    EXPECT_STREQ(store->user(10000)->uis.szCity, "Oxford");
}

TEST_F(SqliteStoreTest, MailboxKeepsOrderUntilDropped) {
    // The id returned is what mailboxDrop takes; the item for uid 8 does not appear in uid 7's
    // list.
    int64_t first = store->mailboxPut(7, 1330, {1, 2}, 5);
    store->mailboxPut(7, 1435, {3}, 6);
    store->mailboxPut(8, 1330, {4}, 7);
    auto items = store->mailboxFor(7);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].packet, 1330);
    EXPECT_EQ(items[0].payload, (std::vector<uint8_t>{1, 2}));
    EXPECT_EQ(items[1].packet, 1435);
    store->mailboxDrop(first);
    EXPECT_EQ(store->mailboxFor(7).size(), 1u);
}

TEST_F(SqliteStoreTest, EverythingSurvivesReopening) {
    add("alice", "a@example.com");
    store->mailboxPut(10000, 1330, {9}, 1);
    store->inviteAdd(10000, "friend@example.com", 1);
    store->grantAuth(10000, 10001, 1);
    // The same file is opened again; every table, and the next number 10001, must come back.
    store = openSqliteStore(dir + "/s.db");
    EXPECT_TRUE(store->user(10000));
    EXPECT_EQ(store->mailboxFor(10000).size(), 1u);
    // The invitation is found although the address is given with its name in capitals.
    EXPECT_EQ(store->invitersOf("FRIEND@example.com"), std::vector<uint32_t>{10000});
    EXPECT_TRUE(store->authorized(10000, 10001));
    // Authorization is kept one way: the pair (10000, 10001) holds and the reversed pair does not.
    EXPECT_FALSE(store->authorized(10001, 10000));
    EXPECT_EQ(add("bob"), 10001u);
}

TEST_F(SqliteStoreTest, OnlineTableForAdministrators) {
    // A second row for uid 10000 replaces the first, so two rows remain and the first shows the
    // later status 504.
    store->onlineSet({10000, "127.0.0.1:5000", 499, 1});
    store->onlineSet({10000, "127.0.0.1:5001", 504, 2});
    store->onlineSet({10001, "127.0.0.1:5002", 499, 3});
    auto rows = store->onlineList();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].status, 504);
    store->onlineDrop(10001);
    EXPECT_EQ(store->onlineList().size(), 1u);
    store->onlineClear();
    EXPECT_TRUE(store->onlineList().empty());
}

TEST_F(SqliteStoreTest, SearchLimitAndRandom) {
    for (int i = 0; i < 10; i++) add(("user" + std::to_string(i)).c_str());
    SearchQuery q;
    // The nick search ignores case: USER matches user0 to user9 and is cut to the limit of 4.
    q.nick = "USER";
    EXPECT_EQ(store->search(q, 4).size(), 4u);
    auto random = store->randomUsers(3);
    // randomUsers may return fewer than asked, but not none while users exist.
    EXPECT_FALSE(random.empty());
    EXPECT_LE(random.size(), 3u);
}

TEST(SqliteStoreOpen, UnwritablePlaceIsAClearError) {
    try {
        // A path under /proc cannot be created, so opening must throw a StoreError that says it
        // cannot open.
        openSqliteStore("/proc/no/such/dir/s.db");
        FAIL() << "opened";
    } catch (const StoreError& e) {
        EXPECT_NE(std::string(e.what()).find("cannot open"), std::string::npos);
    }
}

} // namespace
