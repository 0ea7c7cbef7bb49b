/*
 * Checks directory searches: which entries a pattern and an attribute mask select, what each entry
 * carries, and whether changes show up in the next search. The fixture's picture directory holds
 * ordinary, hidden, read-only and directory entries, so the masks have something to tell apart.
 * find_first delivers the first match and next moves on until it fails, while list returns the
 * matches together. Names are joined into one string, so their order is checked as well.
 */
#include "tests/dos/temp_tree.h"

#include <sys/stat.h>
#include <utime.h>

namespace pc::dos::testing {
namespace {

class DosSearchTest : public TempTree {
protected:
    void SetUp() override {
        TempTree::SetUp();
        make_file("c/picture/A.IFF");
        make_file("c/picture/b.iff", std::string(1234, 'b'));
        make_file("c/picture/C.SEQ");
        make_file("c/picture/noext");
        make_file("c/picture/.hidden");
        make_file("c/picture/readonly.iff");
        // The tests expect the missing write permission of the owner to appear as the read-only
        // attribute.
        fs::permissions(host("c/picture/readonly.iff"), fs::perms::owner_write,
                        fs::perm_options::remove);
        make_dir("c/picture/subdir");
        make_file("c/top.txt");
        dos_ = make_dos("C:\\");
    }

    // Joins the names of a search, or gives the error's number when it cannot start. The first
    // entry is read before next is called, because find_first already stands on it.
    std::string names(const std::string& pattern, uint8_t attributes) {
        auto found = dos_->find_first(pattern, attributes);
        if (!found)
            return "error " + std::to_string(int(found.error()));
        std::string out = found->entry().name;
        while (found->next())
            out += " " + found->entry().name;
        return out;
    }

    std::unique_ptr<Dos> dos_;
};

TEST_F(DosSearchTest, PatternsAndAttributeMasks) {
    struct Case {
        const char* pattern;
        uint8_t attributes;
        const char* names;
    };
    // The mask adds to the ordinary files and does not filter them: read-only files appear even
    // with 0, the hidden bit adds HIDDEN~1, and the directory bit adds SUBDIR and the dot entries.
    // The volume mask is the exception and finds nothing. Error 18 means that the directory is
    // there but nothing matched; error 3 means a bad path, pattern or drive.
    const Case cases[] = {
        {"\\PICTURE\\*.*", 0, "A.IFF B.IFF C.SEQ NOEXT READONLY.IFF"},
        {"\\picture\\*.*", attr::directory, ". .. A.IFF B.IFF C.SEQ NOEXT READONLY.IFF SUBDIR"},
        {"\\PICTURE\\*.*", attr::hidden, "A.IFF B.IFF C.SEQ HIDDEN~1 NOEXT READONLY.IFF"},
        {"\\PICTURE\\*.*", 0x17, ". .. A.IFF B.IFF C.SEQ HIDDEN~1 NOEXT READONLY.IFF SUBDIR"},
        {"\\PICTURE\\*.IFF", 0x17, "A.IFF B.IFF READONLY.IFF"},
        {"\\PICTURE\\*.iff", 0, "A.IFF B.IFF READONLY.IFF"},
        {"\\PICTURE\\?.IFF", 0, "A.IFF B.IFF"},
        {"\\PICTURE\\*", 0, "NOEXT"},
        {"\\PICTURE\\*", attr::directory, ". .. NOEXT SUBDIR"},
        {"\\PICTURE\\*.SEQ", attr::directory, "C.SEQ"},
        {"\\PICTURE\\READONLY.IFF", 0, "READONLY.IFF"},
        {"PICTURE/B.*", 0, "B.IFF"},
        {"\\*.*", attr::directory, "PICTURE TOP.TXT"}, // no "." or ".." at a root
        {"C:*.*", 0, "TOP.TXT"},
        {"\\PICTURE\\*.TXT", 0x17, "error 18"},
        {"\\PICTURE\\*.*", attr::volume, "error 18"},
        {"\\PICTURE\\", 0x17, "error 18"},
        {"\\NOSUCH\\*.*", 0x17, "error 3"},
        {"\\TOP.TXT\\*.*", 0x17, "error 3"},
        {"\\PICTURE\\a|b", 0x17, "error 3"},
        {"E:\\*.*", 0x17, "error 3"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(names(c.pattern, c.attributes), c.names)
            << "pattern " << c.pattern << " mask " << int(c.attributes);
}

// Stamps are in local time, so the zone is fixed to UTC first; otherwise the expected day and hour
// would depend on the host's setting.
TEST_F(DosSearchTest, EntriesCarryAttributesSizeAndStamp) {
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    struct utimbuf times {};
    times.modtime = 1'000'000'000; // 2001-09-09 01:46:40 UTC
    times.actime = times.modtime;
    ASSERT_EQ(::utime(host("c/picture/b.iff").c_str(), &times), 0);
    auto list = dos_->list("\\PICTURE\\*.*", 0x17);
    ASSERT_TRUE(list);
    std::map<std::string, DirEntry> by_name;
    for (auto& entry : *list)
        by_name[entry.name] = entry;
    // The reference stays valid although later lookups may insert, since a std::map does not move
    // its elements. A name missing from the listing would show as a default entry.
    const DirEntry& b = by_name["B.IFF"];
    EXPECT_EQ(b.size, 1234u);
    EXPECT_EQ(b.attributes, attr::archive);
    EXPECT_EQ(b.stamp.year(), 2001);
    EXPECT_EQ(b.stamp.month(), 9);
    EXPECT_EQ(b.stamp.day(), 9);
    EXPECT_EQ(b.stamp.hour(), 1);
    EXPECT_EQ(b.stamp.minute(), 46);
    EXPECT_EQ(b.stamp.second(), 40);
    // The date packs years since 1980, month and day: 21 * 512 + 9 * 32 + 9 = 11049.
    EXPECT_EQ(b.stamp.date, ((2001 - 1980) << 9) | (9 << 5) | 9);
    EXPECT_EQ(by_name["READONLY.IFF"].attributes, attr::read_only | attr::archive);
    EXPECT_EQ(by_name["HIDDEN~1"].attributes, attr::hidden | attr::archive);
    EXPECT_EQ(by_name["SUBDIR"].attributes, attr::directory);
    EXPECT_EQ(by_name["SUBDIR"].size, 0u);
    EXPECT_EQ(by_name["."].attributes, attr::directory);
    EXPECT_EQ(by_name[".."].attributes, attr::directory);

    auto status = dos_->stat("\\PICTURE\\B.IFF");
    ASSERT_TRUE(status);
    EXPECT_EQ(status->size, 1234u);
    EXPECT_EQ(status->stamp.date, b.stamp.date);
    EXPECT_EQ(status->stamp.time, b.stamp.time);
    // The top four bits of the mode hold the kind: 0x8000 for a file, 0x4000 for a directory,
    // 0x2000 for a device. Bit 0x0080 is the owner's write permission, clear for the read-only
    // file.
    EXPECT_EQ(status->mode() & 0xF000, 0x8000);
    EXPECT_EQ(dos_->stat("\\PICTURE\\SUBDIR")->mode() & 0xF000, 0x4000);
    EXPECT_EQ(dos_->stat("\\PICTURE\\NUL")->mode() & 0xF000, 0x2000);
    EXPECT_EQ(dos_->stat("\\PICTURE\\READONLY.IFF")->mode() & 0x0080, 0);
}

TEST_F(DosSearchTest, DatesOutsideTheDosRangeAreHeld) {
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    // The year has seven bits counted from 1980, so it ends at 1980 + 127 = 2107. Earlier times
    // are held at the first day of the range.
    EXPECT_EQ(dos_date_time(0).year(), 1980); // 1970
    EXPECT_EQ(dos_date_time(0).month(), 1);
    EXPECT_EQ(dos_date_time(0).day(), 1);
    EXPECT_EQ(dos_date_time(4'500'000'000).year(), 2107); // 2112
    // The given time falls in August 2112, so month 12 shows that the whole date is held at the
    // end of the range, not the year alone.
    EXPECT_EQ(dos_date_time(4'500'000'000).month(), 12);
}

TEST_F(DosSearchTest, ListingThePicturesOfADirectory) {
    // The way a picture directory is listed: everything with mask 17h, then only what
    // status calls a regular file.
    std::vector<std::string> pictures;
    auto list = dos_->list("picture\\*.*", 0x17);
    ASSERT_TRUE(list);
    for (auto& entry : *list) {
        auto status = dos_->stat("picture\\" + entry.name);
        // One bit is enough here, since the modes of directories and devices lack it; this drops
        // SUBDIR and the dot entries.
        if (status && (status->mode() & 0x8000))
            pictures.push_back(entry.name);
    }
    EXPECT_EQ(pictures, (std::vector<std::string>{"A.IFF", "B.IFF", "C.SEQ", "HIDDEN~1", "NOEXT",
                                                  "READONLY.IFF"}));
}

// The same Dos serves all three searches, so a listing remembered from the first would still show
// C.SEQ in the second.
TEST_F(DosSearchTest, SearchSeesChangesMadeOnTheHost) {
    EXPECT_EQ(names("\\PICTURE\\*.SEQ", 0), "C.SEQ");
    make_file("c/picture/d.seq");
    fs::remove(host("c/picture/C.SEQ"));
    EXPECT_EQ(names("\\PICTURE\\*.SEQ", 0), "D.SEQ");
    // And changes made through DOS itself.
    ASSERT_TRUE(dos_->rename("\\PICTURE\\D.SEQ", "\\PICTURE\\E.SEQ"));
    EXPECT_EQ(names("\\PICTURE\\*.SEQ", 0), "E.SEQ");
}

} // namespace
} // namespace pc::dos::testing
