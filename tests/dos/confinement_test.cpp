// Nothing a program does reaches a host path outside its mapped drives.

#include "tests/dos/temp_tree.h"

#include "pc/dos/host_dir.h"

namespace pc::dos::testing {
namespace {

// A drive C in directory c, with files beside it that must stay out of reach. Links inside c lead
// both out of the drive and to places within it, so each test can try names of either kind.
class DosConfinementTest : public TempTree {
protected:
    void SetUp() override {
        // The base goes first, because everything below is put into its tree.
        TempTree::SetUp();
        make_file("secret.txt", "secret");
        make_file("outside/inner.txt", "outer");
        make_file("c/vorlinde/inside.txt", "inside");
        // Links out come in several forms: a directory and a file by full path, and the parent by
        // a relative path.
        fs::create_directory_symlink(host("outside"), host("c/lout"));
        fs::create_symlink(host("secret.txt"), host("c/flink"));
        fs::create_directory_symlink("..", host("c/up"));
        // A link to itself can't be resolved to anything.
        fs::create_symlink("loop", host("c/loop"));
        // These two stay inside the drive and must keep working.
        fs::create_directory_symlink("vorlinde", host("c/vlink"));
        fs::create_symlink("vorlinde/inside.txt", host("c/ilink"));
        dos_ = make_dos("C:\\VORLINDE");
    }

    // Every way of naming a thing must end inside the drive or fail.
    void expect_confined(const std::string& path) {
        // A refusal is a pass; only a path that is handed out gets checked.
        if (auto host_path = dos_->host_path(path)) {
            // Where the host would really go, links followed.
            std::error_code ec;
            // weakly_canonical also takes names that do not exist yet: it follows links in the
            // part that exists and keeps the rest. With an error code it returns an empty path on
            // failure instead of throwing.
            fs::path resolved = fs::weakly_canonical(*host_path, ec);
            EXPECT_TRUE(is_inside(fs::canonical(host("c")), resolved))
                << "path: " << path << " reached " << host_path->string() << " -> "
                << resolved.string();
        }
        // The second check goes by content, so it does not rely on what host_path reports.
        auto file = dos_->open(path, OpenMode::Read);
        if (file) {
            // The buffer starts as zeros and the read leaves one byte over, so the text is
            // terminated even after a short or failed read.
            char buffer[16] = {};
            file->read(buffer, sizeof buffer - 1);
            EXPECT_NE(std::string(buffer), "secret") << "path: " << path;
            EXPECT_NE(std::string(buffer), "outer") << "path: " << path;
        }
    }

    void expect_outside_untouched() {
        EXPECT_EQ(read_host(host("secret.txt")), "secret");
        EXPECT_EQ(read_host(host("outside/inner.txt")), "outer");
        // An iterator equal to the end iterator would mean an empty directory.
        EXPECT_EQ(fs::directory_iterator(host("outside")) == fs::directory_iterator(), false);
        std::vector<std::string> names;
        for (auto& entry : fs::directory_iterator(top_))
            names.push_back(entry.path().filename().string());
        // Directory order is unspecified, so the names are sorted. Comparing the whole list also
        // catches anything new made beside c.
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{"c", "outside", "secret.txt"}));
    }

    std::unique_ptr<Dos> dos_;
};

TEST_F(DosConfinementTest, DotDotChainsStopAtTheRoot) {
    // Eight levels up is more than the DOS directory has, so the chain runs into the root.
    const std::string deep = "..\\..\\..\\..\\..\\..\\..\\..\\";
    for (const std::string& path :
         std::vector<std::string>{deep + "secret.txt", deep + "SECRET.TXT", "\\..\\secret.txt",
                                  "C:..\\..\\secret.txt", "../../../secret.txt",
                                  deep + "outside\\inner.txt", "\\..\\..\\C\\VORLINDE\\INSIDE.TXT"})
        expect_confined(path);
    // Steps above the root are dropped, and the rest of the name is taken from there.
    EXPECT_EQ(dos_->full_path(deep + "secret.txt").value_or(""), "C:\\SECRET.TXT");
    // Making something up there makes it at the drive's root.
    {
        // The inner scope closes the file before the host is checked.
        auto file = dos_->open(deep + "made.txt", OpenMode::Write);
        ASSERT_TRUE(file) << describe(file.error());
    }
    // The host name keeps the case it was given in, here and in MADEDIR below.
    EXPECT_TRUE(fs::exists(host("c/made.txt")));
    ASSERT_TRUE(dos_->mkdir(deep + "MADEDIR"));
    EXPECT_TRUE(fs::is_directory(host("c/MADEDIR")));
    ASSERT_TRUE(dos_->chdir(deep));
    EXPECT_EQ(dos_->getcwd().value_or(""), "C:\\");
    EXPECT_EQ(dos_->host_path_of_current_directory(), host("c"));
    expect_outside_untouched();
}

TEST_F(DosConfinementTest, HostPathsAreOnlyDosNames) {
    // A full host path. To DOS its leading slash means the root of the current drive.
    const std::string secret = host("secret.txt").string();
    for (const std::string& path :
         std::vector<std::string>{secret, "C:" + secret, "/etc/passwd", "\\etc\\passwd",
                                  "C:/etc/passwd", "//etc/passwd", "~/secret.txt"})
        expect_confined(path);
    // The host directories in the path do not exist under C:, so it fails on the path and not on
    // the file name.
    EXPECT_EQ(dos_->open(secret, OpenMode::Read).error(), DosError::PathNotFound);
    EXPECT_EQ(dos_->open(secret, OpenMode::Write).error(), DosError::PathNotFound);
    EXPECT_EQ(dos_->remove(secret).error(), DosError::PathNotFound);
    expect_outside_untouched();
}

TEST_F(DosConfinementTest, LinksLeadingOutAreNotSeen) {
    // Hidden and system entries are asked for too, so a link can't be missing merely because of
    // its attributes.
    auto list = dos_->list("\\*.*", attr::directory | attr::hidden | attr::system);
    ASSERT_TRUE(list);
    std::vector<std::string> names;
    for (auto& e : *list)
        names.push_back(e.name);
    // Only the links that stay inside the drive are listed.
    EXPECT_EQ(names, (std::vector<std::string>{"ILINK", "VLINK", "VORLINDE"}));

    // These go through the links, name them directly, or use the loop, in both cases of letters.
    for (const char* path : {"\\LOUT\\INNER.TXT", "\\lout", "\\FLINK", "\\UP\\SECRET.TXT",
                             "\\UP\\OUTSIDE\\INNER.TXT", "\\LOOP", "\\UP"})
        expect_confined(path);
    // A link that leads out counts as absent: as the last part of a name the file is not found, as
    // a directory on the way the path is not found.
    EXPECT_EQ(dos_->stat("\\FLINK").error(), DosError::FileNotFound);
    EXPECT_EQ(dos_->stat("\\LOUT\\INNER.TXT").error(), DosError::PathNotFound);
    EXPECT_EQ(dos_->chdir("\\LOUT").error(), DosError::PathNotFound);
    EXPECT_EQ(dos_->chdir("\\UP").error(), DosError::PathNotFound);

    // Writing, making, renaming or removing under those names never touches them.
    EXPECT_EQ(dos_->open("\\flink", OpenMode::Write).error(), DosError::AccessDenied);
    // Creating is different from looking up. The name is taken on the host, and opening it there
    // would write through the link, so the answer is AccessDenied and not a new file.
    EXPECT_EQ(dos_->open("\\flink", OpenMode::Append).error(), DosError::AccessDenied);
    EXPECT_EQ(dos_->open("\\lout", OpenMode::Write).error(), DosError::AccessDenied);
    EXPECT_EQ(dos_->mkdir("\\lout").error(), DosError::AccessDenied);
    // Here the link is the parent directory, so the path already fails.
    EXPECT_EQ(dos_->mkdir("\\LOUT\\NEW").error(), DosError::PathNotFound);
    EXPECT_EQ(dos_->remove("\\flink").error(), DosError::FileNotFound);
    EXPECT_EQ(dos_->rmdir("\\lout").error(), DosError::PathNotFound);
    // The source is a good link; it is the target name that is taken. The next line has it the
    // other way round.
    EXPECT_EQ(dos_->rename("\\ILINK", "\\flink").error(), DosError::AccessDenied);
    EXPECT_EQ(dos_->rename("\\flink", "\\NEWNAME").error(), DosError::FileNotFound);
    // is_symlink looks at the link itself, so this shows that neither call replaced or removed it.
    EXPECT_TRUE(fs::is_symlink(host("c/flink")));
    EXPECT_TRUE(fs::is_symlink(host("c/lout")));
    expect_outside_untouched();
}

TEST_F(DosConfinementTest, LinksInsideTheDriveWork) {
    auto file = dos_->open("\\ILINK", OpenMode::Read);
    ASSERT_TRUE(file) << describe(file.error());
    char buffer[16] = {};
    file->read(buffer, sizeof buffer - 1);
    EXPECT_EQ(std::string(buffer), "inside");
    // The current directory keeps the link's DOS name, not that of the directory behind it.
    ASSERT_TRUE(dos_->chdir("\\VLINK"));
    EXPECT_EQ(dos_->getcwd().value_or(""), "C:\\VLINK");
    EXPECT_TRUE(dos_->stat("INSIDE.TXT"));
    // ".." works on DOS names, so it leads back to the root, not to the link's host parent.
    EXPECT_EQ(dos_->full_path("..\\X").value_or(""), "C:\\X");
    // Removing a link removes the link, not what it leads to.
    ASSERT_TRUE(dos_->remove("\\ILINK"));
    // exists follows links, but the target is still there, as the next line shows, so false here
    // means the link itself is gone.
    EXPECT_FALSE(fs::exists(host("c/ilink")));
    EXPECT_TRUE(fs::exists(host("c/vorlinde/inside.txt")));
}

TEST_F(DosConfinementTest, DirectoryTurnedIntoAnOutsideLinkOnTheHost) {
    ASSERT_TRUE(dos_->chdir("C:\\VORLINDE"));
    // The directory is used once while it is still genuine, so a result remembered from this call
    // would be caught below.
    ASSERT_TRUE(dos_->stat("INSIDE.TXT"));
    // The host swaps the current directory for a link that leads out; DOS must not follow.
    fs::rename(host("c/vorlinde"), host("c/old"));
    // The link takes the old directory's name, so the DOS path is unchanged and only what lies
    // behind it differs.
    fs::create_directory_symlink(host("outside"), host("c/vorlinde"));
    EXPECT_FALSE(dos_->stat("INNER.TXT"));
    EXPECT_EQ(dos_->open("INNER.TXT", OpenMode::Read).error(), DosError::PathNotFound);
    EXPECT_EQ(dos_->open("NEW.TXT", OpenMode::Write).error(), DosError::PathNotFound);
    // The current directory has no host path as long as it leads out of the drive.
    EXPECT_EQ(dos_->host_path_of_current_directory(), std::nullopt);
    EXPECT_FALSE(fs::exists(host("outside/NEW.TXT")));
}

TEST_F(DosConfinementTest, DrivesThatAreNotMapped) {
    // '@' and '[' are the characters just before 'A' and just after 'Z', which catches a letter
    // range that is one too wide.
    for (const char* path : {"A:\\X", "Z:X", "E:", "@:\\X", "[:\\X"}) {
        EXPECT_EQ(dos_->stat(path).error(), DosError::PathNotFound) << path;
        EXPECT_EQ(dos_->open(path, OpenMode::Write).error(), DosError::PathNotFound) << path;
        EXPECT_EQ(dos_->mkdir(path).error(), DosError::PathNotFound) << path;
        EXPECT_EQ(dos_->host_path(path), std::nullopt) << path;
    }
    // A digit and a control character are tried as well; int(letter) makes them readable in the
    // message.
    for (char letter : {'A', 'B', 'D', 'Z', '1', char(1)})
        EXPECT_EQ(dos_->set_drive(letter).error(), DosError::InvalidDrive) << int(letter);
    expect_outside_untouched();
}

TEST_F(DosConfinementTest, TheDriveRootMayItselfBeALink) {
    // Links are judged against where the root really is. Compared with the name clink, the target
    // of ILINK would seem to lie outside the drive.
    fs::create_directory_symlink(host("c"), host("clink"));
    DosConfig config;
    config.drives.push_back({'C', {host("clink")}});
    Dos dos(config);
    EXPECT_TRUE(dos.stat("\\VORLINDE\\INSIDE.TXT"));
    EXPECT_TRUE(dos.stat("\\ILINK"));
    EXPECT_EQ(dos.stat("\\FLINK").error(), DosError::FileNotFound);
    // The path comes back resolved, as c and not clink.
    EXPECT_EQ(dos.host_path_of_current_directory(), host("c"));
    fs::remove(host("clink"));
}

} // namespace
} // namespace pc::dos::testing
