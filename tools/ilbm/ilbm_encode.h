#pragma once

// Writes pictures as IFF ILBM files with ByteRun1 rows: indexed in the fewest planes, HAM6 or
// HAM8, or deep (24-bit RGB, 32 with alpha), with a mask plane or a transparent colour for
// what the picture's alpha hides, and its texts as NAME, AUTH, ANNO and "(c) " chunks.
//
// Every chunk before the BODY has an even size (a text of odd length counts one NUL), so the
// viewer's reader, which takes chunk sizes as they stand, reads these files too.

#include "tools/ilbm/picture.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tools::ilbm {

enum class IlbmForm { indexed, ham6, ham8, deep };

struct EncodeOptions {
    IlbmForm form = IlbmForm::indexed;
    // A mask plane from the alpha (pixels below half opacity are masked). Without it an
    // indexed picture's see-through pixels share one transparent colour (masking 2), and
    // a deep picture with alpha gets 32 planes.
    bool mask = false;
};

// Opacity below this counts as see-through.
inline constexpr std::uint8_t opaque_from = 128;

// Writes `picture` into `file`. An RGB(A) picture stored as indexed must have at most 256
// colours. False, with a message for the user, when it cannot be stored as asked.
bool encode_ilbm(const Picture& picture, const EncodeOptions& options,
                 std::vector<std::uint8_t>& file, std::string& error);

} // namespace tools::ilbm
