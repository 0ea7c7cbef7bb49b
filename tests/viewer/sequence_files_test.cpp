// Sequence files, the chooser and the picture listing, called in process on a PC whose
// drive C is a fresh host directory.

#include "tests/kit/kit_fixture.h"
#include "viewer/sequence/findpics.h"
#include "viewer/sequence/sequence.h"

#include "pc/dos/dos.h"
#include "pc/keycodes.h"
#include "pc/pc.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <strings.h>

namespace {

namespace fs = std::filesystem;
using kit::test::KitTest;
using namespace pc::key;
using viewer::SequenceRecord;

// The random suffix gives each fixture its own directory, so tests running side by side do not see
// each other's files.
fs::path fresh_directory() {
    std::random_device seed;
    fs::path dir = fs::temp_directory_path() / ("sequence_test_" + std::to_string(seed()));
    fs::create_directories(dir);
    return dir;
}

// The host directory becomes drive C, so a file put under it is seen by the code under test as a
// file of C:.
pc::PcConfig config_on(const fs::path& dir) {
    pc::PcConfig config;
    config.time = pc::TimeMode::Machine;
    config.dos.drives.push_back({'C', {dir}});
    return config;
}

// The code under test runs in this process on the fixture's machine. Tests prepare files on the
// host side, queue keys with type(), call the function directly, and then look at the host files
// again.
class SequenceFilesTest : public KitTest {
protected:
    // The base class needs the directory before dir_ exists, so the path is made once and handed
    // on as a parameter. The base reads it first, and only then is it moved into dir_.
    SequenceFilesTest() : SequenceFilesTest(fresh_directory()) {}
    explicit SequenceFilesTest(fs::path dir) : KitTest(config_on(dir)), dir_(std::move(dir)) {}
    ~SequenceFilesTest() override {
        std::error_code ignored;
        // Some tests take permissions away from files, so the owner gets them back before the
        // removal. Errors are ignored because cleaning up must not throw from a destructor.
        for (auto& entry : fs::recursive_directory_iterator(dir_, ignored))
            fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(dir_, ignored);
    }

    // Creates the parent directories as needed, so putting a file under sequence/ also makes the
    // sequence directory.
    void put(const std::string& relative, const std::string& bytes) {
        fs::create_directories((dir_ / relative).parent_path());
        std::ofstream(dir_ / relative, std::ios::binary) << bytes;
    }
    // The bytes of a file, its name matched without regard to case (as DOS matches it).
    std::string bytes_of(const std::string& relative) {
        // Only the last part of the path is matched without case; the directories must be spelled
        // as they are on the host. With no match the path stays as given, the stream fails to open
        // and the result is empty.
        fs::path wanted = dir_ / relative;
        std::error_code ignored;
        for (auto& e : fs::directory_iterator(wanted.parent_path(), ignored))
            if (strcasecmp(e.path().filename().c_str(), wanted.filename().c_str()) == 0)
                wanted = e.path();
        std::ifstream in(wanted, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Takes the length from the array, so the zero bytes inside the record stay in the string.
    static std::string as_string(const viewer::SequenceBytes& b) {
        return std::string(reinterpret_cast<const char*>(b.data()), b.size());
    }
    // The numbers have differing bytes, so a swapped byte order would show: 0x1234 is stored as 34
    // 12, and -2 as FE FF.
    static SequenceRecord sample(std::string_view name) {
        SequenceRecord r;
        viewer::set_field_text(r.filename, name);
        viewer::set_field_text(r.description, "Waves at dawn");
        viewer::set_field_text(r.image_path, "C:\\PICS\\WAVES\\");
        viewer::set_field_text(r.file_spec, "*.IFF");
        r.picture_count = 0x1234;
        r.reserved_word = -2;
        r.reserved_tail = 0x11223344;
        return r;
    }
    // The texts of the error boxes shown, read off the screen while each waits for its key.
    void watch_error_boxes() {
        // The hook runs whenever the program waits for a key and adds an entry for each wait with
        // a box on screen. A box closed by its first key therefore gives one entry.
        feeder_.on_key_wait = [this] {
            for (int row = 0; row < 25; ++row) {
                std::string line = text(row);
                if (line.find("[ Error ]") != std::string::npos) {
                    std::string message = text(row + 1);
                    // The message lies between the first and the last frame byte 0xBA of the row
                    // under the title. Searching inward from both cuts off the blanks that pad it.
                    auto first = message.find_first_not_of(' ', message.find('\xBA') + 1);
                    auto last = message.find_last_not_of(' ', message.rfind('\xBA') - 1);
                    errors_.push_back(message.substr(first, last - first + 1));
                }
            }
        };
    }
    // Compares the encoded bytes, not the texts, so the numbers and any bytes behind a terminator
    // have to agree too.
    static bool same(const SequenceRecord& a, const SequenceRecord& b) {
        return viewer::encode_sequence(a) == viewer::encode_sequence(b);
    }

    fs::path dir_;
    std::vector<std::string> errors_;
};

TEST_F(SequenceFilesTest, TheRecordIsItsLittleEndianBytes) {
    std::string b = as_string(viewer::encode_sequence(sample("WX1")));
    ASSERT_EQ(b.size(), 112u);
    EXPECT_EQ(b.substr(0, 9), std::string("WX1\0\0\0\0\0\0", 9));
    EXPECT_EQ(b.substr(9, 14), std::string("Waves at dawn\0", 14));
    EXPECT_EQ(b.substr(50, 15), std::string("C:\\PICS\\WAVES\\\0", 15));
    EXPECT_EQ(b.substr(91, 6), std::string("*.IFF\0", 6));
    // The count, the reserved word and the tail follow each other without a gap: 34 12, FE FF, 44
    // 33 22 11.
    EXPECT_EQ(b.substr(104, 8), std::string("\x34\x12\xFE\xFF\x44\x33\x22\x11", 8));
    // "*.IFF" and its terminator fill bytes 91 to 96, which leaves 97 to 103 before the count at
    // 104.
    EXPECT_EQ(b.substr(97, 7), std::string(7, '\0')) << "zeros after the terminator";
}

TEST_F(SequenceFilesTest, DecodingEndsAStringWithoutTerminatorAtItsLastByte) {
    viewer::SequenceBytes all_a;
    all_a.fill('A');
    SequenceRecord r = viewer::decode_sequence(all_a);
    // Each text is one character shorter than its field, since the last byte has to become the
    // terminator: 8 of 9, 40 of 41 and 12 of 13.
    EXPECT_EQ(viewer::field_text(r.filename), std::string(8, 'A'));
    EXPECT_EQ(viewer::field_text(r.description), std::string(40, 'A'));
    EXPECT_EQ(viewer::field_text(r.image_path), std::string(40, 'A'));
    EXPECT_EQ(viewer::field_text(r.file_spec), std::string(12, 'A'));
    EXPECT_EQ(r.picture_count, 0x4141);
    EXPECT_EQ(r.reserved_tail, 0x41414141u);
    // A terminated record comes back byte for byte, bytes after its terminators too.
    viewer::SequenceBytes mixed = viewer::encode_sequence(sample("AB"));
    // Byte 5 lies in the filename field behind the terminator of "AB" at byte 2, so the text is
    // unchanged and only a byte comparison can tell whether it was kept.
    mixed[5] = 'z';
    EXPECT_EQ(viewer::encode_sequence(viewer::decode_sequence(mixed)), mixed);
}

TEST_F(SequenceFilesTest, AWrittenRecordIsReadBackFromItsFile) {
    fs::create_directories(dir_ / "sequence");
    SequenceRecord r = sample("WX1");
    EXPECT_TRUE(viewer::write_sequence(*kit_, r));
    EXPECT_EQ(bytes_of("sequence/WX1.seq"), as_string(viewer::encode_sequence(r)));
    // read_sequence takes the name of the file from the record it is given and fills that same
    // record, so the filename has to be set first.
    SequenceRecord back;
    viewer::set_field_text(back.filename, "WX1");
    EXPECT_EQ(viewer::read_sequence(pc_->dos(), back), 1);
    EXPECT_TRUE(same(back, r));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_ / "sequence"), {}), 1)
        << "nothing left beside it";
}

TEST_F(SequenceFilesTest, ReadingKeepsTheNameStoredInTheFile) {
    // The file is called ABC but its record says OTHER. After reading, the record no longer names
    // the file it came from.
    put("sequence/ABC.SEQ", as_string(viewer::encode_sequence(sample("OTHER"))));
    SequenceRecord r;
    viewer::set_field_text(r.filename, "ABC");
    EXPECT_EQ(viewer::read_sequence(pc_->dos(), r), 1);
    EXPECT_EQ(viewer::field_text(r.filename), "OTHER");
}

TEST_F(SequenceFilesTest, MissingAndShortFilesLeaveTheRecordAsItWas) {
    std::string whole = as_string(viewer::encode_sequence(sample("SHORT")));
    // One byte short of a record is already too short, while bytes beyond the 112 are ignored.
    put("sequence/SHORT.SEQ", whole.substr(0, 111));
    put("sequence/LONG.SEQ", as_string(viewer::encode_sequence(sample("LONG"))) + "tail");
    for (const char* name : {"NONE", "SHORT"}) {
        SequenceRecord r;
        viewer::set_field_text(r.filename, name);
        // A count that is not 0 tells a record left alone from one that was cleared.
        r.picture_count = 5;
        SequenceRecord before = r;
        EXPECT_EQ(viewer::read_sequence(pc_->dos(), r), 0) << name;
        EXPECT_TRUE(same(r, before)) << name;
    }
    SequenceRecord r;
    viewer::set_field_text(r.filename, "LONG");
    EXPECT_EQ(viewer::read_sequence(pc_->dos(), r), 1) << "the first 112 bytes count";
    EXPECT_TRUE(same(r, sample("LONG")));
}

TEST_F(SequenceFilesTest, SavingReplacesTheOldFileOnlyWhenTheNewOneIsWhole) {
    std::string old_bytes = as_string(viewer::encode_sequence(sample("WX1")));
    put("sequence/WX1.SEQ", old_bytes);
    SequenceRecord changed = sample("WX1");
    viewer::set_field_text(changed.description, "changed");
    watch_error_boxes();
    // One Enter for each of the three saves that fail; the save that succeeds shows no box and
    // takes no key.
    type({kEnter, kEnter, kEnter});

    // The new file cannot be made (its name is taken by a directory): the old one stays.
    fs::create_directories(dir_ / "sequence/WX1.SQ$");
    EXPECT_FALSE(viewer::write_sequence(*kit_, changed));
    EXPECT_EQ(bytes_of("sequence/WX1.SEQ"), old_bytes);
    // With the directory gone, the new file could be made again, so the next refusal comes from
    // the read-only file alone.
    fs::remove(dir_ / "sequence/WX1.SQ$");

    // A read-only file is not written over.
    fs::permissions(dir_ / "sequence/WX1.SEQ",
                    fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    EXPECT_FALSE(viewer::write_sequence(*kit_, changed));
    EXPECT_EQ(bytes_of("sequence/WX1.SEQ"), old_bytes);
    // Gives the owner write permission back, without which the save that should succeed would be
    // refused as well.
    fs::permissions(dir_ / "sequence/WX1.SEQ", fs::perms::owner_write, fs::perm_options::add);

    // Otherwise the new record replaces the old one, nothing left beside it.
    EXPECT_TRUE(viewer::write_sequence(*kit_, changed));
    EXPECT_EQ(bytes_of("sequence/WX1.SEQ"), as_string(viewer::encode_sequence(changed)));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_ / "sequence"), {}), 1);

    // No sequence directory at all.
    fs::remove_all(dir_ / "sequence");
    // Saving does not create the missing directory but fails with the same message as the other
    // two cases.
    EXPECT_FALSE(viewer::write_sequence(*kit_, changed));
    EXPECT_EQ(errors_, std::vector<std::string>(3, "Could not save the sequence file."));
}

TEST_F(SequenceFilesTest, TheChooserExplainsWhyThereIsNothingToChoose) {
    watch_error_boxes();
    SequenceRecord r;
    // The key has to be queued before the call, because the chooser does not return until its box
    // has been answered.
    type({kEnter});
    EXPECT_EQ(viewer::choose_sequence(*kit_, r), 0);
    fs::create_directories(dir_ / "sequence/SUB.SEQ");
    type({kEnter});
    EXPECT_EQ(viewer::choose_sequence(*kit_, r), 0) << "a subdirectory is no sequence file";
    EXPECT_EQ(errors_, (std::vector<std::string>{"Sequence directory does not exist.",
                                                 "Could not find any sequence files."}));
    put("sequence/ABC.SEQ", as_string(viewer::encode_sequence(sample("ABC"))));
    errors_.clear();
    type({kEsc});
    // Leaving with Esc returns 0 just as the two errors do, so only the absence of a message tells
    // them apart.
    EXPECT_EQ(viewer::choose_sequence(*kit_, r), 0);
    EXPECT_TRUE(errors_.empty()) << "Esc shows nothing";
    // No window may stay open after any of the three ways out.
    EXPECT_EQ(kit_->open_window_count(), 0);
}

TEST_F(SequenceFilesTest, TheChooserListsOnlyTheFilesOfTheSequenceDirectory) {
    // BETA is written before ALPHA, so the order expected below does not come from the order of
    // creation.
    put("sequence/BETA.SEQ", as_string(viewer::encode_sequence(sample("BETA"))));
    put("sequence/ALPHA.SEQ", as_string(viewer::encode_sequence(sample("ALPHA"))));
    put("sequence/NOTES.TXT", "x");
    fs::create_directories(dir_ / "sequence/SUB.SEQ");
    std::vector<std::string> rows;
    uint8_t shadow = 0;
    // Every wait adds nine more rows, so rows[0] to rows[2] are the top of the list as it stood at
    // the first wait, before Down was pressed.
    feeder_.on_key_wait = [&] {
        for (int row = 11; row < 20; ++row)
            rows.push_back(text(row, 11, 29));
        shadow = attr(21, 20);
    };
    type({kDown, kEnter});
    SequenceRecord r;
    EXPECT_EQ(viewer::choose_sequence(*kit_, r), 1);
    ASSERT_GE(rows.size(), 3u);
    EXPECT_NE(rows[0].find("ALPHA.SEQ"), std::string::npos) << rows[0];
    EXPECT_NE(rows[1].find("BETA.SEQ"), std::string::npos) << rows[1];
    // The third row is blank, which rules out NOTES.TXT as well as the subdirectory and an entry
    // for the parent.
    EXPECT_EQ(rows[2].find_first_not_of(' '), std::string::npos)
        << "no subdirectory and no <parent>: " << rows[2];
    EXPECT_EQ(shadow, 0x08);
    EXPECT_EQ(viewer::field_text(r.filename), "BETA");
    EXPECT_TRUE(same(r, sample("BETA")));
}

TEST_F(SequenceFilesTest, AChosenFileThatVanishedGivesOnlyItsName) {
    put("sequence/GONE.SEQ", as_string(viewer::encode_sequence(sample("KEPT"))));
    // The file goes while the chooser waits, after it was listed and before Enter picks it. Should
    // the hook run again, removing a file that is gone does nothing.
    feeder_.on_key_wait = [&] { fs::remove(dir_ / "sequence/GONE.SEQ"); };
    type({kEnter});
    // The record starts out full, so anything of JUNK that survived the call would show. What is
    // expected is an empty record with just the chosen name, not the KEPT stored in the file.
    SequenceRecord r = sample("JUNK");
    EXPECT_EQ(viewer::choose_sequence(*kit_, r), 1);
    SequenceRecord want;
    viewer::set_field_text(want.filename, "GONE");
    EXPECT_TRUE(same(r, want));
}

class PictureListingTest : public SequenceFilesTest {
protected:
    std::vector<std::string> names(const viewer::PictureNames& list) {
        std::vector<std::string> out;
        for (int i = 0; i < list.count(); ++i)
            out.push_back(list.name(i));
        return out;
    }
    // The count of 99 tells a call that set the count from one that left it alone.
    SequenceRecord at(std::string_view path) {
        SequenceRecord r;
        viewer::set_field_text(r.image_path, path);
        r.picture_count = 99;
        return r;
    }
};

TEST_F(PictureListingTest, RegularFilesSortedByTheirBytes) {
    // Sorting goes by bytes and not by number, so 10.IFF comes before 9.IFF, and digits come
    // before letters.
    for (const char* n : {"B.IFF", "A.IFF", "C.IFF", "9.IFF", "10.IFF", "RO.IFF"})
        put(std::string("pics/") + n, "x");
    put("pics/.hidden", "x");
    // All permissions are removed first and reading alone is added back, which the DOS side
    // reports as the read-only attribute checked below.
    fs::permissions(dir_ / "pics/RO.IFF", fs::perms::all, fs::perm_options::remove);
    fs::permissions(dir_ / "pics/RO.IFF", fs::perms::owner_read, fs::perm_options::add);
    fs::create_directories(dir_ / "pics/SUBDIR");
    auto status = pc_->dos().stat("C:\\PICS\\RO.IFF");
    ASSERT_TRUE(status && (status->attributes & pc::dos::attr::read_only));
    std::vector<std::string> hidden;
    // The dot file appears under a DOS name that is not known beforehand, so it is read from the
    // listing and sorted in among the expected names.
    auto listed = pc_->dos().list("C:\\PICS\\*.*", pc::dos::attr::hidden);
    ASSERT_TRUE(listed);
    for (auto& e : *listed)
        if (e.attributes & pc::dos::attr::hidden)
            hidden.push_back(e.name);
    ASSERT_EQ(hidden.size(), 1u);
    std::vector<std::string> want = {"10.IFF", "9.IFF", "A.IFF", "B.IFF", "C.IFF", "RO.IFF"};
    want.push_back(hidden[0]);
    std::sort(want.begin(), want.end());

    // The same directory with and without drive letter, with and without a trailing backslash, and
    // in lower case: each has to give the same list.
    for (const char* path : {"PICS", "PICS\\", "C:\\PICS", "C:\\PICS\\", "pics"}) {
        SequenceRecord r = at(path);
        viewer::PictureNames list;
        EXPECT_EQ(viewer::find_pictures(*kit_, r, list), int(want.size())) << path;
        EXPECT_EQ(names(list), want) << path;
        EXPECT_EQ(r.picture_count, int(want.size())) << path;
    }
}

TEST_F(PictureListingTest, AMissingDirectoryIsShownAndAnEmptyOneIsNot) {
    watch_error_boxes();
    // A single Enter is queued, for the missing directory. The empty one must return without
    // waiting for a key.
    type({kEnter});
    fs::create_directories(dir_ / "empty/SUB");
    viewer::PictureNames list;
    put("one/X.IFF", "x");
    // The list is filled with one name first, so that the failing calls have something they could
    // wrongly clear.
    SequenceRecord one = at("ONE");
    ASSERT_EQ(viewer::find_pictures(*kit_, one, list), 1);
    for (const char* path : {"NOWHERE", "EMPTY"}) {
        SequenceRecord r = at(path);
        EXPECT_EQ(viewer::find_pictures(*kit_, r, list), 0) << path;
        EXPECT_EQ(r.picture_count, 99) << path;
        EXPECT_EQ(names(list), std::vector<std::string>{"X.IFF"}) << "the list untouched";
    }
    EXPECT_EQ(errors_, std::vector<std::string>{"Could not find picture directory."});
}

TEST_F(PictureListingTest, MoreThan254FilesKeepTheFirst254OfTheSortedOrder) {
    std::vector<std::string> all;
    for (int i = 0; i < 300; ++i) {
        char name[16];
        // The names are made from F299 down to F000, so a cut in the order of creation would keep
        // the wrong files. After sorting, F000 to F253 remain.
        std::snprintf(name, sizeof name, "F%03d.IFF", 299 - i);
        put(std::string("many/") + name, "");
        all.push_back(name);
    }
    std::sort(all.begin(), all.end());
    all.resize(254);
    SequenceRecord r = at("MANY");
    viewer::PictureNames list;
    EXPECT_EQ(viewer::find_pictures(*kit_, r, list), 254);
    EXPECT_EQ(names(list), all);
    EXPECT_EQ(r.picture_count, 254);
}

TEST_F(PictureListingTest, NamesLiveInTheFarHeapAndTheListEndsWhenItIsFull) {
    for (const char* n : {"D.IFF", "B.IFF", "A.IFF", "C.IFF"})
        put(std::string("pics/") + n, "x");
    pc::FarHeap& heap = pc_->heap();
    uint32_t free_before = heap.free_bytes();
    {
        viewer::PictureNames list;
        SequenceRecord r = at("PICS");
        ASSERT_EQ(viewer::find_pictures(*kit_, r, list), 4);
        // Each name with its terminator takes 6 bytes, but the heap hands out memory in paragraphs
        // of 16, so four names cost 64 bytes.
        EXPECT_EQ(heap.free_bytes(), free_before - 4 * 16) << "one paragraph per name";
        auto bytes = list.block(0).bytes();
        // Six bytes are compared, so the terminator after the five characters is checked too.
        EXPECT_EQ(std::memcmp(bytes.data(), "A.IFF", 6), 0);
    }
    EXPECT_EQ(heap.free_bytes(), free_before) << "the copies go with the list";

    // Room for two names only.
    pc::FarBlock room[2] = {heap.allocate(16), heap.allocate(16)};
    std::vector<pc::FarBlock> rest;
    // Takes the largest free block until none is left. The blocks must stay in the vector, since
    // dropping them would give the memory back.
    while (heap.largest_free_bytes() > 0)
        rest.push_back(heap.allocate(heap.largest_free_bytes()));
    // Opens two holes of one paragraph each in a heap that is otherwise full, enough for two
    // names.
    room[0].reset();
    room[1].reset();
    viewer::PictureNames list;
    SequenceRecord r = at("PICS");
    EXPECT_EQ(viewer::find_pictures(*kit_, r, list), 2);
    // The names that fit are the first two of the sorted order, although D.IFF was created first,
    // and the count below matches what is in the list.
    EXPECT_EQ(names(list), (std::vector<std::string>{"A.IFF", "B.IFF"}));
    EXPECT_EQ(r.picture_count, 2);
}

} // namespace
