#pragma once

#include "pc/dos/file.h"
#include "viewer/image/stream.h"

namespace viewer {

// A DOS file as the picture reader's input. The stream's own 16384-byte buffer is the
// file's buffer, so the file itself is read unbuffered in whole blocks.
class DosInputStream : public image::InputStream {
public:
    explicit DosInputStream(pc::dos::File& file) : file_(file) { file_.set_buffer_size(0); }

protected:
    std::size_t refill(std::uint8_t* buffer, std::size_t capacity) override {
        return file_.read(buffer, capacity);
    }

private:
    pc::dos::File& file_;
};

// A DOS file as the picture writer's output.
class DosOutputStream : public image::OutputStream {
public:
    explicit DosOutputStream(pc::dos::File& file) : file_(file) { file_.set_buffer_size(0); }
    ~DosOutputStream() override { flush(); }

protected:
    bool flush_bytes(const std::uint8_t* data, std::size_t count) override {
        return file_.write(data, count) == count;
    }
    bool seek_to(std::uint64_t offset) override {
        return file_.seek(int64_t(offset), pc::dos::SeekFrom::Start).ok();
    }

private:
    pc::dos::File& file_;
};

} // namespace viewer
