/*
 * Translates between adapters and their textual names in both directions through a single table,
 * so the two functions can't disagree.
 */
#include "pc/adapter.h"

#include <array>
#include <utility>

namespace pc {

namespace {

constexpr std::array<std::pair<Adapter, std::string_view>, 9> kNames{{
    {Adapter::VgaColour, "vga"},
    {Adapter::EgaColour, "ega"},
    {Adapter::VgaMono, "vga-mono"},
    {Adapter::EgaMono, "ega-mono"},
    {Adapter::Mcga, "mcga"},
    {Adapter::Cga, "cga"},
    {Adapter::Mda, "mda"},
    {Adapter::Hercules, "hercules"},
    {Adapter::None, "none"},
}};

} // namespace

// The match is exact, including case: "vga" is found, "VGA" gives nullopt.
std::optional<Adapter> parse_adapter(std::string_view name) {
    for (auto [adapter, n] : kNames)
        if (n == name)
            return adapter;
    return std::nullopt;
}

// A value without a table entry yields "?", which parse_adapter doesn't accept.
std::string_view adapter_name(Adapter adapter) {
    for (auto [a, n] : kNames)
        if (a == adapter)
            return n;
    return "?";
}

} // namespace pc
