// The skin-script syntax: small scripts and the lines they give. Each case is written to a file
// and parsed the way every program reads its scripts.
#include "support/script_sandbox.h"

#include <gtest/gtest.h>
#include <vektest_support.h>

#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

// The string in what also becomes the test name. The text is written to the file byte for byte.
// Each entry of lines follows the form renderScript builds: "status:command", then "|key" or
// "|key=value" for each key.
struct SyntaxCase {
    const char* what;
    std::string text;
    Lines lines;
};

// Status 0 marks a line with a command word and 1 one without. A blank after "=" ends the value,
// so "Name= Big" gives bare Name and bare Big. A quote of either kind closes a quoted value, and a
// closing bracket ends the statement even inside quotes; the rest up to the next opening bracket
// is ignored.
const SyntaxCase kCases[] = {
    // Statements and their brackets.
    {"worked example",
     "[AddControl Name=VEKList DllFile=vekctrl.dll FuncEntry=CreateVEKList]",
     {"0:AddControl|Name=VEKList|DllFile=vekctrl.dll|FuncEntry=CreateVEKList"}},
    {"angle brackets with a quoted blank and a bare key",
     "<Define Name=UM_DEL Text='Delete User' Plug>",
     {"0:Define|Name=UM_DEL|Text=Delete User|Plug"}},
    {"square opened and angle closed", "[A x=1>", {"0:A|x=1"}},
    {"angle opened and square closed", "<A x=1]", {"0:A|x=1"}},
    {"several statements in file order", "[A][B x=1]\n<C>", {"0:A", "0:B|x=1", "0:C"}},
    {"statement spans lines",
     "[Window\r\n  Name=Main\n  Width=200\r\n]",
     {"0:Window|Name=Main|Width=200"}},
    {"surplus closing bracket between statements", "[A]]>[B]", {"0:A", "0:B"}},
    {"text between statements ignored", "junk x=1 [A] more junk\n", {"0:A"}},
    {"empty file", "", {}},
    {"only text", "no statements here\n", {}},

    // Statements without a command word.
    {"empty statement", "[]", {"1:"}},
    {"blank statement", "[ ]", {"1:"}},
    {"line break only", "[\r\n]", {"1:"}},
    {"empty among others", "[A][  ][B]", {"0:A", "1:", "0:B"}},

    // Comments.
    {"comment line", "# a comment [X y=1]\n[A]", {"0:A"}},
    {"comment after a statement hides a bracket", "[A x=1] # [B]\n[C]", {"0:A|x=1", "0:C"}},
    {"comment ends at the line feed", "#[X]\r\n[A]#[Y]\n<B>", {"0:A", "0:B"}},
    {"hash inside a statement is ordinary", "[A text=#1 #x]", {"0:A|text=#1|#x"}},
    {"hash in a quoted value", "[A t='# not a comment']", {"0:A|t=# not a comment"}},
    {"statement led by a hash gives no line", "[#A x=1][ #B][C]", {"0:C"}},

    // Keys and values.
    {"three keys with values",
     "[Font Name=Big Face=Arial Size=12]",
     {"0:Font|Name=Big|Face=Arial|Size=12"}},
    {"blanks around the equals sign", "[Font Name = Big]", {"0:Font|Name|Big"}},
    {"blank before the equals sign", "[Font Name =Big]", {"0:Font|Name=Big"}},
    {"blank after the equals sign", "[Font Name= Big]", {"0:Font|Name|Big"}},
    {"equals sign at the end", "[Font Name=]", {"0:Font|Name"}},
    {"leading and trailing blanks", "[   A   x=1    y   ]", {"0:A|x=1|y"}},
    {"equals sign inside an unquoted value", "[A x=a=b]", {"0:A|x=a=b"}},
    {"command word may hold an equals sign", "[Name=Big Size=1]", {"0:Name=Big|Size=1"}},
    {"key without a name", "[A =v w]", {"0:A|=v|w"}},
    {"repeated key kept twice", "[A x=1 x=2]", {"0:A|x=1|x=2"}},
    {"values keep their case", "[a KEY=MiXeD]", {"0:a|KEY=MiXeD"}},

    // Quoted values.
    {"double quotes", "[A x=\"a b=c\" y=2]", {"0:A|x=a b=c|y=2"}},
    {"empty quotes give no value", "[A x=\"\" y='' z=1]", {"0:A|x|y|z=1"}},
    {"apostrophe value ends at a double quote",
     "[T Text='say \"hi\" now']",
     {"0:T|Text=say |hi\"|now'"}},
    {"double-quoted value ends at an apostrophe", "[T x=\"it's\"]", {"0:T|x=it|s\""}},
    {"text right after the closing quote", "[A x='a'y=b]", {"0:A|x=a|y=b"}},
    {"quote inside an unquoted value", "[A x=a'b y=1]", {"0:A|x=a'b|y=1"}},
    {"unterminated quote runs to the statement's end",
     "[A x='open y=2][B]",
     {"0:A|x=open y=2", "0:B"}},
    {"closing bracket inside quotes still ends the statement", "[A x='a>b' c=1]", {"0:A|x=a"}},

    // Statements cut by the end of the file.
    {"last statement unclosed", "[A x=1][B y=2", {"0:A|x=1", "0:B|y=2"}},
    {"unclosed with an open quote", "[A x='open", {"0:A|x=open"}},
    {"bracket as the last character", "[A] [", {"0:A", "1:"}},
    {"unclosed after a line break", "[A\nx=1\n", {"0:A|x=1"}},
    {"Ctrl-Z ends the text", std::string("[A]\x1a[B]"), {"0:A"}},
};

// The suite is parameterised over every entry of kCases.
class ScriptSyntax : public ::testing::TestWithParam<SyntaxCase> {};

TEST_P(ScriptSyntax, GivesTheseLines) {
    const SyntaxCase& c = GetParam();
    // All cases share one file name. writeSandboxFile truncates the file, so nothing from an
    // earlier case remains.
    std::string name = "syntax.vek";
    writeSandboxFile(name, c.text);
    PVEK_SCRIPT script = vekScriptParse(name.c_str());
    ASSERT_NE(script, nullptr);
    EXPECT_EQ(renderScript(script), c.lines);
    // The script keeps the name exactly as it was passed to the parser.
    EXPECT_STREQ(script->name, name.c_str());
    vekScriptFree(script);
    // None of these inputs, however malformed, raises a message box.
    EXPECT_TRUE(takeMessageBoxes().empty());
}

// Each description is turned into the parameter name, so every what must map to a distinct valid
// name; gtest rejects duplicates.
INSTANTIATE_TEST_SUITE_P(Cases, ScriptSyntax, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<SyntaxCase>& info) {
                             return vektest::testName(info.param.what);
                         });

// ---- Lengths ----------------------------------------------------------------------------------

class ScriptLength : public ::testing::Test {
protected:
    // renderScript accepts NULL, so a failed parse shows up as an empty list rather than a crash.
    Lines parse(const std::string& text) {
        writeSandboxFile("long.vek", text);
        PVEK_SCRIPT script = vekScriptParse("long.vek");
        Lines lines = renderScript(script);
        vekScriptFree(script);
        return lines;
    }
};

// "A x=" is 4 characters, so a value of VEK_SCRIPT_MAXSTATEMENT - 4 fills the statement exactly.
// It is kept whole, and [B] after it still parses.
TEST_F(ScriptLength, AStatementOfTheLongestLengthIsKeptWhole) {
    // "A x=" and the value fill the statement exactly.
    std::string value(VEK_SCRIPT_MAXSTATEMENT - 4, 'v');
    Lines lines = parse("[A x=" + value + "][B]");
    EXPECT_EQ(lines, (Lines{"0:A|x=" + value, "0:B"}));
}

// The body "A x=" + value has VEK_SCRIPT_MAXSTATEMENT + 4 characters. The cut keeps "A x=" and
// VEK_SCRIPT_MAXSTATEMENT - 4 v's, which is value.substr(4). The skipped tail, with its "[1]",
// gives no line of its own.
TEST_F(ScriptLength, ALongerStatementIsCutAndTheRestUpToItsBracketDropped) {
    std::string value(VEK_SCRIPT_MAXSTATEMENT, 'v');
    Lines lines = parse("[A x=" + value + " y=[1] z=2][B]");
    EXPECT_EQ(lines, (Lines{"0:A|x=" + value.substr(4), "0:B"}));
}

TEST_F(ScriptLength, ALongUnclosedStatementIsCutToo) {
    std::string value(VEK_SCRIPT_MAXSTATEMENT + 100, 'v');
    // With no closing bracket, the statement is still cut at the limit: "B x=" plus
    // VEK_SCRIPT_MAXSTATEMENT - 4 v's.
    Lines lines = parse("[A]\n[B x=" + value);
    EXPECT_EQ(lines, (Lines{"0:A", "0:B|x=" + value.substr(0, VEK_SCRIPT_MAXSTATEMENT - 4)}));
}

TEST_F(ScriptLength, ACommentSwallowsAtMostTheLongestStatementLength) {
    // The comment takes the characters after "#" up to that count; what follows is text between
    // statements again.
    std::string within(VEK_SCRIPT_MAXSTATEMENT - 1, 'c');
    // With VEK_SCRIPT_MAXSTATEMENT - 1 c's, the comment's count also takes the "[", so "X]" is
    // left as plain text and gives no line. With VEK_SCRIPT_MAXSTATEMENT c's, the count runs out
    // just before "[X]", which then parses.
    EXPECT_EQ(parse("#" + within + "[X]\n[A]"), (Lines{"0:A"}));
    std::string beyond(VEK_SCRIPT_MAXSTATEMENT, 'c');
    EXPECT_EQ(parse("#" + beyond + "[X]\n[A]"), (Lines{"0:X", "0:A"}));
}

TEST_F(ScriptLength, ManyStatementsStayInFileOrder) {
    std::string text;
    Lines expected;
    // There are 2000 statements with distinct names, so a dropped, repeated or reordered line
    // fails the comparison.
    for (int i = 0; i < 2000; i++) {
        text += "[Define Name=D" + std::to_string(i) + "]\n";
        expected.push_back("0:Define|Name=D" + std::to_string(i));
    }
    EXPECT_EQ(parse(text), expected);
}

} // namespace
