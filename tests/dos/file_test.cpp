/*
 * Exercises open files of the emulated DOS: the open modes and their refusals, buffering, seeking,
 * the null device, the limit on open files, and the Replace mode. The fixture gives each test its
 * own Dos on drive C, and the tests look at a file both through its DOS name and directly on the
 * host, so the two views have to agree. Written bytes may wait in a buffer, so the host is read
 * only after a flush, a close or the end of the file's scope. Closing, moving and dropping a File
 * also have to keep the Dos's count of open files right.
 */
#include "pc/dos/dos_stream.h"
#include "tests/dos/temp_tree.h"

#include <numeric>

namespace pc::dos::testing {
namespace {

// Starts in the root of C, so a bare name such as TEST.BIN lands in the host directory c.
// GoogleTest builds a new fixture object for each test, so no open files carry over.
class DosFilesTest : public TempTree {
protected:
    // This override replaces the base version, so that one has to be called by hand.
    void SetUp() override {
        TempTree::SetUp();
        dos_ = make_dos("C:\\");
    }

    // The i / 251 term keeps the pattern from repeating every 256 bytes. Without it, data shifted
    // by a whole 16384-byte buffer would compare equal; with it, bytes[0] is 0 while bytes[16384]
    // is 65, because 16384 * 7 is a multiple of 256 and 16384 / 251 is 65.
    static std::vector<uint8_t> pattern_bytes(std::size_t count) {
        std::vector<uint8_t> bytes(count);
        for (std::size_t i = 0; i < count; ++i)
            bytes[i] = uint8_t((i * 7 + i / 251) & 0xFF);
        return bytes;
    }

    // Outlives the File objects, which are locals of the test bodies, so they can still close
    // against it.
    std::unique_ptr<Dos> dos_;
};

TEST_F(DosFilesTest, WriteThenReadBack) {
    {
        auto file = dos_->open("TEST.BIN", OpenMode::Write);
        ASSERT_TRUE(file) << describe(file.error());
        // write returns the number of bytes taken, put a success flag. Both move the position, so
        // 7 + 1 + 4 gives the 12 that tell reports.
        EXPECT_EQ(file->write("hello, ", 7), 7u);
        EXPECT_TRUE(file->put('w'));
        EXPECT_EQ(file->write("orld", 4), 4u);
        EXPECT_EQ(file->tell(), 12u);
        // Closed (and flushed) here by the destructor.
    }
    EXPECT_EQ(read_host(host("c/TEST.BIN")), "hello, world");
    auto file = dos_->open("test.bin", OpenMode::Read);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->length().value_or(0), 12u);
    char buffer[32] = {};
    // The 12 bytes go as 5, then 1 for the comma, then the 6 that remain of the 32 asked for. That
    // short read sets the end mark but is no error, and the next get returns -1.
    EXPECT_EQ(file->read(buffer, 5), 5u);
    EXPECT_EQ(std::string(buffer, 5), "hello");
    EXPECT_EQ(file->get(), ',');
    EXPECT_FALSE(file->eof());
    EXPECT_EQ(file->read(buffer, sizeof buffer), 6u);
    EXPECT_EQ(std::string(buffer, 6), " world");
    EXPECT_TRUE(file->eof());
    EXPECT_FALSE(file->error());
    EXPECT_EQ(file->get(), -1);
    // Reading is not writing.
    EXPECT_EQ(file->write("x", 1), 0u);
    // A refused write takes no bytes and sets the error flag, which reaching the end of the file
    // did not.
    EXPECT_TRUE(file->error());
}

TEST_F(DosFilesTest, AStreamFlushesWhatIsLeftUnlessTheProgramIsEndingAlready) {
    {
        auto file = dos_->open("KEPT.BIN", OpenMode::Write);
        ASSERT_TRUE(file);
        DosOutputStream out(*file);
        // Locals are destroyed in reverse order, so out passes its remaining bytes on while file
        // is still open, and file closes after it.
        out.write(reinterpret_cast<const uint8_t*>("kept"), 4);
    }
    EXPECT_EQ(read_host(host("c/KEPT.BIN")), "kept");
    // An exception on its way (the disk's Abort, say): nothing more is written, and the
    // disk is not asked again while the stack unwinds.
    struct Ending {};
    try {
        auto file = dos_->open("DROPPED.BIN", OpenMode::Write);
        ASSERT_TRUE(file);
        DosOutputStream out(*file);
        out.write(reinterpret_cast<const uint8_t*>("dropped"), 7);
        // Unwinding destroys out and then file, the same order as above, but out must now notice
        // the exception and keep its seven bytes back.
        throw Ending{};
    } catch (const Ending&) {
    }
    EXPECT_EQ(read_host(host("c/DROPPED.BIN")), "");
}

TEST_F(DosFilesTest, SeekAndTellAcrossTheBuffer) {
    // Six buffers of 16384 make 98,304 bytes, so the file reaches into a seventh and the seeks
    // below have to leave the buffered part.
    const auto bytes = pattern_bytes(100'000);
    {
        auto file = dos_->open("SEEK.BIN", OpenMode::Write);
        ASSERT_TRUE(file);
        file->set_buffer_size(16384);
        ASSERT_EQ(file->write(bytes.data(), bytes.size()), bytes.size());
    }
    auto file = dos_->open("SEEK.BIN", OpenMode::Read);
    ASSERT_TRUE(file);
    file->set_buffer_size(16384);
    struct Step {
        int64_t offset;
        SeekFrom from;
        uint64_t position;
    };
    // Each step starts one past the byte the step before it read. After 99,999 the position is
    // 100,000, so -10 from there gives 99,990; after 16383 it is 16,384, so +1 gives 16,385. From
    // the end, 100,000 - 16,384 is 83,616.
    const Step steps[] = {
        {0, SeekFrom::Start, 0},          {99'999, SeekFrom::Start, 99'999},
        {-10, SeekFrom::Current, 99'990}, {-1, SeekFrom::End, 99'999},
        {16383, SeekFrom::Start, 16383},  {1, SeekFrom::Current, 16385},
        {-16384, SeekFrom::End, 83'616},  {5, SeekFrom::Start, 5},
    };
    for (const Step& step : steps) {
        ASSERT_TRUE(file->seek(step.offset, step.from)) << "offset " << step.offset;
        EXPECT_EQ(file->tell(), step.position) << "offset " << step.offset;
        EXPECT_EQ(file->get(), bytes[step.position]) << "at " << step.position;
        EXPECT_EQ(file->tell(), step.position + 1);
    }
    // A seek to before the start is refused and leaves the position alone: the last step read the
    // byte at 5, so tell still gives 6.
    EXPECT_EQ(file->seek(-1, SeekFrom::Start).error(), DosError::InvalidFunction);
    EXPECT_EQ(file->tell(), 6u);
    ASSERT_TRUE(file->seek(0, SeekFrom::End));
    // The position equals the length here, so there is no byte to return, and this read sets the
    // end mark.
    EXPECT_EQ(file->get(), -1);
    EXPECT_TRUE(file->eof());
    ASSERT_TRUE(file->seek(0, SeekFrom::Start)); // a seek clears the end mark
    EXPECT_FALSE(file->eof());
}

TEST_F(DosFilesTest, BigBuffersCopyExactly) {
    // The installer's copy: 32767-byte reads from a file with a 16384-byte buffer.
    const auto bytes = pattern_bytes(300'001);
    make_file("c/source.bin", std::string(bytes.begin(), bytes.end()));
    // The sizes cover no buffer, two buffers smaller than the 32767-byte chunk and one larger than
    // it.
    for (std::size_t buffer :
         {std::size_t(0), std::size_t(512), std::size_t(16384), std::size_t(40000)}) {
        auto source = dos_->open("SOURCE.BIN", OpenMode::Read);
        auto dest = dos_->open("DEST.BIN", OpenMode::Write);
        ASSERT_TRUE(source && dest);
        source->set_buffer_size(buffer);
        dest->set_buffer_size(buffer);
        std::vector<uint8_t> chunk(32767);
        std::size_t total = 0;
        // A result of 0 ends the loop. Nine full chunks make 294,903 bytes and the tenth read
        // brings the last 5,098, so only got bytes may be written on.
        while (std::size_t got = source->read(chunk.data(), chunk.size())) {
            ASSERT_EQ(dest->write(chunk.data(), got), got);
            total += got;
        }
        EXPECT_EQ(total, bytes.size()) << "buffer " << buffer;
        EXPECT_TRUE(source->eof());
        // The close brings the buffered rest to the host before the comparison and reports whether
        // that worked. The next round opens DEST.BIN with Write again, which empties it.
        ASSERT_TRUE(dest->close());
        EXPECT_EQ(read_host(host("c/DEST.BIN")), std::string(bytes.begin(), bytes.end()))
            << "buffer " << buffer;
    }
}

// Reads and writes share one position. After 01 is read, ab replaces the bytes at 2 and 3; XYZ
// from 8 replaces the last two bytes and adds one, so the length grows from 10 to 11.
TEST_F(DosFilesTest, ReadWriteMixesReadsWritesAndSeeks) {
    make_file("c/rw.bin", "0123456789");
    auto file = dos_->open("RW.BIN", OpenMode::ReadWrite);
    ASSERT_TRUE(file);
    char two[2];
    ASSERT_EQ(file->read(two, 2), 2u);
    EXPECT_EQ(file->write("ab", 2), 2u); // at 2, after the read
    ASSERT_TRUE(file->seek(8));
    EXPECT_EQ(file->write("XYZ", 3), 3u); // past the old end
    // There is no flush before the read that follows, so it has to see bytes that may still be in
    // the buffer.
    ASSERT_TRUE(file->seek(0));
    char all[16] = {};
    EXPECT_EQ(file->read(all, sizeof all), 11u);
    EXPECT_EQ(std::string(all, 11), "01ab4567XYZ");
    // A write after seeking past the end leaves zeros in the gap.
    ASSERT_TRUE(file->seek(13));
    EXPECT_TRUE(file->put('!'));
    ASSERT_TRUE(file->close());
    // The explicit length of 14 keeps the two zero bytes in the expected string, which would
    // otherwise end at the first of them: 11 bytes, the gap at 11 and 12, and the mark at 13.
    EXPECT_EQ(read_host(host("c/rw.bin")), std::string("01ab4567XYZ\0\0!", 14));
    // ReadWrite needs an existing file and does not create one.
    EXPECT_EQ(dos_->open("NOSUCH.BIN", OpenMode::ReadWrite).error(), DosError::FileNotFound);
}

TEST_F(DosFilesTest, WriteTruncatesAppendAddsAtTheEnd) {
    make_file("c/log.txt", "old contents");
    {
        auto file = dos_->open("LOG.TXT", OpenMode::Write);
        ASSERT_TRUE(file);
        file->write("new", 3);
    }
    EXPECT_EQ(read_host(host("c/log.txt")), "new");
    {
        auto file = dos_->open("LOG.TXT", OpenMode::Append);
        ASSERT_TRUE(file);
        file->write("+1", 2);
        ASSERT_TRUE(file->seek(0));
        file->write("+2", 2); // append: every write at the end
    }
    EXPECT_EQ(read_host(host("c/log.txt")), "new+1+2");
    {
        // Append creates a missing file, where ReadWrite refuses.
        auto file = dos_->open("FRESH.TXT", OpenMode::Append);
        ASSERT_TRUE(file);
        file->write("a", 1);
    }
    EXPECT_EQ(read_host(host("c/FRESH.TXT")), "a");
    // CreateNew is for names not yet taken. The refusal has to come before the file is emptied as
    // Write would do.
    EXPECT_EQ(dos_->open("LOG.TXT", OpenMode::CreateNew).error(), DosError::FileExists);
    EXPECT_TRUE(dos_->open("BRANDNEW.TXT", OpenMode::CreateNew));
}

// The name NUL stands for the device in either case, with an extension, and behind the name of an
// existing directory.
TEST_F(DosFilesTest, NulSwallowsWritesAndReadsAsEmpty) {
    make_dir("c/sequence");
    for (const char* path : {"NUL", "nul.txt", "\\SEQUENCE\\NUL", "sequence\\NUL.SEQ"}) {
        auto file = dos_->open(path, OpenMode::Write);
        ASSERT_TRUE(file) << path << ": " << describe(file.error());
        EXPECT_TRUE(file->is_device());
        // 70,000 bytes are more than a 16-bit count can hold, so a count cut to 16 bits would show
        // in the result.
        const auto bytes = pattern_bytes(70'000);
        EXPECT_EQ(file->write(bytes.data(), bytes.size()), bytes.size()) << path;
        EXPECT_TRUE(file->flush());
        EXPECT_FALSE(file->error());
    }
    auto file = dos_->open("NUL", OpenMode::Read);
    ASSERT_TRUE(file);
    char buffer[8];
    EXPECT_EQ(file->read(buffer, sizeof buffer), 0u);
    EXPECT_TRUE(file->eof());
    EXPECT_EQ(file->get(), -1);
    // The test for a directory: its NUL opens only when the directory exists.
    EXPECT_EQ(dos_->open("NOSUCH\\NUL", OpenMode::Write).error(), DosError::PathNotFound);
    // Nothing was made on the host.
    EXPECT_EQ(std::distance(fs::directory_iterator(host("c")), fs::directory_iterator()), 1);
}

TEST_F(DosFilesTest, OpenFilesAreLimited) {
    std::vector<File> files;
    for (int i = 0; i < Dos::kMaxOpenFiles; ++i) {
        // Odd numbers open the device and even ones real files such as F0.TXT, because both kinds
        // count towards the limit.
        auto file = dos_->open(i % 2 ? "NUL" : "F" + std::to_string(i) + ".TXT", OpenMode::Write);
        ASSERT_TRUE(file) << "file " << i << ": " << describe(file.error());
        // The move keeps the file open past the end of the loop body, where file itself is
        // destroyed.
        files.push_back(std::move(*file));
    }
    EXPECT_EQ(dos_->open_file_count(), Dos::kMaxOpenFiles);
    EXPECT_EQ(dos_->open("ONEMORE.TXT", OpenMode::Write).error(), DosError::TooManyOpenFiles);
    EXPECT_EQ(dos_->open("NUL", OpenMode::Read).error(), DosError::TooManyOpenFiles);
    // The limit has to be checked before the host is touched, or the refused open would leave an
    // empty file behind.
    EXPECT_FALSE(fs::exists(host("c/ONEMORE.TXT")));
    ASSERT_TRUE(files.back().close());
    EXPECT_EQ(dos_->open_file_count(), Dos::kMaxOpenFiles - 1);
    // The opened file is a temporary that closes at the end of this statement, so it does not add
    // to the count.
    EXPECT_TRUE(dos_->open("ONEMORE.TXT", OpenMode::Write));
    // The last file was already closed by hand above. Destroying it now must not count it off a
    // second time, or the result would fall below 0.
    files.clear();
    EXPECT_EQ(dos_->open_file_count(), 0);
}

TEST_F(DosFilesTest, MovedFileClosesOnce) {
    auto opened = dos_->open("MOVE.TXT", OpenMode::Write);
    ASSERT_TRUE(opened);
    File first = std::move(*opened);
    first.write("abc", 3);
    // The handle, any buffered bytes and the position go to second, so def follows abc in the
    // file.
    File second = std::move(first);
    EXPECT_FALSE(first.is_open());
    EXPECT_EQ(dos_->open_file_count(), 1);
    second.write("def", 3);
    // Assigning an empty File closes the one held before, which brings the contents to the host
    // and the count to 0.
    second = File();
    EXPECT_EQ(dos_->open_file_count(), 0);
    EXPECT_EQ(read_host(host("c/MOVE.TXT")), "abcdef");
    // A File that was moved from behaves as a closed one: seek gives InvalidHandle and read
    // returns 0.
    EXPECT_EQ(first.seek(0).error(), DosError::InvalidHandle);
    EXPECT_EQ(first.read(nullptr, 0), 0u);
}

TEST_F(DosFilesTest, RefusedOpens) {
    make_file("c/locked.txt", "locked");
    fs::permissions(host("c/locked.txt"),
                    fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    make_dir("c/adir");
    struct Case {
        const char* path;
        OpenMode mode;
        DosError error;
    };
    // AccessDenied is for things that exist but cannot be opened that way: a read-only file, a
    // directory, the root. A missing file in an existing directory is FileNotFound. PathNotFound
    // covers a missing directory and also names refused as such, with a wildcard or a plus sign.
    const Case cases[] = {
        {"LOCKED.TXT", OpenMode::Write, DosError::AccessDenied},
        {"LOCKED.TXT", OpenMode::Append, DosError::AccessDenied},
        {"LOCKED.TXT", OpenMode::ReadWrite, DosError::AccessDenied},
        {"ADIR", OpenMode::Read, DosError::AccessDenied},
        {"ADIR", OpenMode::Write, DosError::AccessDenied},
        {"\\", OpenMode::Read, DosError::AccessDenied},
        {"MISSING.TXT", OpenMode::Read, DosError::FileNotFound},
        {"NODIR\\NEW.TXT", OpenMode::Write, DosError::PathNotFound},
        {"*.TXT", OpenMode::Read, DosError::PathNotFound},
        {"A+B.TXT", OpenMode::Write, DosError::PathNotFound},
    };
    for (const Case& c : cases)
        EXPECT_EQ(dos_->open(c.path, c.mode).error(), c.error) << c.path << " mode " << int(c.mode);
    // Write empties a file it opens, so the refusal has to come before that. The refused opens
    // must not use up places among the open files either.
    EXPECT_EQ(read_host(host("c/locked.txt")), "locked");
    EXPECT_TRUE(dos_->open("LOCKED.TXT", OpenMode::Read));
    EXPECT_EQ(dos_->open_file_count(), 0);
}

TEST_F(DosFilesTest, BufferSizeChangesKeepThePosition) {
    make_file("c/data.bin", "abcdefghijklmnopqrstuvwxyz");
    auto file = dos_->open("DATA.BIN", OpenMode::Read);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->get(), 'a');
    // The old buffer may hold bytes read ahead of the caller. The next get has to return b, the
    // byte after the last one handed out, wherever the host file's own position stands.
    file->set_buffer_size(16384);
    EXPECT_EQ(file->get(), 'b');
    file->set_buffer_size(0);
    EXPECT_EQ(file->get(), 'c');
    EXPECT_EQ(file->buffer_size(), 0u);
    char rest[32] = {};
    // Three of the 26 letters were read one at a time, which leaves 23 for a read without a
    // buffer.
    EXPECT_EQ(file->read(rest, sizeof rest), 23u);
    EXPECT_EQ(std::string(rest), "defghijklmnopqrstuvwxyz");
}

// A Replace file takes its name only when it is closed whole; until then, and after a
// discard or a drop, what had the name stays as it was and nothing else is left behind.
TEST_F(DosFilesTest, ReplaceTakesTheNameOnlyWhenWhole) {
    // Drop calls neither close nor discard and leaves the file to its destructor.
    enum class End { Close, Discard, Drop };
    struct Case {
        const char* name;
        const char* old; // nullptr: no file of that name before
        End end;
        const char* expected; // nullptr: no file afterwards
    };
    const Case cases[] = {
        {"OLD.TXT", "old", End::Close, "new"},       {"OLD.TXT", "old", End::Discard, "old"},
        {"OLD.TXT", "old", End::Drop, "old"},        {"NEW.TXT", nullptr, End::Close, "new"},
        {"NEW.TXT", nullptr, End::Discard, nullptr}, {"NEW.TXT", nullptr, End::Drop, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " end " + std::to_string(int(c.end)));
        // The drive's root is held open: it is emptied, not made anew.
        for (auto& entry : fs::directory_iterator(host("c")))
            fs::remove_all(entry.path());
        if (c.old)
            make_file(std::string("c/") + c.name, c.old);
        {
            auto file = dos_->open(c.name, OpenMode::Replace);
            ASSERT_TRUE(file) << describe(file.error());
            ASSERT_EQ(file->write("new", 3), 3u);
            // The flush rules out buffering as the reason why the new bytes are not seen under the
            // name: only the close may bring them there.
            ASSERT_TRUE(file->flush());
            // Written, not yet given the name: the old contents (or nothing) are seen.
            EXPECT_EQ(read_host(host(std::string("c/") + c.name)), c.old ? c.old : "");
            if (c.end == End::Close) {
                auto closed = file->close();
                EXPECT_TRUE(closed) << describe(closed.error());
            }
            if (c.end == End::Discard)
                file->discard();
        }
        // This has to come after the inner scope, when a dropped file is gone. The host listing
        // also tells a missing file from an empty one, since read_host gives an empty string for
        // both.
        std::vector<std::string> left;
        for (auto& entry : fs::directory_iterator(host("c")))
            left.push_back(entry.path().filename().string());
        if (c.expected) {
            EXPECT_EQ(left, std::vector<std::string>{c.name});
            EXPECT_EQ(read_host(host(std::string("c/") + c.name)), c.expected);
        } else {
            EXPECT_EQ(left, std::vector<std::string>{});
        }
        // Hidden and system files are included, so a leftover with those attributes would be
        // counted as well.
        auto listed = dos_->list("*.*", attr::hidden | attr::system);
        ASSERT_TRUE(listed);
        EXPECT_EQ(listed->size(), c.expected ? 1u : 0u);
    }
}

// A hard link inside the drive to a file outside it is replaced, never written through.
TEST_F(DosFilesTest, ReplacingAHardLinkLeavesTheOtherNameAlone) {
    // outside.txt lies beside c, and the link gives the same contents a second name inside the
    // drive. Writing into the linked file would change both names, while replacing it changes only
    // the entry in c.
    make_file("outside.txt", "outer");
    fs::create_hard_link(host("outside.txt"), host("c/linked.txt"));
    {
        auto file = dos_->open("LINKED.TXT", OpenMode::Replace);
        ASSERT_TRUE(file) << describe(file.error());
        file->write("new", 3);
        ASSERT_TRUE(file->close());
    }
    EXPECT_EQ(read_host(host("c/linked.txt")), "new");
    EXPECT_EQ(read_host(host("outside.txt")), "outer");
    // A read-only file is not replaced.
    make_file("c/ro.txt", "keep");
    // Without further options fs::permissions replaces the whole set, so owner_read is the only
    // permission left.
    fs::permissions(host("c/ro.txt"), fs::perms::owner_read);
    EXPECT_EQ(dos_->open("RO.TXT", OpenMode::Replace).error(), DosError::AccessDenied);
    EXPECT_EQ(read_host(host("c/ro.txt")), "keep");
}

} // namespace
} // namespace pc::dos::testing
