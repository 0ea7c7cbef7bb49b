#pragma once

namespace host {

// How the terminal shows graphics modes (the launcher's --gfx).
enum class GfxKind { Auto, Kitty, Sixel, Blocks };

} // namespace host
