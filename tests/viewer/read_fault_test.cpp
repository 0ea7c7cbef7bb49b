// The viewer's file readers meeting a bad sector: the drive's question answered Fail ends
// the reader's work with its message for a file it cannot read, Abort ends the program,
// Ignore goes on as the user asked; on every way out the far heap, the windows and the
// file handles are as they were, and nothing is shown or written that was not read.

#include "bad_sector.h"
#include "host/screen_dump.h"
#include "kit/help.h"
#include "kit/kit.h"
#include "paste_pictures.h"
#include "pc/dos/dos.h"
#include "pc/keycodes.h"
#include "pc/pc.h"
#include "pc/program_exit.h"
#include "pc/vga/vga.h"
#include "picture_files.h"
#include "tests/support/help_bytes.h"
#include "viewer/display/view.h"
#include "viewer/paste/files.h"
#include "viewer/sequence/sequence.h"

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <optional>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Answers the drive's question ("[ Drive ]") with `drive_answer`, every other wait for a
// key with the next of `keys` (then Esc), noting the screens; over a picture it leaves at
// once.
class DriveConsole : public pc::Console {
public:
    char drive_answer = 'F';
    std::deque<uint16_t> keys;
    // Screens are kept in the order they were met, the drive's questions apart from other key
    // waits, so tests can count the questions and search the boxes.
    std::vector<std::string> drive_screens, key_screens;
    int ready_beeps = 0; // the two tones of a picture shown

    // Called when the machine has nothing to do. A key wait in text mode is noted and answered
    // with exactly one key; a wait over a picture is answered with Esc.
    void idle(pc::Pc& pc, pc::Idle why, uint64_t) override {
        if (why == pc::Idle::KeyWait && pc.vga().text_mode()) {
            std::string screen = host::screen_dump(pc);
            const bool drive = screen.find("[ Drive ]") != std::string::npos;
            (drive ? drive_screens : key_screens).push_back(std::move(screen));
            // A program that keeps asking would otherwise run forever; the eleventh screen ends
            // the session.
            if (drive_screens.size() + key_screens.size() > 10)
                throw pc::SessionEnd{3};
            uint16_t key = pc::key::kEsc;
            if (drive) {
                key = pc::key_for_char(drive_answer);
            } else if (!keys.empty()) {
                key = keys.front();
                keys.pop_front();
            }
            // Fields typed by the program are not touched: the key goes into the keyboard buffer
            // and the waiting code reads it as if it had been pressed.
            pc.keyboard().push(key);
        } else if (why != pc::Idle::Delay && !pc.vga().text_mode() && pc.keyboard().empty()) {
            // Delays are left to run, and Esc is added only to an empty buffer so that spare keys
            // do not pile up for the next text screen.
            pc.keyboard().push(pc::key::kEsc);
        }
    }
    // Adds one for a tone of 512 or 612 Hz and nothing for other tones, so any count above 0 means
    // a picture was announced.
    void speaker(pc::Pc&, uint32_t hz) override { ready_beeps += hz == 512 || hz == 612; }
};

struct Answer {
    char letter;
    const char* name;
};

class ReadFaultTest : public ::testing::Test {
protected:
    ReadFaultTest() {
        // The process id and the test's name keep runs side by side from sharing a directory;
        // leftovers under the same name are removed first.
        dir_ = fs::temp_directory_path() /
               ("read_fault_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    ~ReadFaultTest() override {
        // The kit is built on the PC, so it goes first, and the directory that serves as drive C
        // is removed once neither is left.
        kit_.reset();
        pc_.reset();
        fs::remove_all(dir_);
    }

    // A fresh PC and kit for each case; the question is answered with `answer`.
    void start(char answer, std::deque<uint16_t> keys = {}) {
        // The old kit and PC are dropped before the console is reset, because the PC holds a
        // pointer to it. Assigning a fresh console clears the screens and beeps of the case before
        // while its address stays the same.
        kit_.reset();
        pc_.reset();
        console_ = DriveConsole();
        console_.drive_answer = answer;
        console_.keys = std::move(keys);
        pc::PcConfig config;
        config.time = pc::TimeMode::Machine;
        config.dos.drives.push_back({'C', {dir_}});
        pc_ = std::make_unique<pc::Pc>(config);
        pc_->attach_console(&console_);
        kit_.emplace(*pc_);
        kit_->clear_screen(0x07);
        // Measured after the kit is set up, so that its own memory is not taken for a leak.
        heap_before_ = pc_->heap().free_bytes();
    }

    // Runs `work` while `fault` lasts: the exit status when it ended the program. Checks
    // that the fault was met, asked about at most once with `question`, and that
    // everything taken is given back.
    template <class Fault, class Work>
    std::optional<int> with_fault(const Fault& fault, const std::string& question, Work work) {
        // Stays empty when the work returns normally, which lets callers tell an ended program
        // from a finished one. The checks below run on both ways out.
        std::optional<int> status;
        try {
            work();
        } catch (const pc::ProgramExit& exit) {
            status = exit.status;
        }
        // Without this check a case whose fault lies where nothing reads would pass without
        // testing anything.
        EXPECT_GT(fault.faults(), 0) << "the fault was not met";
        // None is allowed too, since a fault met over a picture is not asked about; tests that
        // need exactly one check it themselves.
        EXPECT_LE(console_.drive_screens.size(), 1u) << "questions of the drive";
        for (const std::string& s : console_.drive_screens)
            EXPECT_TRUE(contains(s, question)) << s;
        EXPECT_EQ(pc_->heap().free_bytes(), heap_before_) << "far heap";
        EXPECT_EQ(kit_->open_window_count(), 0) << "windows";
        EXPECT_EQ(pc_->dos().open_file_count(), 0) << "files";
        return status;
    }
    // The same with a bad sector at `offset` of `file`.
    template <class Work>
    std::optional<int> with_bad_sector(const fs::path& file, uint64_t offset, Work work) {
        // The fault lasts only for this call, so the test can read the same file afterwards to
        // compare its bytes.
        test::BadSector bad(file, offset);
        return with_fault(bad, "Cannot read from drive C:", work);
    }

    // The one error box, or an empty text when there was none.
    std::string error_box() const {
        // Returns the whole screen dump, not just the box, so callers can also check the video
        // mode it starts with. A second box is a failure and replaces the first.
        std::string box;
        for (const std::string& s : console_.key_screens) {
            if (contains(s, "[ Error ]")) {
                EXPECT_TRUE(box.empty()) << "a second error box: " << s;
                box = s;
            }
        }
        return box;
    }

    static bool contains(const std::string& s, const std::string& part) {
        return s.find(part) != std::string::npos;
    }
    static std::string bytes_of(const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    static std::vector<std::string> names_in(const fs::path& dir) {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir))
            names.push_back(e.path().filename().string());
        // Directory order is not fixed, so the names are sorted before they are compared with a
        // list.
        std::sort(names.begin(), names.end());
        return names;
    }
    // A sequence ABC in SEQUENCE; its file's bytes.
    std::string write_abc() {
        // Written straight to the host directory, without the emulated DOS, so a fault set up
        // later does not touch it. The returned bytes are the reference for an unchanged file.
        fs::create_directories(dir_ / "SEQUENCE");
        viewer::SequenceRecord stored;
        viewer::set_field_text(stored.filename, "ABC");
        viewer::set_field_text(stored.description, "Walking");
        viewer::set_field_text(stored.image_path, "C:\\WALK");
        stored.picture_count = 7;
        const viewer::SequenceBytes bytes = viewer::encode_sequence(stored);
        std::string text(bytes.begin(), bytes.end());
        std::ofstream(dir_ / "SEQUENCE" / "ABC.SEQ", std::ios::binary) << text;
        return text;
    }

    // This directory is the root of drive C, so a file below it can be named by a host path or by
    // a DOS path.
    fs::path dir_;
    DriveConsole console_;
    std::unique_ptr<pc::Pc> pc_;
    std::optional<kit::Kit> kit_;
    uint32_t heap_before_ = 0;
};

TEST_F(ReadFaultTest, ShowPictureShowsNoPictureItCouldNotReadWhole) {
    // The header is read in text mode, where the drive's question is asked; the rows are
    // read over the picture, where the question cannot be shown and the answer is Fail.
    struct Case {
        const char* what;
        int width, height;
        double where; // how far into the file the bad sector lies
        char answer;
    };
    const Case cases[] = {
        {"the header, Fail", 320, 200, 0.0, 'F'},
        {"the header, Abort", 320, 200, 0.0, 'A'},
        {"the header, Ignore", 320, 200, 0.0, 'I'},
        {"rows in the header's read", 320, 200, 0.3, 'F'},
        {"rows of a large picture", 640, 480, 0.8, 'F'},
    };
    fs::create_directories(dir_ / "PICTURE");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path file = dir_ / "PICTURE" / "A.IFF";
        test::write_ilbm(test::make_test_picture(c.width, c.height), file);
        // The fraction is turned into a byte offset in the file just written, since the packed
        // size depends on the picture. 0.0 always falls on the first byte of the header.
        const uint64_t offset = uint64_t(double(fs::file_size(file)) * c.where);
        start(c.answer);
        viewer::DisplayState display;
        display.adapter = kit_->adapter_class();
        viewer::PictureState picture;
        viewer::PictureContext context{*pc_, *kit_, display, picture};
        auto status = with_bad_sector(file, offset,
                                      [&] { viewer::show_picture(context, "C:\\PICTURE\\A.IFF"); });
        // Only a fault at offset 0 comes in text mode and is asked about; later ones are met over
        // the picture without a question.
        EXPECT_EQ(console_.drive_screens.size(), c.where == 0 ? 1u : 0u) << "questions";
        if (c.answer == 'A') {
            EXPECT_EQ(status, pc::dos::kCriticalAbortStatus);
            EXPECT_EQ(console_.ready_beeps, 0);
            continue;
        }
        // Ignore on the header ends like Fail: the user let the read pass, but what it delivered
        // is not accepted as a picture.
        EXPECT_FALSE(status);
        EXPECT_EQ(console_.ready_beeps, 0) << "the beeps of a picture ready";
        const std::string box = error_box();
        EXPECT_TRUE(contains(box, "File is not a valid IFF image.")) << box;
        // The dump starts with the video mode; 03h is the colour text mode, so the screen was
        // restored before the box was drawn.
        EXPECT_EQ(box.substr(0, 8), "mode 03h");
        // The help key must be F1 again after the failure, or help would stay out of reach in the
        // form that follows.
        EXPECT_EQ(kit_->help_key(), pc::key::kF1);
    }
}

// Compares the destination's bytes and the directory's names after each answer. A refused or
// aborted paste must leave the old file whole; only the case where the user chose Ignore may
// replace it.
TEST_F(ReadFaultTest, PasteImageWritesNothingFromASourceItCouldNotRead) {
    using namespace paste_test;
    struct Case {
        const char* what;
        std::uint16_t width; // of source A
        double where;        // in source A
        char answer;
        const char* message; // nullptr: the paste is made
        bool writes = false; // the fault: the disk cannot be written, not A's bad sector
    };
    const Case cases[] = {
        {"the destination, Fail", 200, 0.0, 'F',
         "Cannot write the destination file; the disk may be full.", true},
        {"the destination, Abort", 200, 0.0, 'A', nullptr, true},
        {"A's header, Fail", 200, 0.0, 'F', "Cannot read \"PICS\\A.IFF\"."},
        {"A's rows, a small picture, Fail", 200, 0.5, 'F', "Cannot read \"PICS\\A.IFF\"."},
        {"A's rows read while composing, Fail", 2400, 0.9, 'F', "Cannot read \"PICS\\A.IFF\"."},
        {"A's rows read while composing, Abort", 2400, 0.9, 'A', nullptr},
        {"A's rows read while composing, Ignore", 2400, 0.9, 'I', nullptr},
    };
    fs::create_directories(dir_ / "PICS");
    // Known content of a fixed length, which no composed picture can equal because it does not
    // start with FORM.
    const std::string old_destination(5000, 'x');
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto source = [](std::uint16_t width, unsigned seed) {
            Source s;
            s.width = width;
            s.height = 100;
            s.cmap = distinct_palette(int(seed));
            // The seed is captured by value because the function lives on in the returned Source
            // after the lambda's arguments are gone. With seed 1, pixel (2, 1) is 10 + 3 + 1 = 14.
            s.pixel = [seed](int x, int y) { return unsigned(x * 5 + y * 3 + seed) % 16; };
            return s;
        };
        write_file(dir_ / "PICS" / "A.IFF", make_source(source(c.width, 1)));
        write_file(dir_ / "PICS" / "B.IFF", make_source(source(120, 2)));
        std::ofstream(dir_ / "PICS" / "OUT.IFF", std::ios::binary) << old_destination;
        const fs::path file = dir_ / "PICS" / "A.IFF";
        const uint64_t offset = uint64_t(double(fs::file_size(file)) * c.where);
        if (c.width > 2000) {
            // The wide source must place its fault beyond the first 16384 bytes, so that opening
            // it succeeds and the error comes while rows are composed.
            ASSERT_GT(offset, 16384u) << "past the header's read";
        }
        start(c.answer);
        viewer::PasteFields fields;
        fields.names = {"PICS\\A.IFF", "PICS\\B.IFF"};
        fields.x = {"0", "100"};
        fields.y = {"0", "0"};
        fields.destination = "PICS\\OUT.IFF";
        // At scale 8 the 2400-pixel source becomes 300 columns and fits in 320; source B becomes
        // 15 columns starting at column 100.
        fields.scale = "8";
        fields.resolution = "320 x 200";
        viewer::PasteSettings settings;
        ASSERT_EQ(viewer::settings_from_fields(fields, settings), std::nullopt);
        // Set only when the paste returns. After Abort the exception passes the assignment by, so
        // the message is checked through the status instead.
        std::optional<std::string> refused;
        auto paste = [&] { refused = viewer::paste_to_file(*pc_, fields, settings); };
        std::optional<int> status;
        if (c.writes) {
            // Here the directory refuses writes while both sources stay readable, so the message
            // must name the destination and not a source.
            test::BadWrites bad(dir_ / "PICS");
            status = with_fault(bad, "Cannot write to drive C:", paste);
        } else {
            status = with_bad_sector(file, offset, paste);
        }
        // Stricter than the shared check: one bad spot must lead to exactly one question, even
        // when several reads or writes would meet it.
        EXPECT_EQ(console_.drive_screens.size(), 1u) << "questions";
        EXPECT_EQ(status,
                  c.answer == 'A' ? std::optional(pc::dos::kCriticalAbortStatus) : std::nullopt);
        if (c.message) {
            EXPECT_EQ(refused, c.message);
        } else if (!status) {
            EXPECT_EQ(refused, std::nullopt);
        }
        // True for the Ignore case alone: no message is expected and the program was not ended.
        const bool made = !c.message && !status;
        EXPECT_EQ(bytes_of(dir_ / "PICS" / "OUT.IFF") == old_destination, !made)
            << "the old destination";
        // No temporary or half-written file may stay beside the three known ones.
        EXPECT_EQ(names_in(dir_ / "PICS"), (std::vector<std::string>{"A.IFF", "B.IFF", "OUT.IFF"}));
    }
}

TEST_F(ReadFaultTest, ASequenceFileItCouldNotReadIsNotTakenForABlankOne) {
    const Answer answers[] = {{'F', "Fail"}, {'A', "Abort"}, {'I', "Ignore"}};
    const std::string bytes = write_abc();
    const fs::path file = dir_ / "SEQUENCE" / "ABC.SEQ";
    for (const Answer& a : answers) {
        SCOPED_TRACE(a.name);
        start(a.letter, {pc::key::kEnter}); // takes the one file of the list
        viewer::SequenceRecord record;
        // A value that neither the stored file, which has 7, nor a blank record holds, so the 0
        // expected after Fail shows that the record was cleared.
        record.picture_count = 99;
        std::optional<int16_t> chosen;
        auto status =
            with_bad_sector(file, 0, [&] { chosen = viewer::choose_sequence(*kit_, record); });
        // The question must come once for the chosen file, and listing the directory must not
        // raise one.
        EXPECT_EQ(console_.drive_screens.size(), 1u) << "questions";
        const std::string box = error_box();
        switch (a.letter) {
        case 'F':
            // Fail counts as no choice: the result is 0, the box names the file, and the record is
            // left blank rather than half filled.
            EXPECT_EQ(chosen, 0);
            EXPECT_TRUE(contains(box, "Could not read the sequence file ABC.SEQ.")) << box;
            EXPECT_EQ(record.picture_count, 0);
            break;
        case 'A': EXPECT_EQ(status, pc::dos::kCriticalAbortStatus); break;
        case 'I':
            // Ignore is the user's own decision, so the choice stands and no error box may appear.
            EXPECT_EQ(chosen, 1) << "the user let the blank record pass";
            EXPECT_EQ(box, "");
            break;
        }
        // Choosing only reads, so the stored file must be the same after each of the answers.
        EXPECT_EQ(bytes_of(file), bytes);
    }
}

TEST_F(ReadFaultTest, SavingASequenceTheDiskCannotWriteKeepsTheOldFile) {
    const Answer answers[] = {{'F', "Fail"}, {'A', "Abort"}};
    for (const Answer& a : answers) {
        SCOPED_TRACE(a.name);
        // Written again for each answer, before the fault begins, so both passes start from the
        // same good file.
        const std::string bytes = write_abc();
        start(a.letter);
        viewer::SequenceRecord record;
        viewer::set_field_text(record.filename, "ABC");
        // Differs from the stored "Walking", so equal bytes at the end prove that the old record
        // survived and was not just saved again.
        viewer::set_field_text(record.description, "Running");
        std::optional<bool> saved;
        // Declared after the PC is started and the file is stored, so only the save meets the
        // fault. It lasts until the end of the pass; the checks below read, and do not write.
        test::BadWrites bad(dir_ / "SEQUENCE");
        auto status = with_fault(bad, "Cannot write to drive C:", [&] {
            saved = viewer::write_sequence(*kit_, record);
        });
        EXPECT_EQ(console_.drive_screens.size(), 1u) << "questions";
        if (a.letter == 'A') {
            EXPECT_EQ(status, pc::dos::kCriticalAbortStatus);
        } else {
            // A failed save must be reported twice over: by the result, for the caller, and by a
            // box, for the user.
            EXPECT_EQ(saved, false);
            EXPECT_TRUE(contains(error_box(), "Could not save the sequence file."));
        }
        EXPECT_EQ(bytes_of(dir_ / "SEQUENCE" / "ABC.SEQ"), bytes);
        // The new record must not be left under another name when the save is given up.
        EXPECT_EQ(names_in(dir_ / "SEQUENCE"), std::vector<std::string>{"ABC.SEQ"});
    }
}

TEST_F(ReadFaultTest, HelpShowsNoPageItCouldNotRead) {
    // Category 12 first, long enough to put category 11 beyond the first reads.
    std::string long_page = "Main page one\n";
    while (long_page.size() < 12000)
        long_page += "A line of the main page, one of many.\n";
    const std::string help = test::help_file_bytes(
        {"*I\n",
         {{12, "Main menu", long_page + "*E\n"}, {11, "Pictures", "Picture keys\n*E\n"}},
         true});
    // The page's own text gives its place in the built file, so the fault hits the page and not
    // the index that leads to it.
    const uint64_t pictures = help.find("Picture keys");
    struct Case {
        const char* what;
        uint64_t where;
        char answer;
        bool shown; // else the message
    };
    const Case cases[] = {
        {"the header, Fail", 0, 'F', false},
        {"the page, Fail", pictures, 'F', false},
        {"the page, Abort", pictures, 'A', false},
        {"the page, Ignore", pictures, 'I', true},
    };
    std::ofstream(dir_ / "VRLNDPC.HLP", std::ios::binary) << help;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        start(c.answer);
        kit::Help helper(*kit_);
        // Set up before the fault starts, so even the case at offset 0 is met while help is being
        // shown and not during the set-up.
        ASSERT_TRUE(helper.set_up({.file_name = "VRLNDPC.HLP"}));
        // Asks for the second page of the file, the one that lies behind the long main page.
        kit_->set_help_category(11);
        auto status = with_bad_sector(dir_ / "VRLNDPC.HLP", c.where, [&] { kit_->show_help(); });
        EXPECT_EQ(console_.drive_screens.size(), 1u) << "questions";
        if (c.answer == 'A') {
            EXPECT_EQ(status, pc::dos::kCriticalAbortStatus);
            continue;
        }
        EXPECT_FALSE(status);
        // Must stop the test here when it fails, because the next line takes the first screen.
        ASSERT_FALSE(console_.key_screens.empty());
        const std::string& seen = console_.key_screens[0];
        // The message with the full DOS path appears exactly in the cases that are not to show the
        // page.
        EXPECT_EQ(contains(seen, "Cannot read the help file C:\\VRLNDPC.HLP."), !c.shown) << seen;
        // A page that could not be read must not be reported as a category that does not exist.
        EXPECT_FALSE(contains(seen, "Help category not found")) << seen;
        if (!c.shown) {
            EXPECT_FALSE(contains(seen, "Picture keys")) << seen;
        }
        // The failure must not change the category, so the next request for help asks for the same
        // page.
        EXPECT_EQ(kit_->help_category(), 11);
    }
}

} // namespace
