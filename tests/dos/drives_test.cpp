/*
 * Checks how the emulated DOS lays drive letters, floppy disks, mounts and PATH over host
 * directories, and how mkdir, rmdir, remove and rename change what lies below them. The larger
 * tests build a small tree of host files, describe the drives in a DosConfig, construct a Dos from
 * it and then compare its answers with the host's own view; the rest take a ready Dos from
 * make_dos. Host names are often lower case while the DOS names are upper case, so lookups have to
 * ignore case. Steps within a test depend on their order, because the current directory, the
 * current disk and the files carry over from one check to the next.
 */
#include "tests/dos/temp_tree.h"

namespace pc::dos::testing {
namespace {

using DosDrivesTest = TempTree;

// Three host directories act as the disks of one drive, two from the 'A' entry and the third from
// the 'a' entry. The disk index runs 0, 1, 2 and then back to 0.
TEST_F(DosDrivesTest, FloppyDisksChangeInTurn) {
    make_file("disk1/install.001", "one");
    make_file("disk1/setup/x.txt");
    make_file("disk2/install.002", "two");
    make_file("disk3/install.003", "three");
    make_dir("c");
    DosConfig config;
    config.drives.push_back({'C', {host("c")}});
    config.drives.push_back({'A', {host("disk1"), host("disk2")}});
    config.drives.push_back({'a', {host("disk3")}}); // a repeated letter adds a disk
    // SETUP exists on disk1 alone, so the change to disk2 cannot keep it as the current directory.
    config.start_directory = "A:\\SETUP";
    Dos dos(config);
    EXPECT_EQ(dos.first_floppy(), 'A');
    EXPECT_EQ(dos.disk_count('A'), 3);
    EXPECT_EQ(dos.current_drive(), 'A');
    EXPECT_EQ(dos.getcwd().value_or(""), "A:\\SETUP");
    // The leading backslash starts at the root, so the file is found although SETUP is current.
    EXPECT_TRUE(dos.stat("\\INSTALL.001"));

    // C has a single disk, so there is no next one, and B is not configured. Both calls report
    // failure instead of leaving the drive state changed.
    EXPECT_FALSE(dos.next_disk('C'));
    EXPECT_FALSE(dos.next_disk('B'));
    ASSERT_TRUE(dos.next_disk('a'));
    EXPECT_EQ(dos.current_disk('A'), 1);
    // A new disk: its root is the current directory, the old disk's files are gone.
    EXPECT_EQ(dos.getcwd().value_or(""), "A:\\");
    EXPECT_EQ(dos.stat("INSTALL.001").error(), DosError::FileNotFound);
    auto file = dos.open("install.002", OpenMode::Read);
    ASSERT_TRUE(file);
    char buffer[8] = {};
    // At most seven bytes are asked for, so the eighth keeps its zero and ends the string built
    // from the buffer.
    file->read(buffer, 7);
    EXPECT_EQ(std::string(buffer), "two");
    EXPECT_EQ(dos.host_path_of_current_directory(), host("disk2"));

    ASSERT_TRUE(dos.next_disk('A'));
    EXPECT_TRUE(dos.stat("INSTALL.003"));
    // After the last disk comes the first again.
    ASSERT_TRUE(dos.next_disk('A'));
    EXPECT_EQ(dos.current_disk('A'), 0);
    EXPECT_TRUE(dos.stat("INSTALL.001"));
}

// A letter with no drive behind it has 0 disks, which is an ordinary answer and not an error.
TEST_F(DosDrivesTest, NoFloppyWithOneDiskEach) {
    auto dos = make_dos();
    EXPECT_EQ(dos->first_floppy(), std::nullopt);
    EXPECT_EQ(dos->disk_count('C'), 1);
    EXPECT_EQ(dos->disk_count('A'), 0);
}

// The second argument of make_dos becomes PATH. Variable names ignore case, an unset variable
// gives nullopt, and an empty path counts as unset, not as an empty value.
TEST_F(DosDrivesTest, PathEnvironment) {
    auto dos = make_dos("C:\\", "C:\\;C:\\BIN");
    EXPECT_EQ(dos->getenv("PATH"), "C:\\;C:\\BIN");
    EXPECT_EQ(dos->getenv("path"), "C:\\;C:\\BIN");
    EXPECT_EQ(dos->getenv("COMSPEC"), std::nullopt);
    EXPECT_EQ(make_dos("C:\\", "")->getenv("PATH"), std::nullopt);
}

// The search takes the first match in order: the current directory, then the PATH entries from
// left to right. vrlndpc.hlp lies in vorlinde, in later and on D, and VORLINDE wins because it is
// named first.
TEST_F(DosDrivesTest, SearchPathLooksHereThenAlongPath) {
    make_file("c/work/readme.txt");
    make_file("c/first/other.hlp");
    make_file("c/vorlinde/vrlndpc.hlp");
    make_file("c/later/vrlndpc.hlp");
    make_dir("c/dirname/vrlndpc.hlp"); // a directory of that name is not a file
    make_file("d/tools/vrlndpc.hlp");
    make_dir("d");
    DosConfig config;
    config.drives.push_back({'C', {host("c")}});
    config.drives.push_back({'D', {host("d")}});
    config.start_directory = "C:\\WORK";
    // Entries that must not stop the search: a missing directory, an empty entry between two
    // semicolons, and DIRNAME, where the name belongs to a directory. The blanks and the trailing
    // backslash around C:\FIRST have to be dropped, or OTHER.HLP would not come out as
    // C:\FIRST\OTHER.HLP.
    config.path = "C:\\NOSUCH;;C:\\DIRNAME; C:\\FIRST\\ ;c:\\vorlinde;C:\\LATER;D:\\TOOLS";
    Dos dos(config);
    EXPECT_EQ(dos.search_path("vrlndpc.hlp"), "C:\\VORLINDE\\VRLNDPC.HLP");
    EXPECT_EQ(dos.search_path("OTHER.HLP"), "C:\\FIRST\\OTHER.HLP");
    EXPECT_EQ(dos.search_path("readme.txt"), "C:\\WORK\\README.TXT"); // here first
    EXPECT_EQ(dos.search_path("missing.hlp"), std::nullopt);
    EXPECT_EQ(dos.search_path(""), std::nullopt);
    // A name with a directory or drive is taken exactly so.
    EXPECT_EQ(dos.search_path("D:\\TOOLS\\VRLNDPC.HLP"), "D:\\TOOLS\\VRLNDPC.HLP");
    // A leading backslash is enough to make the name explicit. The root has no such file, so the
    // answer is nullopt although PATH would lead to one.
    EXPECT_EQ(dos.search_path("\\vrlndpc.hlp"), std::nullopt);
    // The file appears after the same name was already searched for. The next search has to look
    // at the host again, where the current directory now comes before VORLINDE.
    make_file("c/work/vrlndpc.hlp");
    EXPECT_EQ(dos.search_path("VRLNDPC.HLP"), "C:\\WORK\\VRLNDPC.HLP");
}

// Makes a small tree, provokes the refusals and then takes the tree away. The refused calls must
// change nothing, since the steps after the loop still need PROG, PICS and file.txt.
TEST_F(DosDrivesTest, MakeAndRemoveDirectories) {
    auto dos = make_dos();
    make_file("c/file.txt");
    ASSERT_TRUE(dos->mkdir("C:\\PROG"));
    // Without a drive letter the path goes to the current drive, and the trailing backslash is
    // ignored.
    ASSERT_TRUE(dos->mkdir("\\PROG\\PICS\\"));
    EXPECT_TRUE(fs::is_directory(host("c/PROG/PICS")));
    struct Case {
        const char* what;
        Result<void> result;
        DosError error;
    };
    // PICS is empty, so being the current directory is the one reason left to refuse its removal.
    // PROG is refused because it still holds PICS.
    ASSERT_TRUE(dos->chdir("\\PROG\\PICS"));
    // The calls run here, in the order written, while the array is filled; the loop below compares
    // stored results. For remove, a missing file in an existing directory is FileNotFound, while a
    // missing directory on the way is PathNotFound.
    const Case cases[] = {
        {"mkdir existing", dos->mkdir("\\PROG"), DosError::AccessDenied},
        {"mkdir over a file", dos->mkdir("\\file.txt"), DosError::AccessDenied},
        {"mkdir without parent", dos->mkdir("\\A\\B"), DosError::PathNotFound},
        {"mkdir root", dos->mkdir("C:\\"), DosError::AccessDenied},
        {"mkdir nul", dos->mkdir("NUL"), DosError::AccessDenied},
        {"mkdir refused name", dos->mkdir("\\A*B"), DosError::PathNotFound},
        {"rmdir current", dos->rmdir("\\PROG\\PICS"), DosError::RemoveCurrentDirectory},
        {"rmdir not empty", dos->rmdir("\\PROG"), DosError::AccessDenied},
        {"rmdir root", dos->rmdir("\\"), DosError::AccessDenied},
        {"rmdir missing", dos->rmdir("\\NOSUCH"), DosError::PathNotFound},
        {"rmdir a file", dos->rmdir("\\FILE.TXT"), DosError::PathNotFound},
        {"remove a directory", dos->remove("\\PROG"), DosError::AccessDenied},
        {"remove missing", dos->remove("\\NOSUCH.TXT"), DosError::FileNotFound},
        {"remove in missing dir", dos->remove("\\NODIR\\X.TXT"), DosError::PathNotFound},
        {"remove nul", dos->remove("NUL"), DosError::AccessDenied},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.result.error(), c.error) << c.what << " gave " << describe(c.result.error());
    // PICS has to be left first, as the same rmdir failed above while it was current. The relative
    // name then resolves against C:\PROG.
    ASSERT_TRUE(dos->chdir(".."));
    ASSERT_TRUE(dos->rmdir("pics"));
    EXPECT_FALSE(fs::exists(host("c/PROG/PICS")));
    ASSERT_TRUE(dos->remove("\\file.txt"));
    EXPECT_FALSE(fs::exists(host("c/file.txt")));
}

// The DOS layer has to check this itself: a POSIX host decides deletion by the directory's
// permissions, so it would let a write-protected file go.
TEST_F(DosDrivesTest, ReadOnlyFilesCannotBeRemoved) {
    auto dos = make_dos();
    make_file("c/keep.txt");
    fs::permissions(host("c/keep.txt"), fs::perms::owner_write, fs::perm_options::remove);
    EXPECT_EQ(dos->remove("KEEP.TXT").error(), DosError::AccessDenied);
    EXPECT_TRUE(fs::exists(host("c/keep.txt")));
}

// A rename may move a file between directories of one drive. An existing target, another drive, a
// missing source and a missing target directory are refused with four different errors.
TEST_F(DosDrivesTest, RenameFilesAndDirectories) {
    make_file("c/old.txt", "contents");
    make_file("c/other.txt");
    make_file("c/tree/sub/x.txt");
    make_dir("d");
    DosConfig config;
    config.drives.push_back({'C', {host("c")}});
    config.drives.push_back({'D', {host("d")}});
    config.start_directory = "C:\\TREE\\SUB";
    Dos dos(config);
    ASSERT_TRUE(dos.rename("\\OLD.TXT", "\\New.Txt"));
    // The host file keeps the spelling it was given, New.Txt, while the calls after this find it
    // as NEW.TXT.
    EXPECT_EQ(read_host(host("c/New.Txt")), "contents");
    EXPECT_EQ(dos.rename("\\NEW.TXT", "\\OTHER.TXT").error(), DosError::AccessDenied);
    EXPECT_EQ(dos.rename("\\NEW.TXT", "D:\\NEW.TXT").error(), DosError::NotSameDevice);
    EXPECT_EQ(dos.rename("\\GONE.TXT", "\\X.TXT").error(), DosError::FileNotFound);
    EXPECT_EQ(dos.rename("\\NEW.TXT", "\\NODIR\\X.TXT").error(), DosError::PathNotFound);
    ASSERT_TRUE(dos.rename("\\NEW.TXT", "\\TREE\\MOVED.TXT"));
    EXPECT_TRUE(fs::exists(host("c/tree/MOVED.TXT")));
    // The current directory follows its renamed parent.
    ASSERT_TRUE(dos.rename("\\TREE", "\\BRANCH"));
    EXPECT_EQ(dos.getcwd().value_or(""), "C:\\BRANCH\\SUB");
    // A relative lookup shows that the current directory still leads to the moved host directory,
    // beyond the text that getcwd returns.
    EXPECT_TRUE(dos.stat("X.TXT"));
}

// The launcher starts a program in the DOS directory that shows the host's current one.
TEST_F(DosDrivesTest, HostDirectoriesSeenAsDosDirectories) {
    make_file("c/vorlinde/picture/a.iff");
    make_file("c/Long Directory Name/x.txt");
    make_file("c/inner/deep/y.txt");
    make_dir("d");
    make_dir("outside");
    DosConfig config;
    config.drives.push_back({'C', {host("c")}});
    // A drive inside another one: the deeper root shows it.
    config.drives.push_back({'D', {host("c/inner")}});
    Dos dos(config);
    struct Case {
        const char* host;
        std::optional<std::string> dos;
    };
    // Dots are resolved before the drives are compared, so vorlinde/./picture/.. becomes
    // C:\VORLINDE. The long name loses its blanks, keeps six characters and gains a number:
    // LONGDI~1. c/inner/deep lies under both roots and comes out as D:\DEEP, not C:\INNER\DEEP.
    const Case cases[] = {
        {"c", "C:\\"},
        {"c/vorlinde", "C:\\VORLINDE"},
        {"c/vorlinde/picture", "C:\\VORLINDE\\PICTURE"},
        {"c/vorlinde/./picture/..", "C:\\VORLINDE"},
        {"c/Long Directory Name", "C:\\LONGDI~1"},
        {"c/inner/deep", "D:\\DEEP"},
        {"c/vorlinde/picture/a.iff", std::nullopt}, // a file is no directory
        {"outside", std::nullopt},
        {"d", std::nullopt},
        {"c/missing", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(dos.dos_directory_of(host(c.host)), c.dos) << c.host;
    // The alias leads back to the same host directory.
    ASSERT_TRUE(dos.chdir("C:\\LONGDI~1"));
    EXPECT_EQ(dos.host_path_of_current_directory(), fs::canonical(host("c/Long Directory Name")));
}

// A host directory mounted as P:\PICTURE: seen and read through the mount point, never
// written, and nothing of the empty directory under it shows.
TEST_F(DosDrivesTest, MountedDirectoryShowsAtItsMountPointReadOnly) {
    make_file("pics/a.iff", "picture a");
    make_file("pics/sub/b.iff");
    // The mount point is also a real directory below the drive's root. It stays empty, so whatever
    // a listing of it shows must come from pics.
    make_dir("p/PICTURE");
    DosConfig config;
    config.drives.push_back({'C', {host("c")}});
    make_dir("c");
    config.drives.push_back({'P', {host("p")}, true, DriveMapping::Mount{"PICTURE", host("pics")}});
    config.start_directory = "P:\\";
    Dos dos(config);
    // A failed listing becomes an empty vector, which matches none of the expected lists, so the
    // failure still shows.
    auto names = [&](std::string_view pattern) {
        std::vector<std::string> out;
        for (const DirEntry& e :
             dos.list(pattern, attr::directory).value_or(std::vector<DirEntry>{}))
            out.push_back(e.name);
        return out;
    };
    EXPECT_EQ(names("P:\\*.*"), (std::vector<std::string>{"PICTURE"}));
    // The mounted directory lists like a subdirectory, with the dot entries that the root's
    // listing lacks.
    EXPECT_EQ(names("P:\\PICTURE\\*.*"), (std::vector<std::string>{".", "..", "A.IFF", "SUB"}));
    EXPECT_EQ(names("\\picture\\sub\\*.*"), (std::vector<std::string>{".", "..", "B.IFF"}));
    ASSERT_TRUE(dos.stat("P:\\PICTURE"));
    EXPECT_TRUE(dos.stat("P:\\PICTURE")->is_directory());
    auto file = dos.open("\\PICTURE\\A.IFF", OpenMode::Read);
    ASSERT_TRUE(file);
    char buffer[16] = {};
    EXPECT_EQ(file->read(buffer, 15), 9u);
    EXPECT_EQ(std::string(buffer), "picture a");
    ASSERT_TRUE(dos.chdir("P:\\PICTURE\\SUB"));
    EXPECT_EQ(dos.getcwd().value_or(""), "P:\\PICTURE\\SUB");
    EXPECT_EQ(dos.host_path_of_current_directory(), fs::canonical(host("pics/sub")));
    // Going up from SUB stays in DOS terms and arrives at the mount point on P, although the host
    // parent is pics.
    EXPECT_EQ(dos.full_path("..\\A.IFF").value_or(""), "P:\\PICTURE\\A.IFF");

    // NEW.IFF does not exist, so the protection has to be checked before a host file is created.
    // The host checks further down confirm that neither pics nor the directory under the mount
    // point was touched.
    EXPECT_EQ(dos.open("\\PICTURE\\NEW.IFF", OpenMode::Write).error(), DosError::WriteProtected);
    EXPECT_EQ(dos.open("\\PICTURE\\A.IFF", OpenMode::Append).error(), DosError::WriteProtected);
    EXPECT_EQ(dos.mkdir("\\PICTURE\\NEW").error(), DosError::WriteProtected);
    EXPECT_EQ(dos.remove("\\PICTURE\\A.IFF").error(), DosError::WriteProtected);
    EXPECT_EQ(dos.rename("\\PICTURE\\A.IFF", "\\PICTURE\\C.IFF").error(), DosError::WriteProtected);
    EXPECT_TRUE(dos.open("\\PICTURE\\NUL", OpenMode::Write)); // the null device takes anything
    EXPECT_EQ(read_host(host("pics/a.iff")), "picture a");
    EXPECT_FALSE(fs::exists(host("pics/NEW.IFF")));
    EXPECT_TRUE(fs::is_empty(host("p/PICTURE")));
    // Other drives are written as before.
    EXPECT_TRUE(dos.mkdir("C:\\NEW"));
    // Host paths below the mounted directory are seen through the mount point.
    EXPECT_EQ(dos.dos_path_of(host("pics/sub/b.iff")), "P:\\PICTURE\\SUB\\B.IFF");
    // The root of the mounted directory maps to the mount point itself. dos_path_of takes files as
    // well as directories, while dos_directory_of gives nullopt for a file.
    EXPECT_EQ(dos.dos_path_of(host("pics")), "P:\\PICTURE");
    EXPECT_EQ(dos.dos_directory_of(host("pics/a.iff")), std::nullopt);
}

} // namespace
} // namespace pc::dos::testing
