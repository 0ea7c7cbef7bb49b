// Paste Image on the PC's DOS: the sources it refuses, the destination written beside and put
// in place only when whole, a destination that is also a source, and a disk that fills up.

#include "paste_pictures.h"
#include "pc/dos/dos.h"
#include "pc/pc.h"
#include "viewer/paste/files.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <sys/resource.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace paste_test;

// Gives each test its own host directory and a PC whose drive C: is that directory. Files are put
// and checked from the host side while the paste itself goes through the PC's DOS, so a test
// compares what DOS was asked for with what reached the disk.
class PasteFilesTest : public ::testing::Test {
protected:
    PasteFilesTest() {
        // The process id and the test name keep runs at the same time apart.
        dir_ = fs::temp_directory_path() /
               ("paste_files_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // An earlier process with the same id may have left files here, and names_in_pics() would
        // count them.
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "PICS");
        pc::PcConfig config;
        config.time = pc::TimeMode::Machine;
        config.dos.drives.push_back({'C', {dir_}});
        pc_ = std::make_unique<pc::Pc>(config);
    }
    ~PasteFilesTest() override { fs::remove_all(dir_); }

    // The seed changes both palette and pixels, so two sources differ in content as well as width.
    // With seed 1 the pixel at (2, 1) is 6 + 7 + 1 = 14; colours stay within 0 to 15.
    Source picture(std::uint16_t width, unsigned seed) {
        Source s;
        s.width = width;
        s.height = 40;
        s.cmap = distinct_palette(int(seed));
        // The seed is captured by value because the lambda leaves this function inside the
        // returned Source.
        s.pixel = [seed](int x, int y) { return unsigned(x * 3 + y * 7 + seed) % 16; };
        return s;
    }
    void put(const std::string& name, const Bytes& bytes) {
        write_file(dir_ / "PICS" / name, bytes);
    }

    // Row k is placed at x = 10k, y = k, so a third name gets "20" and "2". Positions, scale and
    // resolution must agree with composed(), which repeats them as numbers. The number of names is
    // not checked against the rows of the form.
    viewer::PasteFields fields(std::vector<std::string> names, std::string destination) {
        viewer::PasteFields f;
        for (std::size_t k = 0; k < names.size(); ++k) {
            f.names[k] = names[k];
            f.x[k] = std::to_string(10 * k);
            f.y[k] = std::to_string(k);
        }
        f.destination = std::move(destination);
        f.scale = "2";
        f.resolution = "320 x 200";
        return f;
    }
    // Runs both steps of a paste and gives nullopt when it went through. The "form: " prefix keeps
    // a refusal of the fields from passing for the message of paste_to_file that a test expects.
    std::optional<std::string> paste(const viewer::PasteFields& f) {
        viewer::PasteSettings s;
        if (auto refused = viewer::settings_from_fields(f, s))
            return "form: " + *refused;
        return viewer::paste_to_file(*pc_, f, s);
    }
    // What the compositor makes of these source files at the settings of fields().
    static Bytes composed(const std::vector<Bytes>& sources) {
        Paste p;
        p.width = 320;
        p.height = 200;
        p.scale = 2;
        for (std::size_t k = 0; k < sources.size(); ++k) {
            p.x[k] = std::int16_t(10 * k);
            p.y[k] = std::int16_t(k);
        }
        return compose(sources, p).value_or(Bytes{});
    }
    // Sorted, since a directory is listed in no fixed order. Comparing the whole list also catches
    // a temporary file left behind.
    std::vector<std::string> names_in_pics() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir_ / "PICS"))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path dir_;
    std::unique_ptr<pc::Pc> pc_;
};

TEST_F(PasteFilesTest, WritesTheComposedPictureAndLeavesNoOtherFile) {
    const Bytes a = make_source(picture(200, 1)), b = make_source(picture(120, 2));
    put("A.IFF", a);
    put("B.IFF", b);
    // One source has a full path and the other a relative one in lower case, which must still find
    // B.IFF. The new file appears on the host in the case typed.
    EXPECT_EQ(paste(fields({"C:\\PICS\\A.IFF", "pics\\b.iff"}, "pics\\out.iff")), std::nullopt);
    EXPECT_EQ(read_file_bytes(dir_ / "PICS" / "out.iff"), composed({a, b}));
    EXPECT_EQ(names_in_pics(), (std::vector<std::string>{"A.IFF", "B.IFF", "out.iff"}));
    EXPECT_EQ(pc_->dos().open_file_count(), 0);
}

TEST_F(PasteFilesTest, AnOldDestinationIsReplaced) {
    const Bytes a = make_source(picture(200, 1));
    put("A.IFF", a);
    // Longer than 320 x 200 pixels at a whole byte each, which is 64000, so a tail left over from
    // the old file would show in the comparison.
    put("OUT.IFF", Bytes(100000, 0x77));
    EXPECT_EQ(paste(fields({"PICS\\A.IFF"}, "PICS\\OUT.IFF")), std::nullopt);
    EXPECT_EQ(read_file_bytes(dir_ / "PICS" / "OUT.IFF"), composed({a}));
    EXPECT_EQ(names_in_pics(), (std::vector<std::string>{"A.IFF", "OUT.IFF"}));
}

TEST_F(PasteFilesTest, ADestinationThatIsASourceIsReadBeforeItIsReplaced) {
    const Bytes a = make_source(picture(640, 1)), b = make_source(picture(300, 2));
    put("A.IFF", a);
    put("B.IFF", b);
    // The second source and the destination name one file, in other spellings.
    EXPECT_EQ(paste(fields({"PICS\\A.IFF", "C:\\PICS\\B.IFF"}, "c:\\pics\\..\\pics\\b.iff")),
              std::nullopt);
    // The expected bytes come from a and b in memory, so they match only if B.IFF was read before
    // it was replaced.
    EXPECT_EQ(read_file_bytes(dir_ / "PICS" / "B.IFF"), composed({a, b}));
    EXPECT_EQ(names_in_pics(), (std::vector<std::string>{"A.IFF", "B.IFF"}));
}

TEST_F(PasteFilesTest, SourcesItCannotTakeAreRefusedAndNothingIsWritten) {
    put("A.IFF", make_source(picture(200, 1)));
    put("TEXT.IFF", Bytes{'h', 'e', 'l', 'l', 'o'});
    // 2401 and 2400 lie on either side of the width limit.
    put("WIDE.IFF", make_source(picture(2401, 3)));
    put("EDGE.IFF", make_source(picture(2400, 3)));
    Source eight = picture(100, 4);
    eight.planes = 5;
    put("FIVE.IFF", make_source(eight));
    Source masked = picture(100, 5);
    masked.masking = 1;
    put("MASKED.IFF", make_source(masked));
    // A short known text that each refusal below must leave untouched.
    put("OUT.IFF", Bytes{'o', 'l', 'd'});
    // The messages quote the name as it was typed. The last case names a directory, which fails as
    // an image that cannot be opened.
    const std::pair<std::vector<std::string>, const char*> cases[] = {
        {{"PICS\\A.IFF", "PICS\\GONE.IFF"}, "Cannot open the image \"PICS\\GONE.IFF\"."},
        {{"PICS\\TEXT.IFF"}, "\"PICS\\TEXT.IFF\" is not an IFF ILBM picture."},
        {{"PICS\\A.IFF", "PICS\\WIDE.IFF"}, "\"PICS\\WIDE.IFF\" is wider than 2400 pixels."},
        {{"PICS\\A.IFF", "PICS\\FIVE.IFF"},
         "\"PICS\\FIVE.IFF\" has other planes or masking than the first image."},
        {{"PICS\\A.IFF", "PICS\\MASKED.IFF"},
         "\"PICS\\MASKED.IFF\" has other planes or masking than the first image."},
        {{"PICS\\A.IFF", "PICS"}, "Cannot open the image \"PICS\"."},
    };
    for (const auto& [names, message] : cases) {
        EXPECT_EQ(paste(fields(names, "PICS\\OUT.IFF")).value_or("accepted"), message);
        EXPECT_EQ(read_file_bytes(dir_ / "PICS" / "OUT.IFF"), (Bytes{'o', 'l', 'd'}));
        EXPECT_EQ(pc_->dos().open_file_count(), 0);
    }
    // Comes after the loop because it replaces the "old" text that the loop checks for.
    EXPECT_EQ(paste(fields({"PICS\\EDGE.IFF"}, "PICS\\OUT.IFF")), std::nullopt) << "2400 is fine";
    EXPECT_EQ(paste(fields({"PICS\\A.IFF"}, "PICS")).value_or("accepted"),
              "Cannot create the destination file \"PICS\".");
    EXPECT_EQ(paste(fields({"PICS\\A.IFF"}, "NODIR\\OUT.IFF")).value_or("accepted"),
              "Cannot create the destination file \"NODIR\\OUT.IFF\".");
}

// A write-protected destination asks the critical-error handler; after Fail the paste says
// what it could not do, and nothing is written.
TEST_F(PasteFilesTest, AWriteProtectedDestinationIsRefusedAfterTheHandlersFail) {
    put("A.IFF", make_source(picture(200, 1)));
    pc::PcConfig config;
    config.time = pc::TimeMode::Machine;
    config.dos.drives.push_back({'C', {dir_}});
    config.dos.drives.push_back({'R', {dir_}, true}); // the same directory, write-protected
    // A second PC, because the write-protected drive has to be in the configuration it is built
    // from. The source is read through C:, so only the destination can meet the protection.
    pc::Pc pc(config);
    std::vector<pc::dos::CriticalError> asked;
    pc.dos().set_critical_handler([&](const pc::dos::CriticalError& e) {
        asked.push_back(e);
        return pc::dos::CriticalAnswer::Fail;
    });
    viewer::PasteFields f;
    f.names[0] = "C:\\PICS\\A.IFF";
    f.x[0] = f.y[0] = "0";
    f.destination = "R:\\PICS\\OUT.IFF";
    f.scale = "1";
    f.resolution = "320 x 200";
    viewer::PasteSettings s;
    ASSERT_EQ(viewer::settings_from_fields(f, s), std::nullopt);
    EXPECT_EQ(viewer::paste_to_file(pc, f, s).value_or("accepted"),
              "Cannot create the destination file \"R:\\PICS\\OUT.IFF\".");
    // Asked once: after Fail the paste gives up without trying again.
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].drive, 'R');
    EXPECT_EQ(asked[0].error, pc::dos::DosError::WriteProtected);
    EXPECT_EQ(names_in_pics(), std::vector<std::string>{"A.IFF"});
}

TEST_F(PasteFilesTest, WithoutFarMemoryNothingIsWritten) {
    put("A.IFF", make_source(picture(200, 1)));
    // The blocks are kept in a vector that lives until the test ends, so the heap is still used up
    // while the paste runs.
    std::vector<pc::FarBlock> all;
    while (auto block = pc_->heap().allocate(4096))
        all.push_back(std::move(block));
    EXPECT_EQ(paste(fields({"PICS\\A.IFF"}, "PICS\\OUT.IFF")).value_or("accepted"),
              "Not enough memory to paste the images.");
    EXPECT_FALSE(fs::exists(dir_ / "PICS" / "OUT.IFF"));
}

// The host refuses to let files grow past a size, as a full disk refuses writes.
class FileSizeLimit {
public:
    // The signal is ignored before the limit drops, since by default SIGXFSZ ends the process;
    // ignored, the write fails with an error instead. Only the soft limit is lowered, because an
    // unprivileged process could not raise the hard one again.
    explicit FileSizeLimit(rlim_t bytes) {
        old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &old_);
        rlimit limit = old_;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    // Undone in reverse order, so the signal stays ignored for as long as the small limit holds.
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, old_handler_);
    }

private:
    rlimit old_{};
    void (*old_handler_)(int) = nullptr;
};

TEST_F(PasteFilesTest, AFullDiskLeavesTheOldDestinationAsItWas) {
    // A noisy 640 x 480 picture packs to far more than the limit.
    Source noisy = picture(640, 1);
    noisy.height = 480;
    // Neighbouring pixels rarely repeat: the first row starts 0, 13, 11, 9, which leaves the
    // packing few runs to shorten. The largest sum is about 55 million, within an int.
    noisy.pixel = [](int x, int y) { return unsigned((x * 7919 + y * 104729) >> 3) % 16; };
    put("A.IFF", make_source(noisy));
    const Bytes old(3000, 0x42);
    put("OUT.IFF", old);
    viewer::PasteFields f = fields({"PICS\\A.IFF"}, "PICS\\OUT.IFF");
    f.scale = "1";
    f.resolution = "640 x 480";
    {
        // The limit holds for the whole process, so the sources are written before this block and
        // the checks come after it.
        FileSizeLimit limit(8192);
        EXPECT_EQ(paste(f).value_or("accepted"),
                  "Cannot write the destination file; the disk may be full.");
    }
    EXPECT_EQ(read_file_bytes(dir_ / "PICS" / "OUT.IFF"), old);
    EXPECT_EQ(names_in_pics(), (std::vector<std::string>{"A.IFF", "OUT.IFF"}));
    EXPECT_EQ(pc_->dos().open_file_count(), 0);
    // With room again the same paste goes through.
    EXPECT_EQ(paste(f), std::nullopt);
    // The result is larger than the limit was, so the first attempt could not have fitted.
    EXPECT_GT(fs::file_size(dir_ / "PICS" / "OUT.IFF"), 8192u);
}

} // namespace
