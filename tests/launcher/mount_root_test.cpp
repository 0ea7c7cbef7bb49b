// The private root of a picture drive: made for the run and removed after it, and the roots
// of runs that ended without removing theirs (SIGKILL) removed by the next run, never
// anything that is not such a root.

#include "host/mount_root.h"
#include "tests/support/temp_directory.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <signal.h>
#include <sstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// The name of the mount point, the one directory that a root may hold.
const std::string kMount = "PICTURE";

// A PID that no process has: a child's, once it has been reaped.
pid_t ended_process() {
    pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    // Until it is reaped, an ended child is a zombie whose PID still exists.
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
}

// With an empty unique part this gives the beginning shared by the roots of one process. The dash
// at its end keeps PID 12 from matching a root of PID 123.
std::string root_name(pid_t pid, const std::string& unique = "aB3xY9") {
    return "vorlinde-mount-" + std::to_string(pid) + "-" + unique;
}

TEST(MountRoot, IsNamedAfterTheProcessAndGoesWithTheRun) {
    test::TempDirectory base("vorlinde-roots-test-");
    fs::path made;
    {
        std::string error;
        auto root = host::MountRoot::make(base.root, kMount, error);
        ASSERT_TRUE(root) << error;
        made = root->path();
        EXPECT_EQ(made.parent_path(), base.root);
        // rfind from position 0 tests whether the name begins with this text; the unique part
        // after it is not known here.
        EXPECT_EQ(made.filename().string().rfind(root_name(::getpid(), ""), 0), 0u) << made;
        EXPECT_TRUE(fs::is_directory(made / kMount));
        EXPECT_EQ(fs::status(made).permissions() & fs::perms::all, fs::perms::owner_all);
        // A run that is still going keeps its root.
        host::remove_ended_roots(base.root, kMount);
        EXPECT_TRUE(fs::is_directory(made / kMount));
        // Both objects end with this block, the new owner first. After that the directory must be
        // gone, with nothing left beside it.
        host::MountRoot moved(std::move(*root));
    }
    EXPECT_FALSE(fs::exists(made));
    EXPECT_TRUE(fs::is_empty(base.root));
}

TEST(MountRoot, RemovesOnlyTheEmptyRootsOfEndedRuns) {
    test::TempDirectory base("vorlinde-roots-test-");
    test::TempDirectory outside("vorlinde-roots-outside-");
    const pid_t ended = ended_process();
    // The targets of the links lie outside the base. The first has a mount point of its own, so it
    // would pass for an empty root if the link were followed.
    fs::create_directories(outside.root / "linked-root" / kMount);
    fs::create_directories(outside.root / "linked-mount");
    int held_lock = -1;
    using Fill = std::function<void(const fs::path&)>;
    auto mount_point = [](const fs::path& root) { fs::create_directories(root / kMount); };
    // Each case is a name in the base and a way to fill it. The first two are roots of an ended
    // process and may go, with or without a mount point; each of the others breaks one condition:
    // a living process, something else inside, a link, a held lock, a plain file or a name of
    // another form.
    const struct {
        const char* what;
        std::string name;
        Fill fill;
        bool removed;
    } cases[] = {
        {"an ended run's root", root_name(ended), mount_point, true},
        {"one that ended before its mount point", root_name(ended, "Zz0000"),
         [](const fs::path& root) { fs::create_directory(root); }, true},
        {"this process's root", root_name(::getpid()), mount_point, false},
        {"a root of PID 1", root_name(1), mount_point, false},
        {"a file in the mount point", root_name(ended, "file01"),
         [](const fs::path& root) {
             fs::create_directories(root / kMount);
             std::ofstream(root / kMount / "MINE.IFF") << "x";
         },
         false},
        {"a file beside the mount point", root_name(ended, "file02"),
         [](const fs::path& root) {
             fs::create_directories(root / kMount);
             std::ofstream(root / "notes.txt") << "x";
         },
         false},
        {"another directory in place of the mount point", root_name(ended, "other1"),
         [](const fs::path& root) { fs::create_directories(root / "OTHER"); }, false},
        {"a mount point that is a link", root_name(ended, "link01"),
         [&](const fs::path& root) {
             fs::create_directory(root);
             fs::create_directory_symlink(outside.root / "linked-mount", root / kMount);
         },
         false},
        {"a root that is a link", root_name(ended, "link02"),
         [&](const fs::path& root) {
             fs::create_directory_symlink(outside.root / "linked-root", root);
         },
         false},
        {"a root whose lock is held", root_name(ended, "locked"),
         [&](const fs::path& root) {
             fs::create_directories(root / kMount);
             // The lock belongs to this open descriptor, so it conflicts with a lock tried through
             // another one, even in the same process. It has to stay open until the roots have
             // been removed.
             held_lock = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
             ASSERT_EQ(::flock(held_lock, LOCK_EX | LOCK_NB), 0);
         },
         false},
        {"a file by a root's name", root_name(ended, "plain1"),
         [](const fs::path& root) { std::ofstream(root) << "x"; }, false},
        {"a name without the process", "vorlinde-mount-aB3xY9", mount_point, false},
        {"a name without the unique part", "vorlinde-mount-" + std::to_string(ended), mount_point,
         false},
        {"a name with a short unique part", root_name(ended, "aB3"), mount_point, false},
        {"another program's name", "other-" + std::to_string(ended) + "-aB3xY9", mount_point,
         false},
    };
    // The entries are all made before the single removal, so they lie side by side and need
    // different names; this is why the unique parts vary.
    for (const auto& c : cases)
        c.fill(base.root / c.name);

    host::remove_ended_roots(base.root, kMount);

    for (const auto& c : cases) {
        // symlink_status looks at the link itself. A plain exists would follow it and report on
        // the target instead.
        std::error_code ec;
        EXPECT_EQ(!fs::exists(fs::symlink_status(base.root / c.name, ec)), c.removed) << c.what;
    }
    // A root that is kept must be kept whole: the file inside stays, and so does an empty mount
    // point next to a file.
    EXPECT_TRUE(fs::exists(base.root / root_name(ended, "file01") / kMount / "MINE.IFF"));
    EXPECT_TRUE(fs::is_directory(base.root / root_name(ended, "file02") / kMount));
    EXPECT_TRUE(fs::is_directory(outside.root / "linked-root" / kMount));
    EXPECT_TRUE(fs::is_directory(outside.root / "linked-mount"));
    ::close(held_lock);
}

// SIGKILL leaves the run's root; the next `vorlinde DIR` removes it, and its own at the end.
TEST(MountRoot, ARunAfterAKilledOneLeavesNothingOfEither) {
    test::TempDirectory top("vorlinde-roots-test-");
    // Given to the runs as XDG_RUNTIME_DIR, so their roots are made here, where nothing else lies.
    const fs::path runtime = top.root / "runtime";
    const fs::path pictures = top.root / "pictures";
    fs::create_directories(runtime);
    fs::create_directories(pictures / "sub");
    fs::create_directories(top.root / "c");
    const fs::path never = top.root / "never";
    // Opening a pipe for writing waits until somebody opens it for reading, which holds the first
    // run with its root in place.
    ASSERT_EQ(::mkfifo(never.c_str(), 0600), 0);
    // Writing a screen to a pipe nobody reads never ends.
    std::ofstream(top.root / "stuck.script") << "screen " << never.string() << "\n";
    std::ofstream(top.root / "quit.script") << "key Esc\nkey x\n";

    // Starts the launcher in a child process and returns its PID at once. The environment and the
    // redirections are changed after the fork, so the test's own stay as they are. Status 127
    // tells that the program could not be started.
    auto start = [&](const std::string& script) {
        pid_t child = ::fork();
        if (child == 0) {
            ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
            const std::string out = (top.root / "err.txt").string();
            int err = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            int null = ::open("/dev/null", O_RDWR);
            ::dup2(null, 0);
            ::dup2(null, 1);
            ::dup2(err, 2);
            const std::string drive = "C=" + (top.root / "c").string();
            const std::string script_path = (top.root / script).string();
            ::execl(VORLINDE_BIN, VORLINDE_BIN, "--display=none", "--drive", drive.c_str(),
                    "--script", script_path.c_str(), pictures.c_str(), nullptr);
            ::_exit(127);
        }
        return child;
    };
    auto error_text = [&] {
        std::ifstream in(top.root / "err.txt");
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    };

    const pid_t stuck = start("stuck.script");
    // exec keeps the PID, so the root's name begins with that of the child started above.
    const fs::path root = runtime / root_name(stuck, "");
    fs::path made;
    int status = 0;
    // Looks every 20 milliseconds, for up to a minute, until the mount point is there as well,
    // since the root exists a moment before it.
    for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
         made.empty() && std::chrono::steady_clock::now() < until;) {
        for (const auto& e : fs::directory_iterator(runtime))
            if (e.path().filename().string().rfind(root.filename().string(), 0) == 0 &&
                fs::is_directory(e.path() / kMount))
                made = e.path();
        // With WNOHANG the result is 0 while the child still runs; an early end fails here at once
        // instead of using up the minute.
        ASSERT_EQ(::waitpid(stuck, &status, WNOHANG), 0) << "ended early: " << error_text();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_FALSE(made.empty()) << "no root made";
    ::kill(stuck, SIGKILL);
    // Reaping is needed before the next run, which would otherwise find the PID still in use and
    // keep the root.
    ASSERT_EQ(::waitpid(stuck, &status, 0), stuck);
    ASSERT_TRUE(WIFSIGNALED(status));
    // Without a root left behind, the empty directory at the end would prove nothing about its
    // removal.
    ASSERT_TRUE(fs::is_directory(made / kMount)) << "SIGKILL left nothing to remove";

    const pid_t next = start("quit.script");
    ASSERT_EQ(::waitpid(next, &status, 0), next);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << error_text();
    // The path in the message is worked out only on failure, when the directory has at least one
    // entry to name.
    EXPECT_TRUE(fs::is_empty(runtime)) << fs::directory_iterator(runtime)->path();
    // Removing the roots must not reach through the mount point into the pictures themselves.
    EXPECT_TRUE(fs::is_directory(pictures / "sub"));
}

} // namespace
