// Runs the demo-drive generator and checks what it wrote: the pictures the viewer's size
// rules need, each readable by our reader and by netpbm, and the same bytes every run.

#include "io/memory_stream.h"
#include "viewer/image/ilbm.h"
#include "viewer/sequence/sequence.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
namespace img = viewer::image;

// What one picture's header must say. The path is relative to the drive and uses forward slashes,
// so it also matches the keys that tree() makes; cmap tells whether a colour map is expected at
// all.
struct Expected {
    const char* path;
    std::uint16_t width;
    std::uint16_t height;
    std::uint8_t planes;
    std::uint8_t masking;
    std::uint8_t compression;
    bool cmap;
};

// One picture for every size the viewer treats differently, and the format variants.
const Expected expected_pictures[] = {
    {"PICTURE/PLASMA.IFF", 320, 200, 4, 0, 1, true},
    {"PICTURE/SUNSET.IFF", 320, 256, 4, 0, 1, true},
    {"PICTURE/BANNER.IFF", 640, 200, 4, 0, 1, true},
    {"PICTURE/FLOOR.IFF", 640, 256, 4, 0, 1, true},
    {"PICTURE/MANDEL.IFF", 640, 350, 4, 0, 1, true},
    {"PICTURE/PLANET.IFF", 640, 480, 4, 0, 1, true},
    {"PICTURE/VISTA.IFF", 752, 800, 4, 0, 1, true},
    {"PICTURE/DESERT.IFF", 1024, 600, 4, 0, 1, true},
    {"PICTURE/RINGS.IFF", 641, 400, 4, 0, 1, true},
    {"PICTURE/MARQUEE.IFF", 960, 300, 4, 0, 1, true},
    {"PICTURE/AURORA.IFF", 320, 200, 5, 0, 1, true},
    {"PICTURE/BUBBLES.IFF", 320, 200, 4, 1, 1, true},
    {"PICTURE/RAINBOW.IFF", 320, 200, 4, 0, 0, true},
    {"PICTURE/TESTCARD.IFF", 320, 200, 4, 0, 1, false},
    {"PICTURE/FRACTALS/JULIA.IFF", 640, 480, 4, 0, 1, true},
    {"PICTURE/FRACTALS/SPIRAL.IFF", 320, 256, 4, 0, 1, true},
    {"PICTURE/FRACTALS/SEAHORSE.IFF", 320, 200, 4, 0, 1, true},
    {"IMAGES/TITLELVL.IFF", 320, 200, 4, 0, 1, true},
    {"IMAGES/TITLEMVL.IFF", 640, 350, 4, 0, 1, true},
};

// A file that cannot be opened comes back empty, which is why callers check for an empty result
// before they rely on the bytes.
std::vector<std::uint8_t> read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Every regular file below `root`, by relative path.
std::map<std::string, std::vector<std::uint8_t>> tree(const fs::path& root) {
    std::map<std::string, std::vector<std::uint8_t>> files;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (entry.is_regular_file()) {
            // Keys use forward slashes and leave out the root, so the trees of two different
            // output directories can be compared directly. Empty directories leave no entry.
            files[fs::relative(entry.path(), root).generic_string()] = read_file(entry.path());
        }
    }
    return files;
}

class DemoDriveTest : public testing::Test {
protected:
    // The generator runs once for the whole suite and the tests share its output. A failure is
    // only recorded here; each test asserts status_ first, so none goes on to examine a
    // half-written drive.
    static void SetUpTestSuite() {
        // The process id keeps test processes that run at the same time out of each other's
        // directories.
        root_ = new fs::path(fs::path(testing::TempDir()) /
                             ("vorlinde-demo-" + std::to_string(getpid())));
        // Clears what an earlier process with the same id may have left, so old files cannot pass
        // as new output.
        fs::remove_all(*root_);
        status_ = run_generator(*root_ / "first");
    }
    static void TearDownTestSuite() {
        fs::remove_all(*root_);
        delete root_;
    }
    static int run_generator(const fs::path& out) {
        // DEMOGEN_PATH is a string literal that joins its neighbours at compile time. The quotes
        // keep a path with spaces in one piece, and 0 means that the generator ran and reported
        // success.
        return std::system(("'" DEMOGEN_PATH "' '" + out.string() + "'").c_str());
    }
    static fs::path drive() { return *root_ / "first"; }

    static inline fs::path* root_ = nullptr;
    // Starts as a failure, so only a completed run can satisfy the tests.
    static inline int status_ = -1;
};

TEST_F(DemoDriveTest, EveryPictureReadsBackWithItsDeclaredFormat) {
    ASSERT_EQ(status_, 0);
    for (const Expected& want : expected_pictures) {
        SCOPED_TRACE(want.path);
        const std::vector<std::uint8_t> bytes = read_file(drive() / want.path);
        ASSERT_FALSE(bytes.empty());
        io::MemoryInputStream in(bytes);
        img::ImageDescriptor descriptor;
        img::ColourMap colours;
        ASSERT_EQ(img::iff_read_header(in, descriptor, colours), 0);
        EXPECT_EQ(descriptor.width, want.width);
        EXPECT_EQ(descriptor.height, want.height);
        EXPECT_EQ(descriptor.planes, want.planes);
        EXPECT_EQ(descriptor.masking, want.masking);
        EXPECT_EQ(descriptor.compression, want.compression);
        // A colour map must have one entry for each colour the planes can express: 16 for 4
        // planes, 32 for 5, and 0 where the picture has none.
        EXPECT_EQ(colours.entries, want.cmap ? 1u << want.planes : 0u);
        img::RowBuffer row;
        // The BODY holds separate rows for each plane, so there are more rows to read than the
        // picture is high.
        const unsigned plane_rows = want.height * img::rows_per_picture_row(descriptor);
        unsigned damaged = 0;
        std::uint8_t seen = 0; // OR of all rows: a blank picture would stay 0
        for (unsigned i = 0; i < plane_rows; ++i) {
            // Bad rows are counted rather than asserted one by one, so a damaged picture gives a
            // single failure with its extent.
            damaged += img::iff_read_row(in, descriptor, row) != 0;
            for (std::uint32_t b = 0; b < img::plane_row_bytes(descriptor); ++b) {
                seen |= row[b];
            }
        }
        EXPECT_EQ(damaged, 0u);
        EXPECT_NE(seen, 0);
        // The BODY is used up exactly (the writer may add one pad byte after an odd BODY).
        std::uint8_t rest[2];
        // Two bytes are asked for so that a lone pad byte can be told from real data left over.
        EXPECT_LE(in.read(rest, sizeof rest), 1u);
    }
}

// A second, independent decoder guards against the generator and our own reader sharing the same
// mistake about the format.
TEST_F(DemoDriveTest, NetpbmDecodesEveryPicture) {
    ASSERT_EQ(status_, 0);
    // A machine without netpbm fails this test instead of skipping it, so the check cannot drop
    // out unnoticed.
    ASSERT_EQ(std::system("command -v ilbmtoppm >/dev/null 2>&1"), 0) << "netpbm is not installed";
    for (const Expected& want : expected_pictures) {
        const fs::path path = drive() / want.path;
        const fs::path ppm = *root_ / "peer.ppm";
        // The shell empties peer.ppm before each conversion, so a decoder that fails cannot leave
        // the previous picture to be checked again.
        const int status = std::system(
            ("ilbmtoppm '" + path.string() + "' >'" + ppm.string() + "' 2>/dev/null").c_str());
        EXPECT_EQ(status, 0) << want.path;
        // A binary PPM header "P6\n<w> <h>\n<max>\n" starts with the size we declared.
        const std::vector<std::uint8_t> out = read_file(ppm);
        // The limit keeps the range inside a short or empty output. Twenty bytes are enough: the
        // longest start compared, for 1024 x 600, takes 12.
        const std::string head(out.begin(), out.begin() + std::min<std::size_t>(out.size(), 20));
        // rfind with position 0 can match only at the very start. The newline after the height
        // matters, as without it 200 would also accept 2000.
        EXPECT_EQ(head.rfind("P6\n" + std::to_string(want.width) + " " +
                                 std::to_string(want.height) + "\n",
                             0),
                  0u)
            << want.path << ": " << head;
    }
}

TEST_F(DemoDriveTest, HoldsTheDirectoriesAndADosReadme) {
    ASSERT_EQ(status_, 0);
    EXPECT_TRUE(fs::is_directory(drive() / "SEQUENCE"));
    const std::vector<std::uint8_t> readme = read_file(drive() / "README.TXT");
    ASSERT_FALSE(readme.empty());
    for (std::size_t i = 0; i < readme.size(); ++i) {
        if (readme[i] == '\n') {
            // Testing i > 0 first keeps a line feed at byte 0 from looking at the byte before the
            // buffer.
            ASSERT_TRUE(i > 0 && readme[i - 1] == '\r') << "bare LF at byte " << i;
        }
    }
    // This looks for files too many; a missing picture shows up in the tests that read every
    // expected one.
    const auto files = tree(drive());
    for (const auto& [path, bytes] : files) {
        // Anything below SEQUENCE/ is accepted by its prefix, while files elsewhere must be the
        // readme or an expected picture.
        const bool listed = path == "README.TXT" || path.rfind("SEQUENCE/", 0) == 0 ||
                            std::any_of(std::begin(expected_pictures), std::end(expected_pictures),
                                        [&](const Expected& e) { return path == e.path; });
        EXPECT_TRUE(listed) << "unexpected file " << path;
    }
}

// The sequences: one of 320 x 200 with 20 to 60 frames, one of 640 x 350 and one of
// 320 x 256, their frames all of one size and each different, and the title pictures of the
// same size as the sequences they end.
TEST_F(DemoDriveTest, SequencesNameTheirFramesAndTheTitlesFitThem) {
    ASSERT_EQ(status_, 0);
    struct Want {
        const char* file;
        std::uint16_t width, height;
        int min_frames, max_frames;
        const char* title; // the last frame above ten, or nothing
    };
    const Want wants[] = {
        {"ORBIT.SEQ", 320, 200, 20, 60, "IMAGES/TITLELVL.IFF"},
        {"RIPPLE.SEQ", 640, 350, 11, 60, "IMAGES/TITLEMVL.IFF"},
        {"TANK.SEQ", 320, 256, 2, 10, nullptr},
    };
    // Declared outside the loop over sequences, so a name used in two of them is caught as well.
    std::map<std::string, int> names; // every frame's file name, over all sequences
    auto header = [](const fs::path& path, img::ImageDescriptor& d) {
        const std::vector<std::uint8_t> bytes = read_file(path);
        io::MemoryInputStream in(bytes);
        img::ColourMap colours;
        return img::iff_read_header(in, d, colours) == 0;
    };
    for (const Want& want : wants) {
        SCOPED_TRACE(want.file);
        const std::vector<std::uint8_t> bytes = read_file(drive() / "SEQUENCE" / want.file);
        // Has to stop the test on a mismatch, because the fixed-size span built next requires
        // exactly this many bytes.
        ASSERT_EQ(bytes.size(), viewer::kSequenceRecordSize);
        const viewer::SequenceRecord record = viewer::decode_sequence(
            std::span<const std::uint8_t, viewer::kSequenceRecordSize>(bytes.data(), bytes.size()));
        // The record holds the name without its extension, so ORBIT must be found in ORBIT.SEQ.
        EXPECT_EQ(viewer::field_text(record.filename) + ".SEQ", want.file);
        std::string folder = viewer::field_text(record.image_path);
        // The record stores a DOS path, whose backslashes are not separators for the host's file
        // system here.
        std::replace(folder.begin(), folder.end(), '\\', '/');
        std::vector<fs::path> frames;
        for (const auto& entry : fs::directory_iterator(drive() / folder))
            frames.push_back(entry.path());
        // A directory is listed in no fixed order; sorting makes the comparison with the previous
        // frame follow the names.
        std::sort(frames.begin(), frames.end());
        EXPECT_GE(int(frames.size()), want.min_frames);
        EXPECT_LE(int(frames.size()), want.max_frames);
        // Empty at first, so the first frame differs from it as long as its file has any content.
        std::vector<std::uint8_t> previous;
        for (const fs::path& frame : frames) {
            img::ImageDescriptor d;
            ASSERT_TRUE(header(frame, d)) << frame;
            EXPECT_EQ(d.width, want.width) << frame;
            EXPECT_EQ(d.height, want.height) << frame;
            EXPECT_EQ(d.planes, 4) << frame;
            std::vector<std::uint8_t> body = read_file(frame);
            EXPECT_NE(body, previous) << frame << " is the frame before it again";
            previous = body;
            // The increment yields the count from before, so the first use of a name gives 0 and a
            // second gives 1 and fails.
            EXPECT_EQ(names[frame.filename().string()]++, 0)
                << frame.filename() << ": the distribution disks need each name once";
        }
        if (want.title) {
            img::ImageDescriptor d;
            ASSERT_TRUE(header(drive() / want.title, d));
            EXPECT_EQ(d.width, want.width);
            EXPECT_EQ(d.height, want.height);
        }
    }
}

TEST_F(DemoDriveTest, TheSameBytesOnEveryRun) {
    ASSERT_EQ(status_, 0);
    // The second output goes beside the first under root_, so the suite's teardown removes both.
    ASSERT_EQ(run_generator(*root_ / "second"), 0);
    const auto first = tree(drive());
    const auto second = tree(*root_ / "second");
    // Equal counts, with every path of the first tree found in the second, prove that both hold
    // the same set of files.
    ASSERT_EQ(first.size(), second.size());
    for (const auto& [path, bytes] : first) {
        // count comes first because at() throws for a missing path, which would end the test
        // without naming the file.
        EXPECT_TRUE(second.count(path) && second.at(path) == bytes)
            << path << " differs between runs";
    }
}

// Stands outside the fixture, since it needs no generated drive.
TEST(DemoGenerator, ReportsAnUnwritableDirectory) {
    // A regular file takes the place of the parent directory. Creating anything below it fails
    // even for a user whom permissions do not stop.
    const fs::path file =
        fs::path(testing::TempDir()) / ("vorlinde-demo-file-" + std::to_string(getpid()));
    // The temporary stream closes at the end of this statement, so the file is on disk before the
    // generator starts.
    std::ofstream(file) << "x";
    const int status =
        std::system(("'" DEMOGEN_PATH "' '" + (file / "drive").string() + "' 2>/dev/null").c_str());
    fs::remove(file);
    EXPECT_NE(status, 0);
}

} // namespace
