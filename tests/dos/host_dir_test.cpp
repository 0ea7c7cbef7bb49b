/*
 * Exercises the cache of host directory listings in both of its watch modes, by changing a
 * temporary tree on the host between reads through one cache. Each listing is flattened into a
 * string of DOS names, so one comparison checks the names, their order and which entries are
 * directories. The cache has to live through a whole test, since a fresh one would have nothing
 * stale to show.
 */
#include "tests/dos/temp_tree.h"

#include "pc/dos/host_dir.h"

namespace pc::dos::testing {
namespace {

class DosDirectoryCacheTest : public TempTree,
                              public ::testing::WithParamInterface<DirectoryCache::Watch> {
protected:
    // The listing of a host directory given by its names below c/, opened as DOS opens it.
    std::string names(DirectoryCache& cache, const fs::path& dir) {
        // The root is opened and the path walked anew on every call, so only the listing itself
        // can come from the cache.
        const DriveRoot root = DriveRoot::open(host("c"), HostAccess::Beneath);
        auto opened = root_dir(root);
        // For c itself the relative path is ".", which is skipped, so the root is listed.
        for (const auto& part : dir.lexically_relative(host("c"))) {
            if (opened && part != ".")
                opened = open_subdir(root, *opened, part.string());
        }
        // A failed open and a failed listing both end as "unreadable"; an empty directory gives an
        // empty string instead.
        const auto* entries = opened ? cache.list(root, *opened) : nullptr;
        if (!entries)
            return "unreadable";
        std::string out;
        for (const HostEntry& entry : *entries)
            out += (out.empty() ? "" : " ") + entry.dos_name + (entry.is_directory ? "\\" : "");
        return out;
    }
};

TEST_P(DosDirectoryCacheTest, SeesHostChangesAtOnce) {
    make_file("c/pics/one.iff");
    DirectoryCache cache(GetParam());
    EXPECT_EQ(names(cache, host("c/pics")), "ONE.IFF");
    make_file("c/pics/two.iff");
    EXPECT_EQ(names(cache, host("c/pics")), "ONE.IFF TWO.IFF");
    fs::rename(host("c/pics/one.iff"), host("c/pics/three.iff"));
    EXPECT_EQ(names(cache, host("c/pics")), "THREE.IFF TWO.IFF");
    // The name stays the same while a file becomes a directory, so only the trailing backslash
    // shows whether the entry was read again.
    fs::remove(host("c/pics/two.iff"));
    fs::create_directory(host("c/pics/two.iff"));
    EXPECT_EQ(names(cache, host("c/pics")), "THREE.IFF TWO.IFF\\");
    fs::remove_all(host("c/pics"));
    EXPECT_EQ(names(cache, host("c/pics")), "unreadable");
}

TEST_P(DosDirectoryCacheTest, PathThatLeadsElsewhereNow) {
    make_file("c/one/a.txt");
    make_file("c/two/b.txt");
    fs::create_directory_symlink("one", host("c/link"));
    DirectoryCache cache(GetParam());
    EXPECT_EQ(names(cache, host("c/link")), "A.TXT");
    // The path is unchanged but leads to another directory; a listing remembered by path alone
    // would still give A.TXT.
    fs::remove(host("c/link"));
    fs::create_directory_symlink("two", host("c/link"));
    EXPECT_EQ(names(cache, host("c/link")), "B.TXT");
}

TEST_P(DosDirectoryCacheTest, ManyDirectoriesAndTheSameOneTwice) {
    for (int i = 0; i < 40; ++i)
        make_file("c/d" + std::to_string(i) + "/f.txt");
    fs::create_directory_symlink("d0", host("c/same"));
    DirectoryCache cache(GetParam());
    // The second round asks for each directory after the other 39 have been listed, so it must not
    // matter which listings were kept.
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < 40; ++i)
            EXPECT_EQ(names(cache, host("c/d" + std::to_string(i))), "F.TXT");
    }
    EXPECT_EQ(names(cache, host("c/same")), "F.TXT");
    EXPECT_EQ(names(cache, host("c/d0")), "F.TXT");
    // One host directory is known here by two paths, and a change made through one must show
    // through both.
    make_file("c/d0/g.txt");
    EXPECT_EQ(names(cache, host("c/same")), "F.TXT G.TXT");
    EXPECT_EQ(names(cache, host("c/d0")), "F.TXT G.TXT");
}

// A host file named as the null device would be out of DOS's reach under its own name.
TEST_P(DosDirectoryCacheTest, NamesOfTheNullDeviceGetAnAlias) {
    make_file("c/nul", "one");
    make_file("c/Nul.Txt", "two");
    make_file("c/null", "three");
    DirectoryCache cache(GetParam());
    // Both device names take number 1, because NUL~1 and NUL~1.TXT already differ by extension;
    // "null" is no device name and stays.
    EXPECT_EQ(names(cache, host("c")), "NULL NUL~1 NUL~1.TXT");
    auto dos = make_dos();
    auto file = dos->open("NUL~1.TXT", OpenMode::Read);
    ASSERT_TRUE(file);
    char buffer[8] = {};
    file->read(buffer, sizeof buffer - 1);
    EXPECT_EQ(std::string(buffer), "two");
    // Made by DOS itself, the name is still the device's.
    EXPECT_TRUE(dos->open("NUL.DAT", OpenMode::Write)->is_device());
}

INSTANTIATE_TEST_SUITE_P(Watching, DosDirectoryCacheTest,
                         ::testing::Values(DirectoryCache::Watch::Host,
                                           DirectoryCache::Watch::None));

} // namespace
} // namespace pc::dos::testing
