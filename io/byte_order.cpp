/*
 * Moves 16- and 32-bit integers through streams by way of a small local byte array and the
 * header's load and store functions, so the host's own byte order never matters.
 */
#include "io/byte_order.h"

namespace io {

namespace {

template <std::size_t N, typename T>
bool read_with(InputStream& in, T& value, T (*load)(const uint8_t*)) {
    uint8_t bytes[N];
    // A short read still consumes what it got: with one byte left, read_be16 takes that byte and
    // returns false.
    if (in.read(bytes, N) != N) {
        return false;
    }
    value = load(bytes);
    return true;
}

template <std::size_t N, typename T>
void write_with(OutputStream& out, T value, void (*store)(uint8_t*, T)) {
    uint8_t bytes[N];
    store(bytes, value);
    // Nothing is returned here; a failed flush shows in out.failed().
    out.write(bytes, N);
}

} // namespace

bool read_be16(InputStream& in, uint16_t& value) {
    return read_with<2>(in, value, load_be16);
}
bool read_be32(InputStream& in, uint32_t& value) {
    return read_with<4>(in, value, load_be32);
}
bool read_le16(InputStream& in, uint16_t& value) {
    return read_with<2>(in, value, load_le16);
}
bool read_le32(InputStream& in, uint32_t& value) {
    return read_with<4>(in, value, load_le32);
}

void write_be16(OutputStream& out, uint16_t value) {
    write_with<2>(out, value, store_be16);
}
void write_be32(OutputStream& out, uint32_t value) {
    write_with<4>(out, value, store_be32);
}
void write_le16(OutputStream& out, uint16_t value) {
    write_with<2>(out, value, store_le16);
}
void write_le32(OutputStream& out, uint32_t value) {
    write_with<4>(out, value, store_le32);
}

} // namespace io
