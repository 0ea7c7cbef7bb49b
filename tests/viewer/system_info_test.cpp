// System Info: the window cell for cell through the viewer binary on several PCs, the keys
// that close it, and its figures called in process while the test holds memory.

#include "host/screen_dump.h"
#include "kit/kit.h"
#include "pc/pc.h"
#include "pc/xms.h"
#include "session.h"
#include "viewer/shell/interfac.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

namespace {

// The window's 9 rows (screen rows 5-13, columns 5-37); its text attribute is 31h but for
// the title (3Fh) and "  Ok  " (1Eh).
std::vector<std::string> expected_window(const std::string& video, const std::string& dos_free,
                                         const std::string& xms_line) {
    auto inner = [](std::string text) {
        text.resize(31, ' ');
        return "║" + text + "║";
    };
    return {
        "╔═══════════════════════════════╗",
        inner("      System Information"),
        inner(""),
        inner(" Video          : " + video),
        inner(" Free DOS memory: " + dos_free + " bytes"),
        inner(xms_line.empty() ? "" : " " + xms_line),
        inner(""),
        inner("              Ok"),
        "╚═══════════════════════════════╝",
    };
}

struct Case {
    std::vector<std::string> args;
    const char* video;
    const char* xms_line; // empty: no XMS driver, row 4 blank
};

class SystemInfoTest : public ::testing::Test {
protected:
    test::SessionResult run(const std::string& script, const std::vector<std::string>& extra) {
        std::vector<std::string> args = {"--drive", "C=" + session.dir().string()};
        args.insert(args.end(), extra.begin(), extra.end());
        return session.run(VORLINDE_BIN, args, script);
    }
    test::Session session;
};

// The free DOS memory figure as shown, after checking the rest of the window.
long check_window(const test::Screen& s, const Case& c) {
    std::string where;
    for (const std::string& a : c.args)
        where += a + " ";
    std::smatch m;
    std::string dos_row = s.text(9, 5, 33);
    EXPECT_TRUE(std::regex_search(dos_row, m, std::regex("memory: ([0-9]+) bytes"))) << dos_row;
    std::string shown = m.empty() ? "?" : m[1].str();
    std::vector<std::string> want = expected_window(c.video, shown, c.xms_line);
    for (int r = 0; r < 9; ++r) {
        EXPECT_EQ(s.text(5 + r, 5, 33), want[size_t(r)]) << where << "row " << 5 + r;
        for (int col = 5; col <= 37; ++col) {
            unsigned attr = 0x31;
            if (r == 1 && col >= 12 && col < 12 + 18)
                attr = 0x3F; // "System Information" centred in 31 cells
            if (r == 7 && col >= 18 && col < 24)
                attr = 0x1E; // "  Ok  " at window row 6, column 12
            EXPECT_EQ(s.attr(5 + r, col), attr) << where << "row " << 5 + r << " column " << col;
        }
    }
    // The shadow: two columns at the right from the second row down, and the row below
    // from the third column on, in 08h.
    for (int r = 6; r <= 14; ++r)
        for (int col = 38; col <= 39; ++col)
            EXPECT_EQ(s.attr(r, col), 0x08u) << where << "shadow at " << r << "," << col;
    for (int col = 7; col <= 39; ++col)
        EXPECT_EQ(s.attr(14, col), 0x08u) << where << "shadow at 14," << col;
    EXPECT_EQ(s.attr(14, 6), 0x71u) << where;
    EXPECT_EQ(s.attr(5, 38), 0x71u) << where;
    return m.empty() ? -1 : std::stol(shown);
}

TEST_F(SystemInfoTest, ShowsTheAdapterAndTheFreeMemoryOnEachPc) {
    const Case cases[] = {
        {{}, "VGA", "Free XMS memory: 65535 Kb"},
        {{"--adapter", "ega"}, "EGA", "Free XMS memory: 65535 Kb"},
        {{"--adapter", "ega-mono"}, "EGA", "Free XMS memory: 65535 Kb"},
        {{"--adapter", "vga-mono"}, "VGA", "Free XMS memory: 65535 Kb"},
        {{"--adapter", "mcga"}, "None", "Free XMS memory: 65535 Kb"},
        {{"--adapter", "mda"}, "Monochrome", "Free XMS memory: 65535 Kb"},
        {{"--adapter", "cga"}, "CGA", "Free XMS memory: 65535 Kb"},
        {{"--adapter", "hercules"}, "Hercules", "Free XMS memory: 65535 Kb"},
        {{"--xms", "none"}, "VGA", ""},
        {{"--xms", "0"}, "VGA", "Free XMS memory: 0 Kb"},
        {{"--xms", "40000"}, "VGA", "Free XMS memory: 40000 Kb"},
        {{"--xms", "32768"}, "VGA", "Free XMS memory: 32768 Kb"},
        {{"--xms", "32767"}, "VGA", "Free XMS memory: 32767 Kb"},
    };
    for (const Case& c : cases) {
        auto r = run("key i\nscreen @\nkey Esc\nscreen @\nkey i\nscreen @\n", c.args);
        ASSERT_EQ(r.screens.size(), 3u) << r.err;
        long first = check_window(r.screens[0], c);
        long second = check_window(r.screens[2], c);
        EXPECT_GT(first, 400000) << "most of 640 KB is free";
        EXPECT_LE(first, 655360);
        EXPECT_EQ(first, second) << "nothing is kept from one call to the next";
    }
}

TEST_F(SystemInfoTest, EnterOAndEscCloseItLeavingTheMenuAsItWas) {
    // The bar on System Info without running it: the screen every closing key must leave.
    auto before = run("key Right\nkey Down x3\nscreen @\n", {});
    ASSERT_EQ(before.screens.size(), 1u);
    for (const char* key : {"Enter", "O", "o", "Esc"}) {
        auto r = run(std::string("key i\nkey ") + key + "\nscreen @\nkey Left\nscreen @\n", {});
        ASSERT_EQ(r.screens.size(), 2u) << key;
        EXPECT_EQ(r.raw_screens[0], before.raw_screens[0]) << "after " << key;
        // The main menu runs again: Left moves its bar.
        EXPECT_NE(r.raw_screens[1], r.raw_screens[0]) << "after " << key;
    }
    // Other keys leave it open.
    auto r = run("key i\nkey x\nkey Right\nscreen @\n", {});
    ASSERT_EQ(r.screens.size(), 1u);
    EXPECT_EQ(r.screens[0].text(6, 12, 18), "System Information");
}

TEST(AdapterNames, EachClassHasItsName) {
    const std::pair<int, const char*> cases[] = {
        {0, "None"},     {1, "Monochrome"}, {2, "EGA"},      {3, "None"},   {4, "VGA"},
        {5, "Hercules"}, {6, "Hercules"},   {7, "Hercules"}, {8, "CGA"},    {9, "EGA"},
        {10, "None"},    {11, "VGA"},       {12, "None"},    {255, "None"},
    };
    for (auto [adapter, name] : cases)
        EXPECT_EQ(viewer::adapter_display_name(kit::AdapterClass(adapter)), name) << adapter;
}

// Records the screen at each wait for a key and answers with Enter.
class Recorder : public pc::Console {
public:
    void idle(pc::Pc& pc, pc::Idle why, uint64_t) override {
        if (why != pc::Idle::KeyWait)
            return;
        if (screens.size() >= 4)
            throw pc::SessionEnd{3};
        screens.push_back(host::screen_dump(pc));
        pc.keyboard().push(0x1C0D);
    }
    std::vector<std::string> screens;
};

// The number on the dump line that holds `label`.
long figure_after(const std::string& dump, const std::string& label) {
    std::smatch m;
    if (!std::regex_search(dump, m, std::regex(label + " ([0-9]+)")))
        return -1;
    return std::stol(m[1]);
}

TEST(SystemInfoInProcess, TheFiguresFollowWhatTheProgramHolds) {
    pc::PcConfig config;
    config.time = pc::TimeMode::Machine;
    config.xms_kb = 40000;
    pc::Pc pc(config);
    Recorder console;
    pc.attach_console(&console);
    viewer::Viewer v(pc);
    v.kit.emplace(pc);

    viewer::system_info_action(v);
    ASSERT_EQ(console.screens.size(), 1u) << "one wait for a key: the Ok menu";
    long dos_free = figure_after(console.screens[0], "Free DOS memory:");
    EXPECT_EQ(figure_after(console.screens[0], "Free XMS memory:"), 40000);
    EXPECT_EQ(v.kit->open_window_count(), 0) << "the window is closed again";

    {
        pc::FarBlock held = pc.heap().allocate(16384);
        ASSERT_TRUE(held);
        auto handle = pc.xms()->allocate(1000);
        ASSERT_TRUE(handle);
        viewer::system_info_action(v);
        ASSERT_EQ(console.screens.size(), 2u);
        EXPECT_EQ(figure_after(console.screens[1], "Free DOS memory:"), dos_free - 16384);
        EXPECT_EQ(figure_after(console.screens[1], "Free XMS memory:"), 39000);
        pc.xms()->free(*handle);
    }
    viewer::system_info_action(v);
    ASSERT_EQ(console.screens.size(), 3u);
    EXPECT_EQ(figure_after(console.screens[2], "Free DOS memory:"), dos_free);
}

} // namespace
