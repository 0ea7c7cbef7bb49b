#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace pc {

// The display adapter a PC is built with. The card is emulated with an EGA or a VGA
// personality; the others report themselves to the programs as what they are.
enum class Adapter { VgaColour, EgaColour, VgaMono, EgaMono, Mcga, Cga, Mda, Hercules, None };

std::optional<Adapter> parse_adapter(std::string_view name);
std::string_view adapter_name(Adapter adapter);

// True for the adapters whose card has a DAC (VGA register set).
constexpr bool has_vga_registers(Adapter a) {
    return a == Adapter::VgaColour || a == Adapter::VgaMono || a == Adapter::Mcga;
}
constexpr bool is_monochrome(Adapter a) {
    return a == Adapter::VgaMono || a == Adapter::EgaMono || a == Adapter::Mda ||
           a == Adapter::Hercules;
}

} // namespace pc
