/*
 * Builds the whole demo drive in one pass: folders first, then the single pictures, then each
 * sequence's frames and its .SEQ file, and README.TXT last. The tables say what to draw, at which
 * size and with which pixel shape; each canvas goes through encode_ilbm and write_bytes before the
 * next is drawn. The readme lines are collected along the way, so they list only what was written.
 * The first failure ends the run with a message and leaves the earlier files in place.
 */
#include "tools/demogen/drive.h"

#include "tools/demogen/art.h"
#include "tools/demogen/ilbm_out.h"
#include "viewer/sequence/sequence.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>

namespace tools::demogen {
namespace {

namespace fs = std::filesystem;

// How tall a pixel looks in the mode the viewer picks for the size: 320 wide and 640 x 200
// fill a 4:3 screen; 640 x 350 and up show square on a VGA; other widths use the 640 x 350
// EGA mode.
double screen_pixel_aspect(int width, int height) {
    // The result is height over width of a shown pixel, so 640 x 256 gets 2.4, 640 x 350 gets 1.0
    // and 752 x 800 falls through to 1.37.
    if (width == 320) {
        return 1.2;
    }
    if (width == 640) {
        return height <= 256 ? 2.4 : 1.0;
    }
    return 1.37;
}

// One single picture. The table is data only; write_drive calls draw with the size and the aspect
// it has settled on.
struct Entry {
    const char* path; // DOS path below the drive's root
    int width;
    int height;
    const char* shows;
    // Gets the working copy of the format by reference, so that drawing can also supply a mask;
    // most pictures leave it alone.
    std::function<Canvas(int, int, double, PictureFormat&)> draw;
    PictureFormat format;
    double aspect = 0; // how tall a pixel shows; 0: as the viewer shows a picture of the size
};

// Sequences play 320-pixel frames in the 320 x 200 mode and 640-pixel ones in 640 x 350.
double sequence_pixel_aspect(int width) {
    // Differs from screen_pixel_aspect at 640 x 350, which is square there but 1.37 here. A
    // picture shown along with a sequence needs this value, or its circles would come out with the
    // wrong height.
    return width == 320 ? 1.2 : 1.37;
}

// A sequence of the drive: its file SEQUENCE\NAME.SEQ and its frames in SEQUENCE\NAME\.
struct SequenceEntry {
    const char* name;   // the sequence file's base name and its folder's name
    const char* prefix; // of its frame files, PREFIXnn.IFF; unique on the drive, since the
                        // distribution disks hold every file side by side
    int width;
    int height;
    int frames;
    const char* description; // at most 39 characters
    // Takes width, height, pixel aspect, frame number from 0 and the frame count, so that a frame
    // can be placed within the whole run.
    Canvas (*draw)(int, int, double, int, int);
};

const SequenceEntry sequences[] = {
    {"ORBIT", "ORB", 320, 200, 40, "A planet and its moon circle the sun", orbit_frame},
    {"RIPPLE", "RIP", 640, 350, 24, "Rings from two stones run over a pond", ripple_frame},
    {"TANK", "TNK", 320, 256, 10, "A fish tank: Up and Down show each end", tank_frame},
};

// Adapts a drawing function that has no use for the format to the signature of Entry::draw. The
// function is a template argument, so each instance is an ordinary function without captured
// state.
template <Canvas (*art)(int, int, double)>
Canvas plain(int width, int height, double aspect, PictureFormat&) {
    return art(width, height, aspect);
}

// This helper and the two after it each change one setting and keep the other defaults, so a table
// row names only what is special about its picture.
PictureFormat planes(int count) {
    PictureFormat format;
    format.planes = count;
    return format;
}

PictureFormat uncompressed() {
    PictureFormat format;
    format.byterun1 = false;
    return format;
}

PictureFormat without_cmap() {
    PictureFormat format;
    format.with_cmap = false;
    return format;
}

// Rows that stop before the aspect leave it at 0, which write_drive replaces by the value for the
// size. The last title card sets it, because it is shown with the 640-pixel sequences. The bubbles
// row uses a lambda instead of plain, since its drawing fills the format's mask.
std::vector<Entry> entries() {
    return {
        {"PICTURE\\PLASMA.IFF",
         320,
         200,
         "plasma clouds in a cycle of purple, orange and teal",
         plain<plasma>,
         {}},
        {"PICTURE\\SUNSET.IFF",
         320,
         256,
         "a striped sun setting over the sea between two hills",
         plain<sunset>,
         {}},
        {"PICTURE\\BANNER.IFF",
         640,
         200,
         "VORLINDE-PC in chrome letters over a glowing grid",
         plain<name_banner>,
         {}},
        {"PICTURE\\FLOOR.IFF",
         640,
         256,
         "three balls on a chequered floor fading into the haze",
         plain<chequered_floor>,
         {}},
        {"PICTURE\\MANDEL.IFF", 640, 350, "the Mandelbrot set", plain<mandelbrot>, {}},
        {"PICTURE\\PLANET.IFF",
         640,
         480,
         "a ringed planet, its moon and the stars",
         plain<ringed_planet>,
         {}},
        {"PICTURE\\VISTA.IFF",
         752,
         800,
         "mountains under a crescent moon, mirrored in a lake",
         plain<mountain_vista>,
         {}},
        {"PICTURE\\DESERT.IFF",
         1024,
         600,
         "a panorama of dunes and pyramids under the sun",
         plain<desert_panorama>,
         {}},
        {"PICTURE\\RINGS.IFF",
         641,
         400,
         "ripples from two stones meeting, in blue and gold (an odd width)",
         plain<rings>,
         {}},
        {"PICTURE\\MARQUEE.IFF",
         960,
         300,
         "the name banner again, wider than the screen but not taller",
         plain<name_banner>,
         {}},
        {"PICTURE\\AURORA.IFF", 320, 200, "northern lights over dark hills, 32 colours in 5 planes",
         plain<aurora>, planes(5)},
        {"PICTURE\\BUBBLES.IFF",
         320,
         200,
         "bubbles rising through water, with a mask plane",
         [](int w, int h, double a, PictureFormat& f) { return bubbles(w, h, a, f.mask); },
         {}},
        {"PICTURE\\RAINBOW.IFF", 320, 200, "a rainbow over green hills, stored uncompressed",
         plain<rainbow>, uncompressed()},
        {"PICTURE\\TESTCARD.IFF", 320, 200,
         "a test card in the default colours: it has no colour map", plain<test_card>,
         without_cmap()},
        {"PICTURE\\FRACTALS\\JULIA.IFF", 640, 480, "an icy Julia set", plain<julia_ice>, {}},
        {"PICTURE\\FRACTALS\\SPIRAL.IFF",
         320,
         256,
         "a golden spiral Julia set",
         plain<julia_spiral>,
         {}},
        {"PICTURE\\FRACTALS\\SEAHORSE.IFF",
         320,
         200,
         "the seahorse valley of the Mandelbrot set",
         plain<seahorse_valley>,
         {}},
        {"IMAGES\\TITLELVL.IFF",
         320,
         200,
         "title card: chrome letters and their reflection",
         plain<title_chrome>,
         {}},
        {"IMAGES\\TITLEMVL.IFF",
         640,
         350,
         "title card: the name over a striped sun and a grid",
         plain<title_retro_sun>,
         {},
         sequence_pixel_aspect(640)},
    };
}

// Splits at backslashes and joins the parts with the host's own separator, since a backslash is an
// ordinary file name character on many systems. PICTURE\PLASMA.IFF becomes root, then PICTURE,
// then PLASMA.IFF.
fs::path host_path(const fs::path& root, const std::string& dos_path) {
    fs::path path = root;
    std::string part;
    for (char c : dos_path) {
        if (c == '\\') {
            path /= part;
            part.clear();
        } else {
            part += c;
        }
    }
    // The last part has no backslash after it, so the loop has not added it yet.
    return path / part;
}

bool write_bytes(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    // A failed open leaves the stream in a failed state and the write then does nothing, so one
    // test covers both steps.
    return static_cast<bool>(out);
}

// Takes the format apart from the entry because drawing may have added a mask to it. A 320 x 200
// picture with default settings and a mask reads "320 x 200, 4 planes + mask, ByteRun1".
std::string format_summary(const Entry& entry, const PictureFormat& format) {
    std::string text = std::to_string(entry.width) + " x " + std::to_string(entry.height) + ", " +
                       std::to_string(format.planes) + " planes";
    if (!format.mask.empty()) {
        text += " + mask";
    }
    text += format.byterun1 ? ", ByteRun1" : ", uncompressed";
    if (!format.with_cmap) {
        text += ", no CMAP";
    }
    return text;
}

// Plain text with DOS line endings.
std::vector<std::uint8_t> readme(const std::vector<std::string>& lines) {
    std::vector<std::uint8_t> bytes;
    for (const std::string& line : lines) {
        bytes.insert(bytes.end(), line.begin(), line.end());
        bytes.push_back('\r');
        bytes.push_back('\n');
    }
    return bytes;
}

} // namespace

std::string write_drive(const std::string& directory) {
    const fs::path root(directory);
    std::error_code error;
    for (const char* folder : {"PICTURE\\FRACTALS", "IMAGES", "SEQUENCE"}) {
        // Creates missing parents as well, so PICTURE needs no item of its own. The overload with
        // an error code reports failure there instead of throwing, and a folder that already
        // exists is no error.
        fs::create_directories(host_path(root, folder), error);
        if (error) {
            return "cannot create " + host_path(root, folder).string() + ": " + error.message();
        }
    }
    std::vector<std::string> lines{
        "VORLINDE-PC DEMO DRIVE",
        "",
        "Pictures made for the viewer. Choose Show Picture and pick one from PICTURE\\.",
        "Each size below makes the viewer choose a different screen mode or virtual",
        "screen. The arrow keys pan, f and s choose fast or slow steps, Esc returns.",
        "",
    };
    for (const Entry& entry : entries()) {
        // A copy for this picture, which draw may change; the encoder and the summary below must
        // both see it after drawing.
        PictureFormat format = entry.format;
        const double aspect =
            entry.aspect > 0 ? entry.aspect : screen_pixel_aspect(entry.width, entry.height);
        const Canvas canvas = entry.draw(entry.width, entry.height, aspect, format);
        const fs::path path = host_path(root, entry.path);
        if (!write_bytes(path, encode_ilbm(canvas, format))) {
            return "cannot write " + path.string();
        }
        lines.push_back(std::string(entry.path) + "  (" + format_summary(entry, format) + ")");
        lines.push_back(std::string("    ") + entry.shows);
    }
    lines.push_back("");
    lines.push_back("Sequences for Show Sequence. It asks how many pictures to load; above ten,");
    lines.push_back("the last one shown is the title card of IMAGES\\ for the width. While one");
    lines.push_back("plays: Space pauses, the arrows step, s and f slow and speed, d reverses,");
    lines.push_back("r repeats, o plays once, b grey, c colour, i inverts, Esc returns.");
    lines.push_back("");
    // The sequence folders are made here one by one, so adding a table row is enough to get a new
    // one.
    for (const SequenceEntry& sequence : sequences) {
        const std::string folder = std::string("SEQUENCE\\") + sequence.name;
        fs::create_directories(host_path(root, folder), error);
        if (error) {
            return "cannot create " + host_path(root, folder).string() + ": " + error.message();
        }
        for (int frame = 0; frame < sequence.frames; ++frame) {
            char name[16];
            // Two digits with a leading zero keep the names in frame order when sorted: ORB00.IFF
            // to ORB39.IFF. With three-letter prefixes that is nine characters and the terminator,
            // well within the buffer.
            std::snprintf(name, sizeof name, "%s%02d.IFF", sequence.prefix, frame);
            const Canvas canvas =
                sequence.draw(sequence.width, sequence.height,
                              sequence_pixel_aspect(sequence.width), frame, sequence.frames);
            const fs::path path = host_path(root, folder + "\\" + name);
            if (!write_bytes(path, encode_ilbm(canvas, PictureFormat{}))) {
                return "cannot write " + path.string();
            }
        }
        // The record is written after its frames, so a sequence whose frames failed gets no .SEQ
        // file in this run.
        viewer::SequenceRecord record;
        viewer::set_field_text(record.filename, sequence.name);
        viewer::set_field_text(record.description, sequence.description);
        // Stays in DOS form with backslashes and relative to the drive's root, unlike the host
        // paths used for writing.
        viewer::set_field_text(record.image_path, folder);
        // Matches every frame in the folder, so no other .IFF file may be put there without
        // joining the sequence.
        viewer::set_field_text(record.file_spec, "*.IFF");
        const viewer::SequenceBytes bytes = viewer::encode_sequence(record);
        const fs::path path = host_path(root, folder + ".SEQ");
        if (!write_bytes(path, std::vector<std::uint8_t>(bytes.begin(), bytes.end()))) {
            return "cannot write " + path.string();
        }
        lines.push_back(folder + ".SEQ  (" + std::to_string(sequence.frames) + " pictures of " +
                        std::to_string(sequence.width) + " x " + std::to_string(sequence.height) +
                        ")");
        lines.push_back(std::string("    ") + sequence.description);
    }
    lines.push_back("");
    lines.push_back("SEQUENCE\\ holds the sequence files, and IMAGES\\ the pictures they share.");
    lines.push_back("All pictures here are drawn by a program; none is copied from anywhere.");
    const fs::path path = root / "README.TXT";
    // Comes last because the list is complete only now.
    if (!write_bytes(path, readme(lines))) {
        return "cannot write " + path.string();
    }
    // An empty string means success.
    return {};
}

} // namespace tools::demogen
