#pragma once

#include "io/stream.h"
#include "pc/dos/file.h"

namespace pc::dos {

// A DOS file as a format reader's input. The stream's own buffer is the file's buffer, so the
// file itself is read unbuffered in whole blocks.
class DosInputStream : public io::InputStream {
public:
    explicit DosInputStream(File& file) : file_(file) { file_.set_buffer_size(0); }

protected:
    std::size_t refill(std::uint8_t* buffer, std::size_t capacity) override {
        return file_.read(buffer, capacity);
    }

private:
    File& file_;
};

// A DOS file as a format writer's output.
class DosOutputStream : public io::OutputStream {
public:
    explicit DosOutputStream(File& file) : file_(file) { file_.set_buffer_size(0); }
    ~DosOutputStream() override { flush(); }

protected:
    bool flush_bytes(const std::uint8_t* data, std::size_t count) override {
        return file_.write(data, count) == count;
    }
    bool seek_to(std::uint64_t offset) override {
        return file_.seek(static_cast<int64_t>(offset), SeekFrom::Start).ok();
    }

private:
    File& file_;
};

} // namespace pc::dos
