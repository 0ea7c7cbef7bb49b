/*
 * Turns command-line words into launch options and checks the result, then checks the help text. A
 * parse hands back an options value together with an error string, so a test first makes sure the
 * error is empty and only then reads the fields. Drive mappings are followed one step further,
 * into the DOS configuration built from the options, to see that a read-only mark survives the
 * trip. Refused input is recognised by a non-empty error alone.
 */
#include "host/drives.h"
#include "host/options.h"

#include <gtest/gtest.h>

#include <set>

namespace {

TEST(Options, ReadsEveryOptionInBothSpellings) {
    // Only --drive appears here both as "--name=value" and as two words; each other option is
    // given in one of the two forms.
    auto r = host::parse_options({"--display=none",
                                  "--drive",
                                  "c=/tmp/x",
                                  "--drive=A=/d1",
                                  "--drive",
                                  "A=/d2",
                                  "--cwd",
                                  "C:\\PICS",
                                  "--path=C:\\;D:\\",
                                  "--adapter",
                                  "ega",
                                  "--xms=none",
                                  "--gfx",
                                  "sixel",
                                  "--cwd-file",
                                  "/tmp/cwd",
                                  "--script=s.txt",
                                  "--mouse",
                                  "none",
                                  "--frame-log",
                                  "/tmp/frames"});
    ASSERT_EQ(r.error, "");
    const host::LaunchOptions& o = r.options;
    EXPECT_EQ(o.display, host::DisplayKind::None);
    // The lower-case "c=" is stored under 'C'. at() throws if the letter is missing, so a lost
    // mapping cannot pass as an empty one.
    ASSERT_EQ(o.drives.at('C').size(), 1u);
    EXPECT_EQ(o.drives.at('A').size(), 2u); // a floppy drive with two disks
    EXPECT_EQ(o.cwd, "C:\\PICS");
    EXPECT_EQ(o.path, "C:\\;D:\\");
    EXPECT_EQ(o.adapter, pc::Adapter::EgaColour);
    EXPECT_FALSE(o.xms_kb);
    EXPECT_EQ(o.gfx, host::GfxKind::Sixel);
    EXPECT_EQ(o.cwd_file, "/tmp/cwd");
    EXPECT_EQ(o.script, "s.txt");
    EXPECT_EQ(o.frame_log, "/tmp/frames");
    EXPECT_FALSE(o.mouse);
    // The mouse is on by default, which shows that the false above came from "--mouse none".
    EXPECT_TRUE(host::parse_options({}).options.mouse);
}

TEST(Options, ReadOnlyDrives) {
    auto r = host::parse_options({"--drive", "r=/tmp/x:ro", "--drive=C=/tmp/y"});
    ASSERT_EQ(r.error, "");
    // The ":ro" ending is cut from the path and kept as the drive letter in read_only_drives.
    EXPECT_EQ(r.options.drives.at('R'), std::vector<std::filesystem::path>{"/tmp/x"});
    EXPECT_EQ(r.options.read_only_drives, std::set<char>{'R'});
    EXPECT_EQ(r.options.drives.at('C'), std::vector<std::filesystem::path>{"/tmp/y"});
    // The mapping carries it: a write there is refused as on a write-protected disk.
    r.options.drives['R'] = {std::filesystem::temp_directory_path()};
    // R and C now share one existing directory, so only read_only_drives can make their mappings
    // differ.
    r.options.drives['C'] = {std::filesystem::temp_directory_path()};
    auto config = host::build_dos_config(r.options, false);
    ASSERT_TRUE(config);
    // Checks both directions: R must be read-only, and any other mapping in the configuration must
    // be writable.
    for (const pc::dos::DriveMapping& d : config->drives)
        EXPECT_EQ(d.read_only, d.letter == 'R') << d.letter;
}

TEST(Options, RefusesWhatItDoesNotKnow) {
    // Covers unknown values, a drive without "=", a digit as drive letter, an option whose value
    // is missing, and a second word to open.
    const std::vector<std::vector<std::string>> bad = {
        {"--display=tv"},     {"--drive", "C"},  {"--drive=1=/x"},
        {"--adapter", "tga"}, {"--xms", "lots"}, {"--gfx=ascii"},
        {"a.iff", "b.iff"},   {"--script"},      {"--mouse=serial"},
    };
    for (const auto& args : bad)
        EXPECT_NE(host::parse_options(args).error, "") << args[0];
}

// One word that is no option names a host directory or picture to open.
TEST(Options, OneDirectoryOrPictureToOpen) {
    // "none" belongs to --xms, so only the last word is left over to open.
    auto r = host::parse_options({"--xms", "none", "pictures/a.iff"});
    EXPECT_EQ(r.error, "");
    EXPECT_EQ(r.options.open, std::filesystem::path("pictures/a.iff"));
    EXPECT_EQ(host::parse_options({}).options.open, std::nullopt);
}

} // namespace

namespace host {
namespace {

TEST(Help, SaysWhatTheProgramIsItsOptionsAndTheHostKeys) {
    std::string help = usage_text("vorlinde-install", "Runs install.001 from drive A:.\n");
    // rfind with position 0 tries the match at the start only, so a result of 0 means the text
    // begins this way.
    EXPECT_EQ(
        help.rfind("Usage: vorlinde-install [OPTION]...\nRuns install.001 from drive A:.\n", 0), 0u)
        << help;
    for (const char* line :
         {"--display=", "--drive X=DIR", "--gfx=", "--scale=nearest|sharp", "F12 ", "F11 ",
          "Ctrl+] (terminal), Ctrl+F9 (window)", "Alt+Enter (window)", "XDG_PICTURES_DIR"})
        EXPECT_NE(help.find(line), std::string::npos) << line;
    // Each program's own lines, and only its own.
    EXPECT_EQ(usage_text("vorlinde", "A viewer.\n").find("install.001"), std::string::npos);
}

TEST(Options, WindowScaling) {
    EXPECT_EQ(parse_options({}).options.scale, WindowScale::Nearest);
    EXPECT_EQ(parse_options({"--scale=sharp"}).options.scale, WindowScale::Sharp);
    EXPECT_EQ(parse_options({"--scale", "nearest"}).options.scale, WindowScale::Nearest);
    // The message has to list the accepted values, not merely refuse the wrong one.
    EXPECT_NE(parse_options({"--scale=blur"}).error.find("nearest or sharp"), std::string::npos);
}

} // namespace
} // namespace host
