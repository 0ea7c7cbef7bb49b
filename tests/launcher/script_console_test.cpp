/*
 * Feeds small scripts to an emulated PC through a ScriptConsole and checks when each line takes
 * effect. The test plays the program's part: its get_key and key_ready calls are what move the
 * script forward. A script with no lines left ends the session by throwing pc::SessionEnd. The PCs
 * run on machine time, so waits can be checked against the clock without real delays.
 */
#include "host/script_console.h"
#include "pc/address.h"
#include "pc/keycodes.h"
#include "pc/pc.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

pc::PcConfig machine_config() {
    pc::PcConfig config;
    config.time = pc::TimeMode::Machine;
    return config;
}

// Both callbacks are stubs: one does nothing, the other reports success and leaves its string
// alone. A script that fails to parse is reported but still handed on, because ASSERT cannot be
// used in a function that returns a value.
host::ScriptConsole make_console(const char* text) {
    auto parsed = host::parse_script(text);
    EXPECT_EQ(parsed.error, "");
    return host::ScriptConsole(
        std::move(parsed), nullptr, [](pc::Pc&, char) {},
        [](pc::Pc&, const std::string&, std::string&) { return true; });
}

TEST(ScriptConsole, TypesOneKeyEachTimeTheProgramAsks) {
    pc::Pc pc(machine_config());
    auto script = make_console("key Down x2\ntype ab\nkey Esc\n");
    pc.attach_console(&script);
    std::vector<uint16_t> got;
    // "Down x2", "ab" and Esc make five keys. The buffer must be empty after each, so the console
    // hands over a key only when asked and never queues the rest.
    for (int i = 0; i < 5; ++i) {
        got.push_back(pc.get_key());
        EXPECT_TRUE(pc.keyboard().empty()) << "keys typed ahead after key " << i;
    }
    EXPECT_EQ(got, (std::vector<uint16_t>{pc::key::kDown, pc::key::kDown, 0x1E61, 0x3062,
                                          pc::key::kEsc}));
    // The sixth request finds no line left and ends the session with status 3.
    try {
        pc.get_key();
        FAIL() << "the used-up script should end the session";
    } catch (const pc::SessionEnd& end) {
        EXPECT_EQ(end.status, 3);
    }
}

TEST(ScriptConsole, WaitLetsMachineTimePassBeforeTheNextLine) {
    pc::Pc pc(machine_config());
    auto script = make_console("wait 500\nkey Enter\n");
    pc.attach_console(&script);
    // A program that polls sees no key until the time has passed.
    uint64_t start_us = pc.clock().now_us();
    int polls = 0;
    while (!pc.key_ready())
        ++polls;
    // Only a lower bound, since the last poll may step past the 500 ms mark.
    EXPECT_GE(pc.clock().now_us(), start_us + 500'000u);
    // More than 100 empty polls within 500 ms means a poll passes less than about 5 ms on average.
    EXPECT_GT(polls, 100);
    EXPECT_EQ(pc.get_key(), pc::key::kEnter);

    // A blocking get_key has no polling steps, so the clock lands exactly on the 250 ms asked for.
    pc::Pc waiting(machine_config());
    auto script2 = make_console("wait 250\nkey Enter\n");
    waiting.attach_console(&script2);
    uint64_t waiting_start_us = waiting.clock().now_us();
    EXPECT_EQ(waiting.get_key(), pc::key::kEnter);
    EXPECT_EQ(waiting.clock().now_us(), waiting_start_us + 250'000u);
}

TEST(ScriptConsole, RecordsTheScreenAtItsLineAndAfterTheProgramEnded) {
    namespace fs = std::filesystem;
    fs::path dir = fs::temp_directory_path() / ("script_console_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::string a = (dir / "a.txt").string(), b = (dir / "b.txt").string();
    pc::Pc pc(machine_config());
    // The first screen line stands before any key, so it runs when the program first asks for one,
    // after "Hi" was printed.
    std::string text = "screen " + a + "\nkey x\nkey y\nscreen " + b + "\n";
    auto script = make_console(text.c_str());
    pc.attach_console(&script);
    pc.write_stdout("Hi\n");
    EXPECT_EQ(pc.get_key(), 0x2D78);
    pc.write_stdout("Bye");
    script.finish(pc); // the program ended here; "key y" is ignored
    auto read = [](const std::string& path) {
        std::ifstream in(path);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    };
    std::string first = read(a), last = read(b);
    EXPECT_EQ(first.substr(0, 8), "mode 03h");
    // "mode 03h" fills indexes 0 to 7 and the line break index 8, so the screen's top row starts
    // at 9.
    EXPECT_EQ(first.substr(9, 3), "Hi ");
    EXPECT_NE(first.find("cursor 1 0 shown"), std::string::npos) << first;
    EXPECT_NE(last.find("\nBye "), std::string::npos);
    // Row 1, column 3: the line break after "Hi" moved down a row, and "Bye" took three columns.
    EXPECT_NE(last.find("cursor 1 3 shown"), std::string::npos) << last;
    fs::remove_all(dir);
}

} // namespace
