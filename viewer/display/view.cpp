#include "viewer/display/view.h"

#include "kit/kit.h"
#include "pc/dos/dos.h"
#include "pc/dos/dos_stream.h"
#include "pc/heap.h"
#include "pc/keycodes.h"
#include "pc/pc.h"
#include "pc/speaker.h"
#include "pc/vga/registers.h"
#include "viewer/image/ilbm.h"

#include <algorithm>
#include <vector>

namespace viewer {

namespace {

namespace port = pc::vga::port;
namespace seq = pc::vga::seq;
namespace gfx = pc::vga::gfx;

constexpr uint32_t kVideoSegmentBase = 0xA0000;
constexpr int16_t kVirtualWidth = 752; // 94 bytes a plane row
constexpr int16_t kVirtualHeight = 697;
constexpr uint32_t kVirtualPixels = 524144; // 65518 bytes a plane, 8 pixels each
constexpr int16_t kVirtualRowCap = 800;
// The widest virtual screen whose column count still fits the BIOS's 8-bit variable.
constexpr uint16_t kWidestWordAligned = 2032;
constexpr uint16_t kPictureHelp = 11;
constexpr uint32_t kHelpSaveBytes = 8192;

bool is_colour_vga(const DisplayState& d) {
    return d.adapter == AdapterClass::VgaColour;
}

// The pan offsets and palette switches of one displayed picture.
struct View {
    uint16_t width = 0;
    uint16_t height = 0; // the rows shown
    int16_t x = 0, y = 0;
    int16_t step_x = 8, step_y = 5;
    bool grey = false;
    bool reversed = false;
    bool palette_changed = false;
    bool leave = false;
};

// The DAC holds 256 colours; a colour map's entries past them have no place to go (loaded
// there, they would wrap round onto the first ones).
constexpr int kDacEntries = 256;

int dac_entries(const image::ColourMap& map) {
    return std::min<int>(map.entries, kDacEntries);
}

void load_palette(pc::Pc& pc, const image::ColourMap& map, bool grey, bool reversed) {
    const int entries = dac_entries(map);
    for (int i = 0; i < entries; ++i) {
        int j = reversed ? entries - 1 - i : i;
        if (grey) {
            set_dac_color(pc, int16_t(i), int16_t(4 * j), int16_t(4 * j), int16_t(4 * j));
        } else {
            const uint8_t* rgb = &map.colours[size_t(j) * 3];
            set_dac_color(pc, int16_t(i), rgb[0] >> 2, rgb[1] >> 2, rgb[2] >> 2);
        }
    }
}

void clamp_and_pan(PictureContext& c, View& v) {
    const VideoState& video = c.display.video;
    if (v.width > video.screen_width || v.height > video.screen_height) {
        v.x = std::max<int16_t>(v.x, 0);
        v.y = std::max<int16_t>(v.y, 0);
        if (v.width < video.screen_width)
            v.x = 0;
        else
            v.x = int16_t(std::min<int>(v.x, v.width - video.screen_width));
        if (v.height < video.screen_height)
            v.y = 0;
        else
            v.y = int16_t(std::min<int>(v.y, v.height - video.screen_height));
        set_display_start(c.pc, video, v.x, v.y);
    } else {
        v.x = v.y = 0;
    }
}

void switch_mode(PictureContext& c, View& v, int16_t mode) {
    set_video_mode(c.pc, c.display, int16_t(mode | kKeepMemory), c.display.video.virtual_width,
                   c.display.video.virtual_height);
    v.palette_changed = true;
    v.x = v.y = 0;
}

void handle_key(PictureContext& c, View& v, uint16_t key) {
    uint8_t ch = uint8_t(key);
    if (ch == 0) {
        switch (key >> 8) {
        case pc::key::kLeft >> 8: v.x = int16_t(v.x - v.step_x); break;
        case pc::key::kRight >> 8: v.x = int16_t(v.x + v.step_x); break;
        case pc::key::kUp >> 8: v.y = int16_t(v.y - v.step_y); break;
        case pc::key::kDown >> 8: v.y = int16_t(v.y + v.step_y); break;
        case pc::key::kF1 >> 8:
            picture_help(c);
            v.palette_changed = true;
            break;
        default: break;
        }
        clamp_and_pan(c, v);
        return;
    }
    switch (ch) {
    case 'f':
        v.step_x = 8;
        v.step_y = 5;
        break;
    case 's':
        v.step_x = 1;
        v.step_y = 1;
        break;
    case 'b':
    case 'B':
        v.grey = true;
        v.palette_changed = true;
        break;
    case 'c':
    case 'C':
        v.grey = false;
        v.palette_changed = true;
        break;
    case 'i':
        v.reversed = !v.reversed;
        v.palette_changed = true;
        break;
    case 'l': switch_mode(c, v, kMode320x200); break;
    case 'm': switch_mode(c, v, kMode640x200); break;
    case 'h': switch_mode(c, v, is_colour_vga(c.display) ? kMode640x480 : kMode640x350); break;
    case 'q':
    case 'Q':
    case 0x1B: v.leave = true; break;
    default: break;
    }
}

// Decodes the picture's rows into the planes, each plane row through the map mask. False,
// with the rest left unread, when the disk could not read the file.
bool load_rows(PictureContext& c, const pc::dos::File& file, io::InputStream& in,
               image::ImageDescriptor& d, image::RowSpan row) {
    const VideoState& video = c.display.video;
    const unsigned plane_rows = image::rows_per_picture_row(d);
    const uint32_t row_bytes = image::plane_row_bytes(d);
    uint32_t destination = 0;
    for (int r = 0; r < d.height && r < video.virtual_height; ++r) {
        for (unsigned k = 0; k < plane_rows; ++k) {
            image::iff_read_row(in, d, row); // a damaged row shows as decoded
            if (file.error())
                return false;
            if (k < d.planes) {
                c.pc.out8(port::kSeqIndex, seq::kMapMask);
                c.pc.out8(port::kSeqData, static_cast<uint8_t>(k < 8 ? 1u << k : 0));
                c.pc.memory().copy_in(kVideoSegmentBase + (destination & 0xFFFF),
                                      {row.data(), row_bytes});
            }
        }
        destination += video.bytes_per_row;
    }
    if (d.height > video.virtual_height)
        d.height = uint16_t(video.virtual_height);
    return true;
}

} // namespace

int16_t choose_picture_mode(PictureContext& c, uint16_t width, uint16_t height) {
    int16_t mode;
    if (width == 320)
        mode = kMode320x200;
    else if (width == 640 && height <= 256)
        mode = kMode640x200;
    else if (width == 640)
        mode = is_colour_vga(c.display) ? kMode640x480 : kMode640x350;
    else
        mode = kMode640x350;
    c.picture.picture_mode = mode;

    int16_t virtual_width = kVirtualWidth, virtual_height = kVirtualHeight;
    if (width > uint16_t(kVirtualWidth)) {
        // The card's line length counts in 16-pixel words: a wider virtual screen is
        // rounded up to whole words, so rows in memory and lines on the screen agree.
        uint16_t in_words = uint16_t((width + 15) & ~15);
        virtual_width = int16_t(in_words <= kWidestWordAligned ? in_words : width);
        double fit = double(kVirtualPixels) / double(virtual_width);
        virtual_height = int16_t(std::min<double>({fit, double(height), double(kVirtualRowCap)}));
    }
    set_video_mode(c.pc, c.display, mode, virtual_width, virtual_height);
    return 1;
}

void beep_tone(pc::Pc& pc, uint16_t frequency_hz) {
    pc::play_tone(pc, frequency_hz, 20);
}

void picture_help(PictureContext& c) {
    pc::Pc& pc = c.pc;
    pc.out8(port::kGfxIndex, gfx::kMode);
    pc.out8(port::kGfxData, 0x00);
    // Text mode writes only the first 8 KB of planes 0-2; the rest keeps the picture.
    std::vector<pc::FarBlock> saved;
    for (uint8_t plane = 0; plane < 3; ++plane) {
        pc::FarBlock block = pc.heap().allocate(kHelpSaveBytes);
        if (block) {
            pc.out8(port::kGfxIndex, gfx::kReadMap);
            pc.out8(port::kGfxData, plane);
            pc.memory().copy_out(kVideoSegmentBase, block.bytes());
        }
        saved.push_back(std::move(block));
    }
    pc::Regs r;
    r.ax = 0x0083;
    pc.int10(r);
    c.kit.mouse().reinitialise();

    c.kit.set_help_category(kPictureHelp);
    c.kit.show_help();
    c.kit.clear_screen(0x07);

    set_video_mode(pc, c.display, int16_t(c.picture.picture_mode | kKeepMemory),
                   c.display.video.virtual_width, c.display.video.virtual_height);
    reset_write_logic(pc);
    for (uint8_t plane = 0; plane < 3; ++plane) {
        pc.out8(port::kSeqIndex, seq::kMapMask);
        pc.out8(port::kSeqData, static_cast<uint8_t>(1u << plane));
        if (saved[plane])
            pc.memory().copy_in(kVideoSegmentBase, saved[plane].bytes());
        saved[plane].reset();
    }
    if (is_colour_vga(c.display))
        set_identity_palette(pc);
}

namespace {

// Where the mouse was while its left button holds the picture.
struct Grab {
    int x = 0, y = 0;
};

// A notch of the wheel pans as far as this many presses of Up or Down.
constexpr int kStepsPerNotch = 4;

// Dragging with the left button moves the picture with the pointer; the wheel pans up and
// down. Both stop where the arrows stop.
void follow_mouse(PictureContext& c, View& v, std::optional<Grab>& grab) {
    kit::Mouse& mouse = c.kit.mouse();
    if (!mouse.present())
        return;
    kit::Mouse::State s = mouse.state();
    bool moved = false;
    while (auto e = mouse.take_event()) {
        if (e->kind == kit::MouseEvent::Kind::Wheel) {
            v.y = int16_t(v.y + e->notches * kStepsPerNotch * v.step_y);
            moved = true;
        }
    }
    if (!(s.buttons & 1)) {
        grab.reset();
    } else {
        // The driver counts 640 across in every mode; the picture's pixels may be fewer.
        int across = std::max<int>(c.display.video.screen_width, 1);
        if (grab) {
            v.x = int16_t(v.x - (s.x - grab->x) * across / 640);
            v.y = int16_t(v.y - (s.y - grab->y));
            moved = moved || s.x != grab->x || s.y != grab->y;
        }
        grab = Grab{s.x, s.y};
    }
    if (moved)
        clamp_and_pan(c, v);
}

// The key loop over a loaded picture, until Esc or Q.
void run_view(PictureContext& c, const image::ImageDescriptor& d, const image::ColourMap& map) {
    View v;
    v.width = d.width;
    v.height = d.height;
    std::optional<Grab> grab;
    while (!v.leave) {
        while (!c.kit.key_ready())
            follow_mouse(c, v, grab);
        handle_key(c, v, c.kit.get_key());
        if (v.palette_changed && is_colour_vga(c.display)) {
            load_palette(c.pc, map, v.grey, v.reversed);
            v.palette_changed = false;
        }
    }
}

} // namespace

void show_picture(PictureContext& c, std::string_view path) {
    pc::Pc& pc = c.pc;
    c.kit.set_help_key(0);

    auto file = pc.dos().open(path, pc::dos::OpenMode::Read);
    image::ImageDescriptor d;
    image::ColourMap map;
    std::optional<pc::dos::DosInputStream> in;
    if (file)
        in.emplace(*file);
    if (!in || image::iff_read_header(*in, d, map) != 0 || file->error()) {
        c.kit.error_box("File is not a valid IFF image.");
    } else {
        choose_picture_mode(c, d.width, d.height);
        // The row buffer is far memory, for the loading only.
        pc::FarBlock row_block = pc.heap().allocate(sizeof(image::RowBuffer));
        if (!row_block) {
            set_text_mode(pc);
            c.kit.error_box("Not enough memory to show the picture.");
        } else {
            if (is_colour_vga(c.display)) {
                for (int i = 0; i < dac_entries(map); ++i) {
                    if (i < 16)
                        set_palette_register(pc, int16_t(i), int16_t(i));
                    const uint8_t* rgb = &map.colours[size_t(i) * 3];
                    set_dac_color(pc, int16_t(i), rgb[0] >> 2, rgb[1] >> 2, rgb[2] >> 2);
                }
            }
            const bool loaded =
                load_rows(c, *file, *in, d, row_block.bytes().first<image::kRowBufferSize>());
            row_block.reset();
            if (!loaded) {
                // Part of the picture is not there: none of it is shown.
                set_text_mode(pc);
                c.kit.error_box("File is not a valid IFF image.");
            } else {
                beep_tone(pc, 512);
                beep_tone(pc, 612);
                // The driver's ranges for the picture's mode, for dragging; the pointer stays
                // hidden over the picture.
                c.kit.mouse().reinitialise();
                run_view(c, d, map);
                set_text_mode(pc);
            }
            map.colours.reset();
        }
    }
    in.reset();
    c.kit.set_help_key(pc::key::kF1);
    c.kit.mouse().flush();
}

} // namespace viewer
