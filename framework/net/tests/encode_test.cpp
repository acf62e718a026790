// The attachment encoders: known vectors, and random files of every length modulo 3 and 45
// encoded as coreutils' base64 and sharutils' uuencode do and decoded by them back to the bytes.
#include "support/mail_peers.h"

#include "vekmail.h"
#include "vekutil.h"

#include <gtest/gtest.h>

#include <string>

using namespace mailpeer;

namespace {

// The encoders take a path and return text that the caller must free. A null result becomes
// "(null)" so the comparison fails readably instead of building a std::string from null.
std::string encodeWith(LPSTR (*encoder)(LPCSTR), const std::string& path) {
    LPSTR text = encoder(path.c_str());
    std::string out = text ? text : "(null)";
    vekFree(text);
    return out;
}

// One input and the exact text each encoder must produce for it.
struct Vector {
    const char* what;
    std::string input;
    const char* base64;
    const char* uuencoded;
};

// gtest names each parameter by its description instead of dumping its bytes.
void PrintTo(const Vector& v, std::ostream* out) {
    *out << v.what;
}

class Encoders : public ::testing::TestWithParam<Vector> {};

TEST_P(Encoders, MatchTheKnownVector) {
    TempFolder folder;
    std::string path = folder.file("input");
    // The bytes go through a temporary file because the encoders read from a path.
    ASSERT_TRUE(writeBytes(path, GetParam().input));
    EXPECT_EQ(encodeWith(vekEncodeBase64, path), GetParam().base64);
    EXPECT_EQ(encodeWith(vekEncodeUUEncode, path), GetParam().uuencoded);
}

// Base64 vectors of RFC 4648 and lines of 60 characters; uuencode lines of 45 bytes with a
// backquote for every zero.
INSTANTIATE_TEST_SUITE_P(
    Vectors, Encoders,
    ::testing::Values(
        Vector{"empty", "", "", "`\n"}, Vector{"one byte", "f", "Zg==\n", "!9@``\n`\n"},
        Vector{"two bytes", "fo", "Zm8=\n", "\"9F\\`\n`\n"}, Vector{"three bytes", "foo", "Zm9v\n", "#9F]O\n`\n"},
        Vector{"four bytes", "foob", "Zm9vYg==\n", "$9F]O8@``\n`\n"},
        Vector{"five bytes", "fooba", "Zm9vYmE=\n", "%9F]O8F$`\n`\n"},
        Vector{"six bytes", "foobar", "Zm9vYmFy\n", "&9F]O8F%R\n`\n"},
        Vector{"capital and small letters", "Cat", "Q2F0\n", "#0V%T\n`\n"},
        Vector{"three zero bytes", std::string(3, '\0'), "AAAA\n", "#````\n`\n"},
        Vector{"61 bytes over two lines", std::string(61, 'a'),
               "YWFhYWFhYWFhYWFhYWFhYWFhYWFhYWFhYWFhYWFhYWFhYWFhYWFhYWFhYWFh\nYWFhYWFhYWFhYWFhYWFhYQ==\n",
               "M86%A86%A86%A86%A86%A86%A86%A86%A86%A86%A86%A86%A86%A86%A86%A\n"
               "086%A86%A86%A86%A86%A80``\n`\n"}),
    [](const ::testing::TestParamInfo<Vector>& info) { return vektest::testName(info.param.what); });

// A missing file, a null path and a folder must each give null rather than empty text.
TEST(EncodersFiles, FileThatCannotBeReadGivesNull) {
    TempFolder folder;
    EXPECT_EQ(vekEncodeBase64(folder.file("missing").c_str()), nullptr);
    EXPECT_EQ(vekEncodeUUEncode(folder.file("missing").c_str()), nullptr);
    EXPECT_EQ(vekEncodeBase64(NULL), nullptr);
    EXPECT_EQ(vekEncodeBase64(folder.path().c_str()), nullptr) << "a folder is no file";
}

// Every length up to three lines of uuencode, so every remainder modulo 3 and 45 meets a line
// end, and a few long files.
std::vector<size_t> lengths() {
    // 0 to 136 covers three full uuencode lines plus one byte (136 = 3 × 45 + 1). 65537 passes 64
    // KiB by one byte.
    std::vector<size_t> out;
    for (size_t n = 0; n <= 136; n++)
        out.push_back(n);
    for (size_t n : {1000u, 4096u, 65537u})
        out.push_back(n);
    return out;
}

TEST(EncodersFiles, AgreeWithCoreutilsBase64BothWays) {
    TempFolder folder;
    std::string input = folder.file("input"), ours = folder.file("ours");
    for (size_t n : lengths()) {
        SCOPED_TRACE("length " + std::to_string(n));
        // The seed depends on the length, so each length has its own fixed bytes; the uuencode
        // test uses n + 11, so the two tests never share input.
        std::string bytes = randomBytes(n, (unsigned)n + 7);
        ASSERT_TRUE(writeBytes(input, bytes));
        std::string encoded = encodeWith(vekEncodeBase64, input);
        // -w 60 makes coreutils wrap at 60 characters, the width the encoder uses.
        EXPECT_EQ(encoded, runCommand("base64 -w 60 '" + input + "'"));
        ASSERT_TRUE(writeBytes(ours, encoded));
        int status = -1;
        // Our output must decode back to the same bytes, and base64 must exit with 0.
        EXPECT_TRUE(runCommand("base64 -d '" + ours + "'", &status) == bytes) << "round trip";
        EXPECT_EQ(status, 0);
    }
}

TEST(EncodersFiles, AgreeWithSharutilsUuencodeBothWays) {
    TempFolder folder;
    std::string input = folder.file("input"), ours = folder.file("ours"), back = folder.file("back");
    for (size_t n : lengths()) {
        SCOPED_TRACE("length " + std::to_string(n));
        std::string bytes = randomBytes(n, (unsigned)n + 11);
        ASSERT_TRUE(writeBytes(input, bytes));
        std::string encoded = encodeWith(vekEncodeUUEncode, input);
        // sharutils wraps the body in a "begin 644 input" header and an "end" line; only the body
        // between them is compared.
        std::string reference = runCommand("uuencode '" + input + "' input");
        std::string head = "begin 644 input\n", tail = "end\n";
        // The check keeps the length passed to substr from wrapping around below zero if the
        // reference output is short.
        ASSERT_GT(reference.size(), head.size() + tail.size());
        EXPECT_EQ(encoded, reference.substr(head.size(), reference.size() - head.size() - tail.size()));
        // Our body gets a header of its own naming "back", and -o writes the decoded bytes to that
        // file for comparison.
        ASSERT_TRUE(writeBytes(ours, "begin 644 back\n" + encoded + "end\n"));
        int status = -1;
        runCommand("uudecode -o '" + back + "' '" + ours + "'", &status);
        EXPECT_EQ(status, 0);
        EXPECT_TRUE(vektest::readFile(back) == bytes) << "round trip";
    }
}

} // namespace
