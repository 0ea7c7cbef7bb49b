/*
 * Follows DOS paths from their text to files on the host, over two mapped drives and a start
 * directory below the root of C. The fixture fills a temporary tree with names in mixed case, too
 * long or with blanks, so that matching, cutting and aliasing all come into play. The tests then
 * put paths to a Dos over that tree and compare the full path, the host path or the error. It
 * keeps a current drive and a directory for each drive, so later checks in a test can rest on
 * earlier changes.
 */
#include "tests/dos/temp_tree.h"

namespace pc::dos::testing {
namespace {

class DosPathsTest : public TempTree {
protected:
    // The base goes first because host() needs the temporary directory. The tree is filled before
    // the Dos is built, since a start directory that cannot be entered would be replaced by the
    // root.
    void SetUp() override {
        TempTree::SetUp();
        make_file("c/readme.txt", "hello");
        make_file("c/longfile.txt");
        make_file("c/longername.iff");
        make_file("c/Mixed.Case");
        make_dir("c/my pictures");
        make_file("c/vorlinde/Pics/a.iff", "picture");
        make_file("d/data.bin");
        DosConfig config;
        config.drives.push_back({'C', {host("c")}});
        // The letter is given in lower case on purpose; the answers below must still say D.
        config.drives.push_back({'d', {host("d")}});
        config.start_directory = "C:\\VORLINDE";
        dos_ = std::make_unique<Dos>(config);
    }
    std::unique_ptr<Dos> dos_;
};

// Turns a kind into the word used in the table. A value outside the three gives "?", which no row
// expects, so the comparison fails.
const char* kind_name(FileStatus::Kind kind) {
    switch (kind) {
    case FileStatus::Kind::Regular: return "file";
    case FileStatus::Kind::Directory: return "dir";
    case FileStatus::Kind::Device: return "device";
    }
    return "?";
}

TEST_F(DosPathsTest, TableOfPaths) {
    struct Case {
        const char* path;
        const char* kind; // "file", "dir", "device", or nullptr for an error
        const char* full; // full path, or the expected error's number as text
    };
    const Case cases[] = {
        // relative to C:\VORLINDE, absolute, drive-relative
        {"pics\\a.iff", "file", "C:\\VORLINDE\\PICS\\A.IFF"},
        {"PICS/A.IFF", "file", "C:\\VORLINDE\\PICS\\A.IFF"},
        {"C:pics\\a.iff", "file", "C:\\VORLINDE\\PICS\\A.IFF"},
        {"c:\\Vorlinde\\Pics\\A.Iff", "file", "C:\\VORLINDE\\PICS\\A.IFF"},
        {"\\vorlinde\\pics\\..\\pics\\.\\a.iff", "file", "C:\\VORLINDE\\PICS\\A.IFF"},
        {"\\\\vorlinde\\\\pics\\a.iff", "file", "C:\\VORLINDE\\PICS\\A.IFF"},
        {"readme.txt", nullptr, "2"},
        {"\\readme.txt", "file", "C:\\README.TXT"},
        {"..\\README.TXT", "file", "C:\\README.TXT"},
        {"/ReadMe.Txt", "file", "C:\\README.TXT"},
        // ".." at the root stays at the root
        {"..\\..\\..\\README.TXT", "file", "C:\\README.TXT"},
        {"\\..\\..\\readme.txt", "file", "C:\\README.TXT"},
        {"D:..\\..\\DATA.BIN", "file", "D:\\DATA.BIN"},
        {"d:/data.bin", "file", "D:\\DATA.BIN"},
        // names cut to 8.3 as DOS cuts them
        {"\\LONGFILENAME.TXT", "file", "C:\\LONGFILE.TXT"},
        {"\\longfile.txtfile", "file", "C:\\LONGFILE.TXT"},
        // aliases of host names that are not DOS names
        {"\\LONGER~1.IFF", "file", "C:\\LONGER~1.IFF"},
        {"\\longer~1.iff", "file", "C:\\LONGER~1.IFF"},
        {"\\longername.iff", nullptr, "2"},
        {"\\MIXED~1.CAS", "file", "C:\\MIXED~1.CAS"},
        {"\\MYPICT~1", "dir", "C:\\MYPICT~1"},
        {"\\my pictures", nullptr, "3"},
        // directories themselves
        {"C:\\", "dir", "C:\\"},
        {"C:", "dir", "C:\\VORLINDE"},
        {".", "dir", "C:\\VORLINDE"},
        {"..", "dir", "C:\\"},
        {"pics\\", "dir", "C:\\VORLINDE\\PICS"},
        {"\\README.TXT\\", nullptr, "3"},
        {"\\NOSUCH\\", nullptr, "3"},
        {"D:", "dir", "D:\\"},
        // the null device in every existing directory
        {"NUL", "device", "C:\\VORLINDE\\NUL"},
        {"pics\\nul.txt", "device", "C:\\VORLINDE\\PICS\\NUL.TXT"},
        {"D:\\Nul", "device", "D:\\NUL"},
        {"\\NOSUCH\\NUL", nullptr, "3"},
        // missing pieces and refused names
        {"\\VORLINDE\\NOSUCH\\A.IFF", nullptr, "3"},
        {"\\README.TXT\\X", nullptr, "3"},
        {"\\nosuch.txt", nullptr, "2"},
        {"a*.iff", nullptr, "3"},
        {"bad|name", nullptr, "3"},
        {"a b", nullptr, "3"},
        {"\\...\\README.TXT", nullptr, "3"},
        {"x.y.z", nullptr, "3"},
        // drives that are not mapped
        {"E:\\X", nullptr, "3"},
        {"e:", nullptr, "3"},
        {"1:\\X", nullptr, "3"},
    };
    for (const Case& c : cases) {
        auto status = dos_->stat(c.path);
        // For an error row the third column is compared with the error's number, and full_path is
        // not asked at all.
        if (!c.kind) {
            ASSERT_FALSE(status) << "path: " << c.path;
            EXPECT_EQ(std::to_string(int(status.error())), c.full)
                << "path: " << c.path << " gave " << describe(status.error());
            continue;
        }
        ASSERT_TRUE(status) << "path: " << c.path << " gave " << describe(status.error());
        EXPECT_STREQ(kind_name(status->kind), c.kind) << "path: " << c.path;
        auto full = dos_->full_path(c.path);
        ASSERT_TRUE(full) << "path: " << c.path << " gave " << describe(full.error());
        EXPECT_EQ(*full, c.full) << "path: " << c.path;
    }
}

TEST_F(DosPathsTest, HostPathsFollowTheMapping) {
    EXPECT_EQ(dos_->host_path("PICS\\A.IFF"), host("c/vorlinde/Pics/a.iff"));
    EXPECT_EQ(dos_->host_path("\\LONGER~1.IFF"), host("c/longername.iff"));
    EXPECT_EQ(dos_->host_path("D:\\"), host("d"));
    // The file need not exist: the directories take their spelling from the host, and the new last
    // name keeps the one it was given.
    EXPECT_EQ(dos_->host_path("pics\\New.Txt"), host("c/vorlinde/Pics/New.Txt"));
    // A device has no host file, and a path through a missing directory leads nowhere, so both
    // give no value.
    EXPECT_EQ(dos_->host_path("NUL"), std::nullopt);
    EXPECT_EQ(dos_->host_path("\\NOSUCH\\X"), std::nullopt);
    EXPECT_EQ(dos_->host_path_of_current_directory(), host("c/vorlinde"));
}

TEST_F(DosPathsTest, AliasesStayTheSameAndOpenTheFile) {
    // Added after the Dos was built, so the listing has to pick it up. Both long names shorten to
    // LONGER, and the numbers tell them apart.
    make_file("c/longername2.iff", "second");
    auto first = dos_->list("\\LONG*.*", 0);
    ASSERT_TRUE(first);
    // The wider pattern checks that alias numbers belong to the directory and not to the matches
    // of one search; otherwise a name from one listing could open another file.
    auto again = dos_->list("\\*.*", 0);
    ASSERT_TRUE(again);
    std::vector<std::string> names, names_again;
    for (auto& e : *first)
        names.push_back(e.name);
    for (auto& e : *again)
        if (e.name.rfind("LONG", 0) == 0)
            names_again.push_back(e.name);
    EXPECT_EQ(names, (std::vector<std::string>{"LONGER~1.IFF", "LONGER~2.IFF", "LONGFILE.TXT"}));
    EXPECT_EQ(names, names_again);
    auto file = dos_->open("\\LONGER~2.IFF", OpenMode::Read);
    ASSERT_TRUE(file) << describe(file.error());
    char buffer[16] = {};
    // The read stops at the six bytes of "second", and the zeros left in the buffer end the
    // string.
    EXPECT_EQ(file->read(buffer, sizeof buffer), 6u);
    EXPECT_EQ(std::string(buffer), "second");
}

TEST_F(DosPathsTest, CollidingHostNamesGetOneNameEach) {
    // Needs a host file system that tells upper from lower case; elsewhere this would overwrite
    // a.iff and leave a single entry.
    make_file("c/vorlinde/Pics/A.IFF", "upper");
    // "A.IFF" sorts before "a.iff", so it keeps the name and "a.iff" gets an alias.
    auto list = dos_->list("PICS\\*.*", 0);
    ASSERT_TRUE(list);
    ASSERT_EQ(list->size(), 2u);
    EXPECT_EQ((*list)[0].name, "A.IFF");
    EXPECT_EQ((*list)[1].name, "A~1.IFF");
    EXPECT_EQ(dos_->host_path("PICS\\A~1.IFF"), host("c/vorlinde/Pics/a.iff"));
}

TEST_F(DosPathsTest, NewNamesKeepTheirCaseOnTheHost) {
    ASSERT_TRUE(dos_->mkdir("SEQUENCE"));
    // The parent is found in another case than it was made in, so Frames must land in SEQUENCE and
    // not in a second directory.
    ASSERT_TRUE(dos_->mkdir("sequence\\Frames"));
    EXPECT_TRUE(fs::is_directory(host("c/vorlinde/SEQUENCE/Frames")));
    {
        auto file = dos_->open("sequence\\Demo.Seq", OpenMode::Write);
        ASSERT_TRUE(file);
    }
    EXPECT_TRUE(fs::exists(host("c/vorlinde/SEQUENCE/Demo.Seq")));
    // An existing name is reused whatever case it is written in.
    {
        auto file = dos_->open("SEQUENCE\\DEMO.SEQ", OpenMode::Write);
        ASSERT_TRUE(file);
    }
    // On the host the two spellings would be separate files, so the absence of this one shows that
    // Demo.Seq was reused.
    EXPECT_FALSE(fs::exists(host("c/vorlinde/SEQUENCE/DEMO.SEQ")));
    // A long name is cut to 8.3 before it is made.
    {
        auto file = dos_->open("\\LongFileName.Text", OpenMode::Write);
        ASSERT_TRUE(file);
    }
    EXPECT_TRUE(fs::exists(host("c/LongFile.Tex")));
}

TEST_F(DosPathsTest, CurrentDirectoriesPerDrive) {
    EXPECT_EQ(dos_->current_drive(), 'C');
    EXPECT_EQ(dos_->getcwd().value_or(""), "C:\\VORLINDE");
    make_dir("d/work/deep");
    // chdir on another drive changes that drive's directory, not the current drive.
    ASSERT_TRUE(dos_->chdir("D:\\work\\deep"));
    EXPECT_EQ(dos_->current_drive(), 'C');
    EXPECT_EQ(dos_->getcwd('D').value_or(""), "D:\\WORK\\DEEP");
    EXPECT_EQ(dos_->getcwd('d').value_or(""), "D:\\WORK\\DEEP");
    ASSERT_TRUE(dos_->set_drive('d'));
    EXPECT_EQ(dos_->current_drive(), 'D');
    EXPECT_EQ(dos_->getcwd().value_or(""), "D:\\WORK\\DEEP");
    // X.TXT does not exist on either drive; the full path comes from the drive's own directory.
    // From D:\WORK\DEEP, ".." leads to D:\WORK, while C: still starts at C:\VORLINDE.
    EXPECT_EQ(dos_->full_path("..\\X.TXT").value_or(""), "D:\\WORK\\X.TXT");
    EXPECT_EQ(dos_->full_path("C:X.TXT").value_or(""), "C:\\VORLINDE\\X.TXT");
    ASSERT_TRUE(dos_->chdir(".."));
    EXPECT_EQ(dos_->getcwd().value_or(""), "D:\\WORK");
    ASSERT_TRUE(dos_->chdir("\\..\\.."));
    EXPECT_EQ(dos_->getcwd().value_or(""), "D:\\");

    EXPECT_EQ(dos_->chdir("NOSUCH").error(), DosError::PathNotFound);
    // The path exists but is a file, which chdir reports like a missing directory.
    EXPECT_EQ(dos_->chdir("C:\\README.TXT").error(), DosError::PathNotFound);
    EXPECT_EQ(dos_->chdir("E:\\").error(), DosError::PathNotFound);
    // Calls that take just a drive letter report an invalid drive, whereas chdir above reports the
    // same unmapped letter as a path not found.
    EXPECT_EQ(dos_->set_drive('E').error(), DosError::InvalidDrive);
    EXPECT_EQ(dos_->getcwd('E').error(), DosError::InvalidDrive);
    // None of the failed calls may have moved the current drive.
    EXPECT_EQ(dos_->current_drive(), 'D');
    EXPECT_EQ(dos_->drives(), (std::vector<char>{'C', 'D'}));
}

TEST_F(DosPathsTest, StartDirectoryThatCannotBeEnteredGivesTheRoot) {
    auto dos = make_dos("C:\\NOSUCH");
    EXPECT_EQ(dos->getcwd().value_or(""), "C:\\");
    // An unmapped drive in the start directory does not prevent construction; the mapped C becomes
    // current.
    auto other = make_dos("Q:\\");
    EXPECT_EQ(other->current_drive(), 'C');
}

} // namespace
} // namespace pc::dos::testing
