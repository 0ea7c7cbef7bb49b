// Critical errors: DOS operations x device conditions x the handler's answers.

#include "pc/dos/dos.h"
#include "pc/program_exit.h"
#include "temp_tree.h"

#include <functional>
#include <optional>

namespace pc::dos::testing {
namespace {

// How each state is made: Empty by ejecting drive A, ReadOnly by the flag on drive R, and the two
// faults by a file on drive P that the host refuses to read or write at offset 0.
enum class Condition { Empty, ReadOnly, ReadFault, WriteFault };

const char* name_of(Condition c) {
    switch (c) {
    case Condition::Empty: return "empty drive";
    case Condition::ReadOnly: return "read-only";
    case Condition::ReadFault: return "read fault";
    case Condition::WriteFault: return "write fault";
    }
    // Reached only for a value outside the enum. The switch has no default, so compilers can warn
    // when an enumerator is added without a name.
    return "";
}

const char* name_of(CriticalAnswer a) {
    switch (a) {
    case CriticalAnswer::Ignore: return "Ignore";
    case CriticalAnswer::Retry: return "Retry";
    case CriticalAnswer::Abort: return "Abort";
    case CriticalAnswer::Fail: return "Fail";
    }
    return "";
}

// One operation: run on the prepared Dos, it gives the DOS error it met (None when it was
// done); `on_host` tells whether its effect reached the host (null for reads).
struct Operation {
    std::string name;
    Condition condition;
    // The handler must be told the same in ignore_allowed. Answering Ignore to any other operation
    // works like Fail.
    bool data_transfer; // reads and writes of an open file, where Ignore is allowed
    DosError expected;  // the critical error it meets
    // Compared with the writing flag the handler receives, which tells a failed write from a
    // failed read.
    bool writing;
    std::function<DosError(Dos&, File&)> run;
    std::function<bool(const fs::path&)> on_host;
    // The file some operations work on, opened before the condition is made.
    std::function<File(Dos&)> before = nullptr;
    // Read operations: what a successful read gives.
    std::string* got = nullptr;
};

class DosCriticalTest : public TempTree {
protected:
    // Builds the four drives. Both disks of A hold a FILE.TXT, with different text, so what was
    // read tells which disk was in.
    std::unique_ptr<Dos> make() {
        make_file("a1/FILE.TXT", "disk1");
        make_file("a2/FILE.TXT", "disk2");
        make_file("r/FILE.TXT", "kept");
        DosConfig config;
        config.drives.push_back({'A', {host("a1"), host("a2")}});
        // C shares its directory with the first disk of A, so those files have a DOS name even
        // when A is empty.
        config.drives.push_back({'C', {host("a1")}});
        // The third value makes the drive read-only.
        config.drives.push_back({'R', {host("r")}, true});
        // /proc/self/mem fails reads and writes at offset 0 with EIO, as a bad sector does.
        config.drives.push_back({'P', {"/proc/self"}});
        return std::make_unique<Dos>(config);
    }
    bool exists(const std::string& relative) const { return fs::exists(host(relative)); }
};

// Brings a result without a value to the plain error code that each operation returns.
DosError error_of(const Result<void>& r) {
    return r ? DosError::None : r.error();
}

TEST_F(DosCriticalTest, EachAnswerToEachDeviceCondition) {
    // Shared by the read operations, which fill it through read_all, and by their got pointers,
    // which the checks use at the end.
    std::string read_text;
    auto read_all = [&](File& f) {
        // Emptied first, so text from an earlier combination can't pass for this one.
        read_text.clear();
        char buffer[64];
        const std::size_t n = f.read(buffer, sizeof buffer);
        read_text.assign(buffer, n);
        // The fault is taken from the file after the read, because a short count alone does not
        // tell an error from the end of the file.
        return f.error() ? f.fault() : DosError::None;
    };
    // Values follow the order of Operation's fields: the first flag is data_transfer, the second
    // writing. The same action can appear twice when it meets different conditions, as mkdir does.
    const std::vector<Operation> operations = {
        {"open to read", Condition::Empty, false, DosError::DriveNotReady, false,
         [&](Dos& d, File&) {
             // The empty drive is met in the open, so Ignore is not on offer, although a read
             // follows.
             auto f = d.open("A:\\FILE.TXT", OpenMode::Read);
             return f ? read_all(*f) : f.error();
         },
         nullptr},
        {"find first", Condition::Empty, false, DosError::DriveNotReady, false,
         [](Dos& d, File&) {
             auto s = d.find_first("A:\\*.*", 0);
             return s ? DosError::None : s.error();
         },
         nullptr},
        {"stat", Condition::Empty, false, DosError::DriveNotReady, false,
         [](Dos& d, File&) {
             auto s = d.stat("A:\\FILE.TXT");
             return s ? DosError::None : s.error();
         },
         nullptr},
        {"mkdir", Condition::Empty, false, DosError::DriveNotReady, true,
         [](Dos& d, File&) { return error_of(d.mkdir("A:\\NEW")); },
         [](const fs::path& top) {
             // Either disk counts, so a directory made on the wrong one would be noticed too.
             return fs::exists(top / "a1/NEW") || fs::exists(top / "a2/NEW");
         }},
        {"replace a file", Condition::Empty, false, DosError::DriveNotReady, true,
         [](Dos& d, File&) {
             // When Retry succeeds the second disk is in the drive, so the new file belongs in a2.
             auto f = d.open("A:\\OUT.TXT", OpenMode::Replace);
             if (!f)
                 return f.error();
             f->write("new", 3);
             return error_of(f->close());
         },
         [](const fs::path& top) { return fs::exists(top / "a2/OUT.TXT"); }},
        {"read an open file", Condition::Empty, true, DosError::DriveNotReady, false,
         [&](Dos&, File& f) { return read_all(f); }, nullptr,
         [](Dos& d) { return std::move(*d.open("A:\\FILE.TXT", OpenMode::Read)); }, &read_text},
        {"write an open file", Condition::Empty, true, DosError::DriveNotReady, true,
         [](Dos&, File& f) {
             // The write's own result is not used; an error is picked up from close. This file was
             // opened on the first disk, so its data belongs in a1 even after the disk change.
             f.write("new", 3);
             return error_of(f.close());
         },
         [](const fs::path& top) { return read_host(top / "a1/OUT.TXT") == "new"; },
         [](Dos& d) { return std::move(*d.open("A:\\OUT.TXT", OpenMode::Replace)); }},
        {"create a file", Condition::ReadOnly, false, DosError::WriteProtected, true,
         [](Dos& d, File&) {
             auto f = d.open("R:\\NEW.TXT", OpenMode::Write);
             return f ? DosError::None : f.error();
         },
         [](const fs::path& top) { return fs::exists(top / "r/NEW.TXT"); }},
        {"remove", Condition::ReadOnly, false, DosError::WriteProtected, true,
         [](Dos& d, File&) { return error_of(d.remove("R:\\FILE.TXT")); },
         [](const fs::path& top) { return !fs::exists(top / "r/FILE.TXT"); }},
        {"mkdir", Condition::ReadOnly, false, DosError::WriteProtected, true,
         [](Dos& d, File&) { return error_of(d.mkdir("R:\\NEW")); },
         [](const fs::path& top) { return fs::exists(top / "r/NEW"); }},
        {"read", Condition::ReadFault, true, DosError::ReadFault, false,
         [&](Dos&, File& f) { return read_all(f); }, nullptr,
         [](Dos& d) { return std::move(*d.open("P:\\MEM", OpenMode::Read)); }, &read_text},
        {"write", Condition::WriteFault, true, DosError::WriteFault, true,
         [](Dos&, File& f) {
             // flush forces the data out to the host, where the write fails.
             f.write("new", 3);
             return error_of(f.flush());
         },
         nullptr, [](Dos& d) { return std::move(*d.open("P:\\MEM", OpenMode::ReadWrite)); }},
    };
    for (const Operation& op : operations) {
        // Every operation meets every answer, twelve by four.
        for (CriticalAnswer answer : {CriticalAnswer::Retry, CriticalAnswer::Fail,
                                      CriticalAnswer::Ignore, CriticalAnswer::Abort}) {
            SCOPED_TRACE(op.name + std::string(", ") + name_of(op.condition) + ", " +
                         name_of(answer));
            // The framework has already called SetUp once, so this pair replaces the tree. Without
            // it, a file made in one combination would still be there for the next.
            TearDown();
            SetUp();
            auto dos = make();
            // The file has to be opened while the disk is still in: before() takes the open's
            // result without checking it. Operations that need no open file get an empty one.
            File file = op.before ? op.before(*dos) : File();
            if (op.condition == Condition::Empty) {
                ASSERT_TRUE(dos->eject('A'));
            }
            // Keeps each call to the handler, so both the first error and the number of questions
            // can be checked.
            std::vector<CriticalError> asked;
            dos->set_critical_handler([&](const CriticalError& e) {
                asked.push_back(e);
                // Retry once: a disk put in lets it go on; the other faults stay.
                if (answer == CriticalAnswer::Retry && asked.size() == 1) {
                    // Puts the second disk in. The other conditions can't be cured, so for them
                    // the retry meets the same error.
                    if (op.condition == Condition::Empty)
                        dos->next_disk('A');
                    return CriticalAnswer::Retry;
                }
                return answer == CriticalAnswer::Retry ? CriticalAnswer::Fail : answer;
            });

            std::optional<int> status;
            DosError result = DosError::None;
            try {
                result = op.run(*dos, file);
            } catch (const ProgramExit& exit) {
                status = exit.status;
            }
            // The checks below read asked[0], so an empty list has to stop the test here.
            ASSERT_FALSE(asked.empty());
            EXPECT_EQ(asked[0].error, op.expected);
            // Each condition belongs to one drive.
            EXPECT_EQ(asked[0].drive, op.condition == Condition::Empty      ? 'A'
                                      : op.condition == Condition::ReadOnly ? 'R'
                                                                            : 'P');
            EXPECT_EQ(asked[0].writing, op.writing);
            EXPECT_EQ(asked[0].ignore_allowed, op.data_transfer);

            // Only a retry after a disk change really carries the operation out.
            const bool fixed = answer == CriticalAnswer::Retry && op.condition == Condition::Empty;
            // An ignored transfer reports success without having been done. Ignore on another
            // operation is not counted here and falls to the last branch, with the expected error.
            const bool ignored = answer == CriticalAnswer::Ignore && op.data_transfer;
            if (answer == CriticalAnswer::Abort) {
                // The status tells an abort from an ordinary exit, and nothing is asked again
                // after it.
                EXPECT_EQ(status, kCriticalAbortStatus);
                EXPECT_EQ(asked.size(), 1u);
            } else if (fixed || ignored) {
                EXPECT_EQ(result, DosError::None);
                EXPECT_EQ(asked.size(), 1u);
            } else {
                EXPECT_EQ(result, op.expected);
                // A retry that did not help asks twice, every other failure once.
                EXPECT_EQ(asked.size(), answer == CriticalAnswer::Retry ? 2u : 1u);
            }
            // Only what was really done is on the host: not what failed, aborted or was
            // ignored.
            if (op.on_host && answer != CriticalAnswer::Abort) {
                // on_host says whether the effect is there, so it must be true exactly when the
                // fault was cured. With Fail, remove gives false because the file still exists; an
                // ignored write gives false although it reported success.
                EXPECT_EQ(op.on_host(top_), fixed);
            }
            // Failed reads are left out, as they have no content to promise.
            if (op.got && (fixed || ignored)) {
                // After the disk change the file open on disk 1 still reads disk 1; an
                // ignored read gives zeros as far as the file goes (/proc's length is 0).
                EXPECT_EQ(*op.got, fixed                              ? "disk1"
                                   : op.condition == Condition::Empty ? std::string(5, '\0')
                                                                      : "");
            }
        }
    }
}

// With no handler set, each error is returned as if Fail had been answered.
TEST_F(DosCriticalTest, WithoutAHandlerTheErrorComesBackAtOnce) {
    auto dos = make();
    ASSERT_TRUE(dos->eject('A'));
    // Drive letters are accepted in lower case.
    EXPECT_TRUE(dos->drive_empty('a'));
    EXPECT_EQ(dos->open("A:\\FILE.TXT", OpenMode::Read).error(), DosError::DriveNotReady);
    EXPECT_EQ(dos->mkdir("R:\\NEW").error(), DosError::WriteProtected);
    // Changing to the root needs the disk as well, although the root needs no look-up by name.
    EXPECT_EQ(dos->chdir("A:\\").error(), DosError::DriveNotReady);
    // A name needs no disk.
    EXPECT_EQ(dos->full_path("A:\\PICTURE"), "A:\\PICTURE");
    // The launcher's look-ups never ask and never reach an empty drive.
    EXPECT_FALSE(dos->host_path("A:\\FILE.TXT"));
    // The directory is mapped both as the first disk of A and as C. A is empty, so the name on C
    // is given.
    EXPECT_EQ(dos->dos_path_of(host("a1/FILE.TXT")), "C:\\FILE.TXT");
}

TEST_F(DosCriticalTest, OnlyFloppyDrivesEjectAndTheNextDiskGoesIn) {
    auto dos = make();
    // C is mapped but is no floppy drive, and Z is not mapped at all; both are refused in the same
    // way.
    EXPECT_FALSE(dos->eject('C'));
    EXPECT_FALSE(dos->eject('Z'));
    EXPECT_TRUE(dos->is_floppy('A'));
    ASSERT_TRUE(dos->eject('A'));
    // Putting a disk in moves on to the next one and ends the empty state.
    ASSERT_TRUE(dos->next_disk('A'));
    EXPECT_FALSE(dos->drive_empty('A'));
    // Disks count from 0, so 1 is the second.
    EXPECT_EQ(dos->current_disk('A'), 1);
    auto f = dos->open("A:\\FILE.TXT", OpenMode::Read);
    ASSERT_TRUE(f);
    char buffer[8] = {};
    // Five of the eight bytes are filled, and the zeros after them end the string.
    EXPECT_EQ(f->read(buffer, sizeof buffer), 5u);
    EXPECT_EQ(std::string(buffer), "disk2");
    // A single-disk drive A takes its one disk back.
    DosConfig config;
    config.drives.push_back({'A', {host("a1")}});
    Dos single(config);
    // With its only disk already in, there is no other to change to. After the eject the same call
    // succeeds by putting that disk back.
    EXPECT_FALSE(single.next_disk('A'));
    ASSERT_TRUE(single.eject('A'));
    EXPECT_TRUE(single.next_disk('A'));
    EXPECT_TRUE(single.stat("A:\\FILE.TXT"));
}

} // namespace
} // namespace pc::dos::testing
