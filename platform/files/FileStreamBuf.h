#pragma once

// A stream buffer over a File opened by File::OpenNoFollow, so that the exchange file's
// code reads and writes through std::istream / std::ostream. One buffer of a size chosen at
// construction serves reading or writing, whichever the file was opened for; a read or write
// of at least that size goes between the caller's memory and the file directly (a write with
// what is buffered before it in one gathered write; a read after what is buffered). Seeking works
// in both directions and past the end (a read there meets the end of the file). A closed stream
// hands its buffer on to the next one that opens, so that streams used one after another touch
// the same memory. One stream is used from one thread at a time; streams on different threads
// are independent.

#include "platform/files/Files.h"

#include <cstddef>
#include <cstring>
#include <memory>
#include <streambuf>
#include <string>

namespace calvento::files
{

class FileStreamBuf : public std::streambuf
{
public:
    explicit FileStreamBuf(std::size_t bufferSize);
    // Writes out what is buffered and closes the file.
    ~FileStreamBuf() override;
    FileStreamBuf(const FileStreamBuf&) = delete;
    FileStreamBuf& operator=(const FileStreamBuf&) = delete;

    // Opens `path` as File::OpenNoFollow does. false when it is refused or fails, and when
    // a file is open already (that one stays open).
    bool Open(const std::string& path, Access access);
    // Opens the entry `name` of `folder` as Folder::OpenFile does; the same otherwise.
    bool Open(const Folder& folder, const std::string& name, Access access);
    bool IsOpen() const { return mFile.IsOpen(); }
    // Writes out what is buffered, then closes. false when either failed.
    bool Close();
    // Closes without writing out what is buffered.
    void CloseDiscarding();

    // sputn and sgetn for blocks of samples, inline: a block smaller than the buffer that fits
    // is one copy, without the stream's checks or a virtual call; others take the general path
    // (blocks of at least the buffer's size go to the file without a copy).
    // Answer the bytes written or read.
    std::size_t PutBlock(const void* bytes, std::size_t count)
    {
        if (count <= static_cast<std::size_t>(epptr() - pptr()) && count > 0 && count < mBufferSize)
        {
            std::memcpy(pptr(), bytes, count);
            pbump(static_cast<int>(count));
            return count;
        }
        return static_cast<std::size_t>(
            sputn(static_cast<const char*>(bytes), static_cast<std::streamsize>(count)));
    }
    std::size_t GetBlock(void* bytes, std::size_t count)
    {
        if (count <= static_cast<std::size_t>(egptr() - gptr()) && count > 0)
        {
            std::memcpy(bytes, gptr(), count);
            gbump(static_cast<int>(count));
            return count;
        }
        return static_cast<std::size_t>(
            sgetn(static_cast<char*>(bytes), static_cast<std::streamsize>(count)));
    }

protected:
    int_type underflow() override;
    int_type overflow(int_type c) override;
    int sync() override;
    std::streamsize xsgetn(char* bytes, std::streamsize count) override;
    std::streamsize xsputn(const char* bytes, std::streamsize count) override;
    pos_type seekoff(off_type offset, std::ios_base::seekdir direction,
                     std::ios_base::openmode which) override;
    pos_type seekpos(pos_type position, std::ios_base::openmode which) override;

private:
    void Start(Access access);
    bool Flush();
    void Reset();
    // Hands the large buffer on to the next stream that opens (see Start).
    void ReleaseBuffer();

    File mFile;
    bool mWriting = false;
    std::int64_t mFilePosition = 0; // the system's position in the file
    std::size_t mBufferSize;
    std::unique_ptr<char[]> mBuffer;
    char mSmallBuffer[512]; // used when the large buffer cannot be had
};

} // namespace calvento::files
