#pragma once

#include "io/stream.h"
#include "pc/dos/file.h"

#include <exception>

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

// A DOS file as a format writer's output. Call flush() before it goes: a write there may
// meet the disk's Abort, Retry, Ignore, Fail question, whose Abort ends the program by an
// exception. The destructor flushes what is left only when no exception is on its way
// already; one that is (the program ending) drops it rather than ask the disk again.
class DosOutputStream : public io::OutputStream {
public:
    explicit DosOutputStream(File& file) : file_(file) { file_.set_buffer_size(0); }
    ~DosOutputStream() override {
        if (std::uncaught_exceptions() == exceptions_at_start_)
            flush();
    }

protected:
    bool flush_bytes(const std::uint8_t* data, std::size_t count) override {
        return file_.write(data, count) == count;
    }
    bool seek_to(std::uint64_t offset) override {
        return file_.seek(static_cast<int64_t>(offset), SeekFrom::Start).ok();
    }

private:
    File& file_;
    int exceptions_at_start_ = std::uncaught_exceptions();
};

} // namespace pc::dos
