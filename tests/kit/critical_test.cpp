/*
 * Takes the disk out of a floppy drive, makes a DOS call that needs it, and checks the box that
 * asks what to do. The disks are host directories, made before the machine that maps them. The DOS
 * call does not return until the box is answered, so keys and the key-wait hook are set up first,
 * and the hook is where a test looks at the box, changes the disk or clicks. The answer comes back
 * through the same call as a file, a DOS error, or a ProgramExit for Abort. Two tests cover errors
 * answered without a box.
 */
#include "kit/critical.h"

#include "pc/dos/dos.h"
#include "pc/keycodes.h"
#include "pc/program_exit.h"
#include "tests/kit/kit_fixture.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace kit::test {
namespace {

namespace fs = std::filesystem;
using pc::dos::CriticalAnswer;
using pc::dos::DosError;
using pc::dos::OpenMode;

// Drive A: with two disks, each holding FILE.TXT.
fs::path make_disks() {
    // mkdtemp puts the name it picked in place of the six X's, so this must be a writable string,
    // and afterwards it is the path itself.
    std::string pattern = (fs::temp_directory_path() / "critical_box_XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        return {};
    for (const char* disk : {"1", "2"}) {
        fs::create_directories(fs::path(pattern) / disk);
        std::ofstream(fs::path(pattern) / disk / "FILE.TXT") << "disk" << disk;
    }
    return pattern;
}

// Made before the PC, which maps them.
struct Disks {
    fs::path top_ = make_disks();
};

uint16_t letter(char c) {
    return pc::key_for_char(uint8_t(c));
}

// Bases are built from left to right, so top_ is ready when floppy_config reads it. With the two
// swapped, KitTest would be given a path that does not exist yet.
class CriticalBoxTest : public Disks, public KitTest {
protected:
    CriticalBoxTest() : KitTest(floppy_config(top_)) {}
    // Static because it runs while the KitTest base is still to be built, when no member of that
    // base may be used.
    static pc::PcConfig floppy_config(const fs::path& top) {
        pc::PcConfig config = machine_config();
        // Both directories go to the one drive A: as two disks, for next_disk to change between.
        config.dos.drives.push_back({'A', {top / "1", top / "2"}});
        return config;
    }
    ~CriticalBoxTest() override { fs::remove_all(top_); }
    pc::dos::Dos& dos() { return pc_->dos(); }

    // Where a text is on a frame, or {-1, -1}.
    static std::pair<int, int> find(const pc::TextFrame& f, std::string_view text) {
        // Searches row by row from the top and gives the first match. A text that runs over the
        // end of a row is not found.
        for (int r = 0; r < 25; ++r) {
            std::string line;
            for (int c = 0; c < 80; ++c)
                line.push_back(char(f.at(r, c).ch));
            if (auto at = line.find(text); at != std::string::npos)
                return {r, int(at)};
        }
        return {-1, -1};
    }
};

TEST_F(CriticalBoxTest, AsksOverTheScreenPutsItBackAndRetryGoesOnWithTheDiskIn) {
    paint_pattern();
    // Away from the top left corner, so a cursor that was merely reset would fail the check after
    // the call.
    kit_->set_cursor({7, 9});
    const std::string before = dump(frame());
    ASSERT_TRUE(dos().eject('A'));
    pc::TextFrame shown;
    std::vector<CriticalErrorBox::Choice> choices;
    // The first wait takes the picture and is answered with x, which leaves the box up. The second
    // puts a disk in before R is handed over, so the retried open finds its file.
    feeder_.on_key_wait = [&] {
        if (feeder_.key_waits == 1) {
            shown = frame();
            // Copied while the box is up, since the list is empty again once it closes.
            choices = kit_->critical_error_box().choices();
        }
        if (feeder_.key_waits == 2)
            dos().next_disk('A'); // the disk key, while the box waits
    };
    // A key that is no answer changes nothing; then R.
    type({letter('x'), letter('R')});
    auto file = dos().open("A:\\FILE.TXT", OpenMode::Read);
    ASSERT_TRUE(file);
    EXPECT_EQ(feeder_.key_waits, 2);
    EXPECT_EQ(dump(frame()), before);
    EXPECT_EQ(kit_->cursor().row, 7);
    EXPECT_EQ(kit_->cursor().column, 9);
    EXPECT_EQ(kit_->open_window_count(), 0);
    EXPECT_TRUE(kit_->critical_error_box().choices().empty());

    auto message = find(shown, "Drive A: is not ready.");
    auto prompt = find(shown, "Abort, Retry, Fail?"); // no Ignore where DOS allows none
    ASSERT_GE(message.first, 0) << dump(shown);
    ASSERT_EQ(prompt.first, message.first + 2) << dump(shown);
    // The message is 22 characters long, so its middle is 11 past its start. Centred on column 40
    // it starts at 29, give or take one.
    EXPECT_NEAR(message.second + 11, 40, 1) << "centred";
    ASSERT_EQ(choices.size(), 3u);
    const std::string words[] = {"Abort", "Retry", "Fail"};
    for (std::size_t i = 0; i < choices.size(); ++i) {
        const auto& c = choices[i];
        EXPECT_EQ(c.letter, words[i][0]);
        EXPECT_EQ(c.width, int(words[i].size()));
        EXPECT_EQ(c.row, prompt.first);
        EXPECT_EQ(char(shown.at(c.row, c.column).ch), c.letter);
        EXPECT_NE(shown.at(c.row, c.column).attr, shown.at(c.row, c.column + 1).attr)
            << "the letter stands out";
    }
}

TEST_F(CriticalBoxTest, EachLetterInEitherCaseGivesItsAnswer) {
    // A status is expected where Abort ends the program with an exception; nullopt means that the
    // DOS call returned.
    struct Case {
        char typed;
        bool open_file; // a read of an open file, where Ignore is allowed
        std::optional<int> status;
        DosError error;
    };
    const Case cases[] = {
        {'f', false, std::nullopt, DosError::DriveNotReady},
        {'F', true, std::nullopt, DosError::DriveNotReady},
        {'i', true, std::nullopt, DosError::None},
        {'a', false, pc::dos::kCriticalAbortStatus, DosError::None},
        {'A', true, pc::dos::kCriticalAbortStatus, DosError::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(1, c.typed) + (c.open_file ? " reading" : " opening"));
        // The row before left the drive empty. Either disk will do, as both hold FILE.TXT.
        dos().next_disk('A');
        // Opened while the disk is still in, so the reading rows have a file whose next read meets
        // the empty drive.
        auto open = dos().open("A:\\FILE.TXT", OpenMode::Read);
        ASSERT_TRUE(open);
        ASSERT_TRUE(dos().eject('A'));
        pc::TextFrame shown;
        feeder_.on_key_wait = [&] { shown = frame(); };
        feeder_.keys = {letter(c.typed)};
        std::optional<int> status;
        // Stays None on Abort, because the exception leaves the try block before an error is
        // assigned.
        DosError error = DosError::None;
        try {
            if (c.open_file) {
                char buffer[16];
                open->read(buffer, sizeof buffer);
                error = open->error() ? open->fault() : DosError::None;
            } else {
                auto again = dos().open("A:\\FILE.TXT", OpenMode::Read);
                error = again ? DosError::None : again.error();
            }
        } catch (const pc::ProgramExit& exit) {
            status = exit.status;
        }
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(error, c.error);
        EXPECT_GE(
            find(shown, c.open_file ? "Abort, Retry, Ignore, Fail?" : "Abort, Retry, Fail?").first,
            0)
            << dump(shown);
        EXPECT_EQ(kit_->open_window_count(), 0);
    }
}

// The words can be clicked: a click on "Fail" answers Fail, and the key typed after the
// click (A, which would abort) is left unread.
TEST_F(CriticalBoxTest, AClickOnAWordAnswersAsItsLetterDoes) {
    ASSERT_TRUE(dos().eject('A'));
    feeder_.keys = {letter('a')};
    feeder_.on_key_wait = [&] {
        const auto [row, column] = find(frame(), "Fail?");
        ASSERT_GE(row, 0) << dump(frame());
        // Two columns on from the F is the i, so the click shows that the whole word answers and
        // not just its first letter.
        pc_->mouse().move_to_cell(row, column + 2);
        pc_->mouse().set_buttons(pc::Mouse::kLeft);
        pc_->mouse().set_buttons(0);
        feeder_.on_key_wait = nullptr;
    };
    auto opened = dos().open("A:\\FILE.TXT", OpenMode::Read);
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error(), DosError::DriveNotReady);
    // Still in the keyboard queue, so the click answered the box without using up the key.
    EXPECT_EQ(pc_->keyboard().pop(), std::optional<uint16_t>(letter('a')));
    EXPECT_EQ(kit_->open_window_count(), 0);
}

TEST_F(CriticalBoxTest, InAGraphicsModeItAnswersFailWithoutDrawing) {
    pc::Regs mode;
    // AH = 0 is the BIOS call that sets the video mode, and AL holds the mode number.
    mode.ax = 0x0012; // 640x480 in 16 colours
    pc_->int10(mode);
    ASSERT_TRUE(dos().eject('A'));
    EXPECT_EQ(dos().open("A:\\FILE.TXT", OpenMode::Read).error(), DosError::DriveNotReady);
    EXPECT_EQ(feeder_.key_waits, 0);
    EXPECT_EQ(kit_->open_window_count(), 0);
}

TEST_F(CriticalBoxTest, TheKitTakesItsHandlerAwayWhenItEnds) {
    ASSERT_TRUE(dos().eject('A'));
    // The kit goes while the machine lives on. DOS must then fail the call by itself and not call
    // a handler that has been destroyed.
    kit_.reset();
    EXPECT_EQ(dos().open("A:\\FILE.TXT", OpenMode::Read).error(), DosError::DriveNotReady);
    EXPECT_EQ(feeder_.key_waits, 0);
}

TEST(CriticalBoxMessages, SayWhatTheDriveDid) {
    const std::pair<DosError, const char*> cases[] = {
        {DosError::DriveNotReady, "Drive B: is not ready."},
        {DosError::WriteProtected, "Drive B: is write-protected."},
        {DosError::ReadFault, "Cannot read from drive B:"},
        {DosError::WriteFault, "Cannot write to drive B:"},
        {DosError::GeneralFailure, "General failure on drive B:"},
    };
    for (const auto& [error, text] : cases)
        EXPECT_EQ(CriticalErrorBox::message({'B', error, false, false}), text);
}

} // namespace
} // namespace kit::test
