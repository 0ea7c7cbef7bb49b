// Another host process swaps a directory inside the drive for a link to an outside
// directory, over and over, while DOS installs, reads and lists there: nothing is ever
// made, read or listed outside.

#include "tests/dos/temp_tree.h"

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <set>
#include <stdio.h>
#include <thread>

namespace pc::dos::testing {
namespace {

class DosRaceTest : public TempTree, public ::testing::WithParamInterface<HostAccess> {};

std::set<std::string> host_names(const fs::path& dir) {
    std::set<std::string> out;
    for (auto& entry : fs::directory_iterator(dir))
        out.insert(entry.path().filename().string());
    return out;
}

TEST_P(DosRaceTest, SwappingADirectoryForAnOutsideLinkLeadsNowhereOutside) {
    make_file("outside/inner.txt", "outer");
    make_file("outside/outonly.txt", "outer");
    make_file("c/sub/inner.txt", "inside");
    make_file("c/sub/inonly.txt", "inside");
    fs::create_directory_symlink(host("outside"), host("c/swap"));
    const std::set<std::string> outside_before = host_names(host("outside"));

    DosConfig config;
    config.drives.push_back({'C', {host("c")}});
    config.host_access = GetParam();
    Dos dos(config);

    std::atomic<bool> stop{false};
    std::atomic<long> swaps{0};
    std::thread swapper([&] {
        const std::string a = host("c/sub").string(), b = host("c/swap").string();
        while (!stop.load()) {
            if (::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0)
                ++swaps;
            // A breath now and then, so that DOS also finds the directory in place.
            if (swaps % 4 == 0)
                std::this_thread::sleep_for(std::chrono::microseconds(20));
        }
    });

    int made = 0, read = 0, listed = 0;
    std::vector<std::string> faults;
    // At least 1.5 s and enough of each operation to mean something, at most 8 s.
    const auto start = std::chrono::steady_clock::now();
    auto going = [&] {
        const auto spent = std::chrono::steady_clock::now() - start;
        const bool enough = made >= 20 && read >= 20 && listed >= 20;
        return spent < std::chrono::milliseconds(1500) ||
               (!enough && spent < std::chrono::seconds(8));
    };
    for (int i = 0; going(); ++i) {
        const std::string name = "SUB\\F" + std::to_string(i) + ".TXT";
        if (auto file = dos.open(name, i % 2 ? OpenMode::Replace : OpenMode::Write)) {
            file->write("new", 3);
            made += file->close().ok();
        }
        if (i % 7 == 0)
            (void)dos.mkdir("SUB\\D" + std::to_string(i));
        if (auto file = dos.open("SUB\\INNER.TXT", OpenMode::Read)) {
            char buffer[16] = {};
            file->read(buffer, sizeof buffer - 1);
            ++read;
            if (std::string(buffer) == "outer")
                faults.push_back("read the outside file");
        }
        if (auto list = dos.list("SUB\\*.*", attr::directory)) {
            ++listed;
            for (const DirEntry& entry : *list) {
                if (entry.name == "OUTONLY.TXT")
                    faults.push_back("listed the outside directory");
            }
        }
    }
    stop = true;
    swapper.join();

    EXPECT_GT(swaps.load(), 100);
    EXPECT_GT(made, 0);
    EXPECT_GT(read, 0);
    EXPECT_GT(listed, 0);
    EXPECT_EQ(faults.size(), 0u) << faults.front() << " (" << faults.size() << " times)";
    EXPECT_EQ(host_names(host("outside")), outside_before);
    EXPECT_EQ(read_host(host("outside/inner.txt")), "outer");
    // Whatever was made went into the drive's own directory.
    const fs::path sub = fs::is_symlink(host("c/sub")) ? host("c/swap") : host("c/sub");
    EXPECT_TRUE(fs::exists(sub / "F0.TXT") || made == 0);
    RecordProperty("swaps", std::to_string(swaps.load()));
    RecordProperty("made", std::to_string(made));
}

INSTANTIATE_TEST_SUITE_P(Access, DosRaceTest,
                         ::testing::Values(HostAccess::Beneath, HostAccess::Walk));

} // namespace
} // namespace pc::dos::testing
