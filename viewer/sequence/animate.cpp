// Loading: the first picture sets the sequence's size, the user says how many frames, and
// each frame is decoded row by row into one conventional buffer and moved into XMS.
#include "viewer/sequence/animate.h"

#include "kit/form.h"
#include "kit/kit.h"
#include "pc/dos/dos.h"
#include "pc/dos/dos_stream.h"
#include "pc/pc.h"
#include "viewer/sequence/findpics.h"
#include "viewer/sequence/sequence.h"

#include <algorithm>
#include <charconv>
#include <cstdarg>
#include <cstdio>
#include <optional>

namespace viewer {

namespace {

constexpr uint8_t kLoadingAttr = 0x31;        // blue on cyan
constexpr uint8_t kQuestionBorderAttr = 0x1F; // bright white on blue
constexpr uint8_t kQuestionAttr = 0x17;       // light grey on blue
constexpr uint8_t kCountFieldAttr = 0x71;     // blue on light grey
constexpr uint8_t kLoadingTitleAttr = 0x3F;   // bright white on cyan
// Ten frames still play without a title picture; eleven is the first count whose last frame is the
// title.
constexpr int kFramesWithoutTitle = 10;
constexpr uint32_t kMaxPlanes = 4;
constexpr uint16_t kLowResWidth = 320;
constexpr uint16_t kMedResWidth = 640;
constexpr const char* kLowResTitle = "images\\titlelvl.iff";
constexpr const char* kMedResTitle = "images\\titlemvl.iff";

// Closes the window it was given on every way out, unless it was not opened.
class WindowGuard {
public:
    WindowGuard(kit::Kit& kit, std::optional<kit::WindowId> id) : kit_(kit), id_(id) {}
    WindowGuard(const WindowGuard&) = delete;
    WindowGuard& operator=(const WindowGuard&) = delete;
    ~WindowGuard() { close(); }
    void close() {
        // close_window() is given no id, so the guard first checks that its own window is the
        // active one. Clearing id_ makes a second close(), such as the destructor's, do nothing.
        if (id_ && kit_.active_window() == id_)
            kit_.close_window();
        id_.reset();
    }
    std::optional<kit::WindowId> id() const { return id_; }

private:
    kit::Kit& kit_;
    std::optional<kit::WindowId> id_;
};

// A formatted line at a row of the loading window; the rest of the row is blanked, so a
// shorter line leaves nothing of a longer one behind.
void print_line(kit::Kit& kit, const WindowGuard& window, int row, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
void print_line(kit::Kit& kit, const WindowGuard& window, int row, const char* format, ...) {
    if (!window.id())
        return;
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    auto info = kit.window_info(*window.id());
    std::string line(text);
    // Text starts at column 1, so a row has interior_columns - 1 places: with 34 columns, a
    // 10-character line is filled to 33. A line already that long is printed unpadded.
    if (info && int(line.size()) + 1 < info->interior_columns)
        line.resize(size_t(info->interior_columns - 1), ' ');
    kit.print_at(*window.id(), row, 1, line, kLoadingAttr);
}

std::string picture_path(std::string_view image_path, std::string_view name) {
    std::string path(image_path);
    if (path.empty() || path.back() != '\\')
        path += '\\';
    path += name;
    return path;
}

// Cuts after the last backslash, slash or colon; a path with none of them comes back whole. The
// result is a view into path, so the text behind path must outlive it.
std::string_view file_name(std::string_view path) {
    size_t slash = path.find_last_of("\\/:");
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// Opens a picture and reads its header; nothing when either fails.
struct OpenPicture {
    std::optional<pc::dos::File> file;
    std::optional<pc::dos::DosInputStream> stream;
};

enum class HeaderResult { Read, NotOpened, NotIff };

// The file is moved into picture before the stream is built on it, so the stream works on the File
// that stays.
HeaderResult open_picture(pc::Pc& pc, const std::string& path, OpenPicture& picture,
                          image::ImageDescriptor& d, image::ColourMap& map) {
    auto file = pc.dos().open(path, pc::dos::OpenMode::Read);
    if (!file)
        return HeaderResult::NotOpened;
    picture.file.emplace(std::move(*file));
    picture.stream.emplace(*picture.file);
    return image::iff_read_header(*picture.stream, d, map) == 0 ? HeaderResult::Read
                                                                : HeaderResult::NotIff;
}

// The name of frame `i` of `frames`: the chosen names last first, and above ten frames the
// title picture as the last one.
std::string frame_path(const SequenceValues& v, std::string_view image_path,
                       std::span<const std::string> names, uint16_t frames, uint16_t i) {
    // For 3 frames, frame 0 is names[2] and frame 2 is names[0]. For 12, frame 0 is names[10],
    // frame 10 is names[0] and frame 11 the title, so names[11] is not used. The indexes stay in
    // range only while frames is at most the number of names and i is below frames.
    if (frames <= kFramesWithoutTitle)
        return picture_path(image_path, names[size_t(frames - 1 - i)]);
    if (i < frames - 1)
        return picture_path(image_path, names[size_t(frames - 2 - i)]);
    return v.width == kLowResWidth ? kLowResTitle : kMedResTitle;
}

// Decodes the open picture's plane rows into `buffer`, four plane images of `plane` bytes;
// the mask row is read and dropped, planes the picture lacks are blank.
void decode_frame(io::InputStream& in, const image::ImageDescriptor& d, std::span<uint8_t> buffer,
                  uint32_t plane, image::RowBuffer& row) {
    const uint32_t row_bytes = image::plane_row_bytes(d);
    // The buffer is reused from frame to frame, so a plane this picture lacks would otherwise show
    // the bytes of an earlier one.
    for (uint32_t p = d.planes; p < kMaxPlanes; ++p)
        std::fill_n(buffer.begin() + p * plane, plane, uint8_t(0));
    for (uint32_t r = 0; r < d.height; ++r) {
        for (uint32_t p = 0; p < d.planes; ++p) {
            image::iff_read_row(in, d, row); // a damaged row shows as decoded
            // At 320 x 200 a row is 40 bytes and a plane 8000, so row 5 of plane 2 lands at 2 *
            // 8000 + 5 * 40 = 16200.
            std::copy_n(row.begin(), row_bytes, buffer.begin() + p * plane + r * row_bytes);
        }
        // The mask row follows the plane rows in the file; left unread, it would be taken for
        // plane 0 of the next row.
        if (d.masking == 1)
            image::iff_read_row(in, d, row);
    }
}

} // namespace

// Runs a one-field form in its own window, which the guard closes on each return. The field's
// validation has limited the number to 1 to offered by the time the form finishes, so the
// conversion at the end fits 16 bits.
std::optional<uint16_t> ask_display_count(SequenceContext& c, uint16_t offered) {
    kit::Kit& kit = c.kit;
    WindowGuard question(kit, kit.open_window({8, 24, 16, 54, kit::BorderStyle::Double,
                                               kQuestionBorderAttr, kQuestionAttr}));
    if (!question.id())
        return std::nullopt;
    c.add_shadow();
    char line[40];
    std::snprintf(line, sizeof line, "Space for %u images.", unsigned(offered));
    kit.print_centred(*question.id(), 1, kQuestionAttr, line);
    kit.print_centred(*question.id(), 3, kQuestionAttr, "Display how many?");
    char proposal[8];
    std::snprintf(proposal, sizeof proposal, "%-3u", unsigned(offered));
    std::string count = proposal;
    kit::Form form(kit, 1, kCountFieldAttr, kCountFieldAttr);
    form.add({.row = 5,
              .column = 13,
              .text = &count,
              .picture = "%%%",
              .flags = kit::field_flag::kRequired | kit::field_flag::kTrimTrailing,
              .tag = 1,
              .start = kit::StartMode::Replace,
              .validate = [offered](std::string_view text) {
                  return int(check_display_count(text, offered));
              }});
    if (form.run(1) != 1)
        return std::nullopt;
    int frames = 0;
    std::string_view text = count;
    // from_chars does not skip blanks, so leading ones are removed first.
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    std::from_chars(text.data(), text.data() + text.size(), frames);
    return uint16_t(frames);
}

void show_sequence(SequenceContext& c) {
    kit::Kit& kit = c.kit;
    SequenceRecord record;
    if (!choose_sequence(kit, record))
        return;
    PictureNames names;
    if (find_pictures(kit, record, names) == 0) {
        kit.error_box("No files found in sequence.");
        return;
    }
    std::vector<std::string> list;
    for (int i = 0; i < names.count(); ++i)
        list.push_back(names.name(i));
    load_sequence(c, field_text(record.image_path), list,
                  [&c](uint16_t offered) { return ask_display_count(c, offered); });
}

// Stored low byte first: frame 3 lies at bytes 12 to 15, and 32000 (7D00h) is kept as 00 7D 00 00.
// The index is not checked, so frame must be below the count the block was made for.
uint32_t FrameTable::offset(uint16_t frame) const {
    auto bytes = block_.bytes().subspan(size_t(frame) * 4, 4);
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 |
           uint32_t(bytes[3]) << 24;
}

void FrameTable::set_offset(uint16_t frame, uint32_t offset) {
    auto bytes = block_.bytes().subspan(size_t(frame) * 4, 4);
    for (int i = 0; i < 4; ++i)
        bytes[size_t(i)] = uint8_t(offset >> (8 * i));
}

// Reading stops at the first non-digit, so blanks after the number do no harm. A text without
// digits or a number too large for int is refused, and with offered 0 every number is.
int16_t check_display_count(std::string_view text, uint16_t offered) {
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    int value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end == text.data())
        return 1;
    return value >= 1 && value <= offered ? 0 : 1;
}

// Works in stages: the size from the first picture, one conventional frame buffer, the question,
// the frame table, the XMS block, then the frames one by one through the buffer. Locals are
// destroyed in reverse order, so the XMS block goes before the caller it was given, and the
// loading window's guard runs last.
void load_sequence(SequenceContext& c, std::string_view image_path,
                   std::span<const std::string> names, const AskDisplayCount& ask) {
    pc::Pc& pc = c.pc;
    kit::Kit& kit = c.kit;
    if (names.empty())
        return;

    WindowGuard loading(kit, kit.open_window({10, 40, 20, 75, kit::BorderStyle::Double,
                                              kLoadingAttr, kLoadingAttr}));
    if (loading.id()) {
        c.add_shadow();
        kit.print_centred(*loading.id(), 0, kLoadingTitleAttr, "Loading Sequence");
    }

    // The first picture sets the size of every frame.
    image::ColourMap first_colours;
    image::ImageDescriptor d;
    {
        // The inner block drops the first picture once its header is read; the loop below opens it
        // again when its turn comes.
        OpenPicture first;
        if (open_picture(pc, picture_path(image_path, names[0]), first, d, first_colours) !=
            HeaderResult::Read) {
            kit.error_box("Image is not a valid IFF image");
            return;
        }
    }
    // No playback mode shows other widths, and four planes are all a frame holds.
    if ((d.width != kLowResWidth && d.width != kMedResWidth) || d.height == 0 ||
        d.planes > kMaxPlanes) {
        kit.error_box("A sequence must be 320 or 640 pixels wide, with 16 colours at most.");
        return;
    }
    // Written only after both checks, so a refused picture leaves the values of the previous load.
    // The height check also keeps frame_size above 0 for the division below.
    SequenceValues& v = c.values;
    v.width = d.width;
    v.height = d.height;
    v.colours = uint16_t(1u << d.planes);
    // Four planes of one bit per pixel make half a byte per pixel: 320 x 200 gives 32000 bytes,
    // even when the picture has fewer planes.
    v.frame_size = uint32_t(d.width) * d.height / 2;
    v.sequence_mode = d.width == kLowResWidth ? kMode320x200 : kMode640x350;
    const uint32_t plane = plane_size(d.width, d.height);
    const uint8_t first_planes = d.planes;

    pc::FarBlock picture_buffer = pc.heap().allocate(v.frame_size);
    XmsCaller xms(pc);
    if (!picture_buffer || !xms) {
        picture_buffer.reset();
        kit.error_box("Could not allocate conventional memory buffer.");
        return;
    }
    std::fill(picture_buffer.bytes().begin(), picture_buffer.bytes().end(), uint8_t(0));

    // With 1024 Kb free and frames of 32000 bytes, 1048576 / 32000 leaves room for 32. The largest
    // free block counts, not the total, as all frames share one XMS block.
    const uint32_t space32 = uint32_t(xms.largest_free_kb()) * 1024u / v.frame_size;
    const uint16_t space = uint16_t(std::min<uint32_t>(space32, 0xFFFF));
    print_line(kit, loading, 2, "Space for %u images.", unsigned(space));
    // Bounded by the names too, which frame_path indexes by frame count: 40 names and space for 32
    // offer 32.
    const uint16_t offered = uint16_t(std::min<size_t>(names.size(), space));

    if (loading.id())
        kit.set_border(*loading.id(), kit::BorderStyle::Single);
    std::optional<uint16_t> chosen = ask(offered);
    if (!chosen)
        return;
    if (loading.id())
        kit.set_border(*loading.id(), kit::BorderStyle::Double);
    // Taken as it is, so ask must return a number from 1 to offered.
    const uint16_t frames = *chosen;

    print_line(kit, loading, 3, "Loading %u images.", unsigned(frames));
    FrameTable table(pc.heap().allocate(uint32_t(frames) * 4));
    if (!table) {
        picture_buffer.reset();
        kit.error_box("Not enough memory for the frame table.");
        return;
    }
    // Rounded up to whole Kb: 3 frames of 32000 bytes are 96000 bytes, so 94 Kb. The product is
    // taken in 64 bits, and a size beyond 16 bits skips the request and ends in the same message
    // as a failed one.
    const uint64_t block_kb = (uint64_t(frames) * v.frame_size + 1023) / 1024;
    std::optional<uint16_t> handle;
    if (block_kb <= 0xFFFF)
        handle = xms.allocate(uint16_t(block_kb));
    if (!handle) {
        table.reset();
        picture_buffer.reset();
        kit.error_box("Could not allocate XMS memory for the sequence.");
        return;
    }
    XmsBlock block(xms, *handle);

    image::RowBuffer row;
    uint32_t destination = 0;
    for (uint16_t i = 0; i < frames; ++i) {
        print_line(kit, loading, 4, "Allocated Image %u", unsigned(i + 1));
        print_line(kit, loading, 5, "Free memory %5u Kb", unsigned(xms.largest_free_kb()));
        const std::string path = frame_path(v, image_path, names, frames, i);
        print_line(kit, loading, 6, "Image name: %s", path.c_str());

        OpenPicture picture;
        image::ImageDescriptor fd;
        // Read with the header but not kept: playback uses the colours of the first picture for
        // the whole sequence.
        image::ColourMap frame_colours;
        HeaderResult read = open_picture(pc, path, picture, fd, frame_colours);
        if (read == HeaderResult::NotOpened) {
            kit.error_box("Could not open file.");
            return;
        }
        if (read == HeaderResult::NotIff) {
            kit.error_box("File is not a valid IFF file.");
            return;
        }
        // The buffer holds frames of the first picture's shape only.
        if (fd.width != v.width || fd.height != v.height || fd.planes > first_planes) {
            std::string message = "Image differs from the first one: ";
            message += file_name(path);
            kit.error_box(message);
            return;
        }
        // Fewer planes than in the first picture are accepted, since decode_frame blanks the rest.
        decode_frame(*picture.stream, fd, picture_buffer.bytes(), plane, row);
        // A read the user let fail (the drive's question answered Fail) leaves a frame that
        // is not the picture.
        if (picture.file->error()) {
            kit.error_box("Could not read file.");
            return;
        }
        picture.stream.reset();
        picture.file.reset();
        table.set_offset(i, destination);
        // Handle 0 marks the source as a real-mode address; the target is an offset in the block.
        // With 32000-byte frames, frame 2 goes to 64000, the offset just put in the table.
        xms.move(
            v.frame_size, 0,
            real_mode_address(picture_buffer.address().segment, picture_buffer.address().offset),
            block.handle(), destination);
        destination += v.frame_size;
    }

    play_sequence(c, xms, frames, block.handle(), table, first_colours);
    print_line(kit, loading, 8, "Freeing memory.");
}

} // namespace viewer
