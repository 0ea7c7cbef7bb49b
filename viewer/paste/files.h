#pragma once

#include "viewer/paste/paste.h"

#include <optional>
#include <string>

namespace pc {
class Pc;
}

namespace viewer {

// Opens the sources the settings count, checks that the compositor can take them (IFF ILBM
// pictures at most 2400 pixels wide, with the planes and masking of the first), and writes
// the composed picture to the destination. The picture goes to a new file that replaces the
// destination only when it is whole (DOS OpenMode::Replace). A message for the user
// when the paste could not be made; the destination is then as it was.
// Pre: settings_from_fields accepted `fields` into `settings`.
std::optional<std::string> paste_to_file(pc::Pc& pc, const PasteFields& fields,
                                         PasteSettings& settings);

} // namespace viewer
