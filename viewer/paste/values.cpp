/*
 * Turns the paste form's texts into numbers and checks them. settings_from_fields looks up the
 * size, converts scale and positions, then tests names, destination, scale and size in that order,
 * stopping at the first message. It writes into the settings as it goes, so after a refusal they
 * already hold values from the refused texts.
 */
#include "viewer/paste/paste.h"

namespace viewer {

std::optional<Resolution> find_resolution(std::string_view text) {
    for (const Resolution& r : kResolutions)
        if (text == r.text)
            return r;
    return std::nullopt;
}

std::int16_t decimal_value(std::string_view text) {
    std::size_t at = 0;
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t'))
        ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '-' || text[at] == '+'))
        negative = text[at++] == '-';
    // Kept in 16 bits as a DOS int is; the fields hold at most four characters anyway.
    std::uint16_t value = 0;
    // Wraps modulo 65536: "70000" gives 4464.
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at)
        value = std::uint16_t(value * 10u + unsigned(text[at] - '0'));
    // Negated in unsigned arithmetic: "-5" becomes 65531, which reads back as -5.
    return std::int16_t(negative ? std::uint16_t(0u - value) : value);
}

std::string trimmed(std::string_view text) {
    std::size_t from = text.find_first_not_of(' ');
    if (from == std::string_view::npos)
        return {};
    std::size_t to = text.find_last_not_of(' ');
    return std::string(text.substr(from, to - from + 1));
}

std::optional<std::string> settings_from_fields(const PasteFields& f, PasteSettings& s) {
    if (auto r = find_resolution(f.resolution)) {
        s.target_width = r->width;
        s.target_height = r->height;
    }
    s.scale = decimal_value(f.scale);
    s.source_count = 0;
    // Set by a blank row; a name in a later row is then refused, so the counted sources are rows 0
    // to source_count - 1 without holes.
    bool gap = false;
    for (int k = 0; k < kPasteSources; ++k) {
        if (trimmed(f.names[k]).empty()) {
            gap = true;
            continue;
        }
        if (gap)
            return "Fill in the image names from the first row on, without empty rows.";
        s.x_pos[k] = decimal_value(f.x[k]);
        s.y_pos[k] = decimal_value(f.y[k]);
        ++s.source_count;
    }
    if (s.source_count == 0)
        return "Give at least one image name.";
    if (trimmed(f.destination).empty())
        return "Give the name of the destination paste file.";
    if (s.scale < 1)
        return "The scale must be 1 or more.";
    if (s.target_width == 0 || s.target_height == 0)
        return "Choose a resolution from the list.";
    return std::nullopt;
}

} // namespace viewer
