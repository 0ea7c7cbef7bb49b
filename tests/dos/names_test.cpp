/*
 * Checks the rules for DOS names on plain strings, with no host directory involved: cutting to
 * 8.3, wildcard matching, numbered aliases and the null device. Tables drive the larger tests, and
 * their messages quote the input so that a failing row can be found. The alias table is the one
 * whose rows depend on each other, because each result is marked as taken before the next is made.
 */
#include "pc/dos/names.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace pc::dos {
namespace {

TEST(DosNames, NormaliseUpperCasesCutsAndRefuses) {
    struct Case {
        const char* in;
        const char* out; // nullptr: refused
    };
    // Long parts are cut, not refused: LONGFILENAME.TEXT keeps eight and three characters. The row
    // of signs has sixteen before the dot, so the last eight must be accepted and then cut away. A
    // single trailing dot is dropped, but a leading or second one refuses the name.
    const Case cases[] = {
        {"readme.txt", "README.TXT"},
        {"ReadMe", "README"},
        {"LONGFILENAME.TEXT", "LONGFILE.TEX"},
        {"foo.", "FOO"},
        {"A~1.B", "A~1.B"},
        {"$#&'()-@^_`{}~!.%", "$#&'()-@.%"},
        {"", nullptr},
        {".", nullptr},
        {"..", nullptr},
        {".profile", nullptr},
        {"a.b.c", nullptr},
        {"a b", nullptr},
        {"*.*", nullptr},
        {"a?", nullptr},
        {"a+b", nullptr},
        {"a|b", nullptr},
        {"a\"b", nullptr},
        {"caf\xC3\xA9", nullptr},
    };
    for (const Case& c : cases) {
        auto got = normalise_name(c.in);
        if (!c.out) {
            EXPECT_FALSE(got) << "input: \"" << c.in << "\" gave " << got.value_or("");
            continue;
        }
        ASSERT_TRUE(got) << "input: \"" << c.in << "\"";
        EXPECT_EQ(*got, c.out) << "input: \"" << c.in << "\"";
    }
}

TEST(DosNames, TruncatedNameKeepsCase) {
    EXPECT_EQ(truncated_name("Install.Script"), "Install.Scr");
    EXPECT_EQ(truncated_name("vorlinde"), "vorlinde");
    EXPECT_EQ(truncated_name("abc."), "abc");
}

// Unlike normalise_name, nothing is cut or dropped here: the nine letters of ABCDEFGHI and the
// trailing dot of "a." make a name invalid.
TEST(DosNames, ValidShortNames) {
    for (const char* name : {"A", "readme.txt", "ABCDEFGH.IJK", "x~1", "1.2"})
        EXPECT_TRUE(is_valid_short_name(name)) << name;
    for (const char* name :
         {"ABCDEFGHI", "A.BCDE", ".git", "a.", "a b.c", "a.b.c", "CMakeLists.txt", "caf\xC3\xA9"})
        EXPECT_FALSE(is_valid_short_name(name)) << name;
}

TEST(DosNames, WildcardsMatchAsInTheDirectoryForm) {
    struct Case {
        const char* pattern;
        const char* name;
        bool match;
    };
    const Case cases[] = {
        {"*.*", "README.TXT", true},
        {"*.*", "README", true}, // no extension: '?' matches the blanks
        {"*.*", ".", true},
        {"*.*", "..", true},
        {"*", "README", true},
        {"*", "README.TXT", false}, // no dot: a blank extension
        {"*.SEQ", "DEMO.SEQ", true},
        {"*.seq", "DEMO.SEQ", true},
        {"*.SEQ", "DEMO.SEQX", true}, // the name is cut to 3 already in practice
        {"*.SEQ", "DEMO.IFF", false},
        {"*.SEQ", "..", false},
        {"?.IFF", "A.IFF", true},
        {"?.IFF", "AB.IFF", false},
        {"A?.IFF", "A.IFF", true}, // '?' matches the blank after A
        {"A*B.*", "AXYZ.Q", true}, // what follows '*' in its part is ignored
        {"PIC*.I?F", "PICTURE.IFF", true},
        {"PIC*.I?F", "PICTURE.ILB", false},
        {"LONGNAME12.IFF", "LONGNAME.IFF", true},
        {"DEMO", "DEMO", true},
        {"DEMO", "DEMO.SEQ", false},
    };
    for (const Case& c : cases) {
        auto pattern = parse_pattern(c.pattern);
        ASSERT_TRUE(pattern) << c.pattern;
        EXPECT_EQ(fcb_match(*pattern, fcb_form(c.name)), c.match)
            << "pattern " << c.pattern << " name " << c.name;
    }
    for (const char* refused : {"a.b.c", "a b", "a|*", "x.y+z"})
        EXPECT_FALSE(parse_pattern(refused)) << refused;
}

TEST(DosNames, AliasesTakeTheFirstFreeNumber) {
    std::set<std::string> taken;
    // Reads the set by reference, so every alias inserted below is seen by the next call.
    auto is_taken = [&](const std::string& alias) { return taken.count(alias) > 0; };
    struct Case {
        const char* host;
        const char* alias;
    };
    // Dots and blanks inside the stem vanish, while other unusable characters become an
    // underscore, one for the two bytes of the accented letter. The last dot starts the extension,
    // so x.y.z gives XY~1.Z. A stem with nothing left becomes "_".
    const Case cases[] = {
        {"longname.iff", "LONGNA~1.IFF"},
        {"longnameagain.iff", "LONGNA~2.IFF"},
        {"CMakeLists.txt", "CMAKEL~1.TXT"},
        {".gitignore", "GITIGN~1"},
        {"a b c.jpeg", "ABC~1.JPE"},
        {"x.y.z", "XY~1.Z"},
        {"caf\xC3\xA9 au lait.png", "CAF_AU~1.PNG"},
        {"...", "_~1"},
        {"plus+sign", "PLUS_S~1"},
    };
    for (const Case& c : cases) {
        const std::string alias = make_alias(c.host, is_taken);
        EXPECT_EQ(alias, c.alias) << "host name: " << c.host;
        EXPECT_TRUE(normalise_name(alias)) << alias;
        taken.insert(alias);
    }
    // Numbers 1 and 2 went to the table above, so these ten calls take 3 to 12. From 10 on the
    // stem gives up a letter to stay within eight: LONGNA~9, then LONGN~10.
    for (int i = 3; i <= 12; ++i)
        taken.insert(make_alias("longname.iff", is_taken));
    EXPECT_TRUE(taken.count("LONGN~10.IFF"));
    EXPECT_TRUE(taken.count("LONGN~12.IFF"));
}

TEST(DosNames, NulDeviceWithAnyExtension) {
    EXPECT_TRUE(is_nul_device("NUL"));
    EXPECT_TRUE(is_nul_device("nul.txt"));
    EXPECT_FALSE(is_nul_device("NULL"));
    EXPECT_FALSE(is_nul_device("NU"));
}

} // namespace
} // namespace pc::dos
