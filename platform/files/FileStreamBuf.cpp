#include "platform/files/FileStreamBuf.h"

#include <cstring>
#include <mutex>
#include <new>
#include <utility>

namespace calvento::files
{
namespace
{

// One large buffer kept from a stream's close for the next stream that opens, so that the
// streams of one render (the exchange file written, then read back) share their memory. Fresh
// memory costs a page fault for every page when it is first touched (on a virtual machine
// each fault is dear); memory used before does not.
class SpareBuffer
{
public:
    // The kept buffer when it has `size` bytes, otherwise null.
    static std::unique_ptr<char[]> Take(std::size_t size)
    {
        SpareBuffer& spare = Instance();
        std::lock_guard<std::mutex> lock(spare.mMutex);
        if (!spare.mBuffer || spare.mSize != size)
            return nullptr;
        spare.mSize = 0;
        return std::move(spare.mBuffer);
    }
    // Keeps `buffer` of `size` bytes, unless one is kept already (then it is freed).
    static void Give(std::unique_ptr<char[]> buffer, std::size_t size)
    {
        SpareBuffer& spare = Instance();
        std::lock_guard<std::mutex> lock(spare.mMutex);
        if (spare.mBuffer)
            return;
        spare.mBuffer = std::move(buffer);
        spare.mSize = size;
    }

private:
    static SpareBuffer& Instance()
    {
        static SpareBuffer spare;
        return spare;
    }

    std::mutex mMutex;
    std::unique_ptr<char[]> mBuffer;
    std::size_t mSize = 0;
};

} // namespace

FileStreamBuf::FileStreamBuf(std::size_t bufferSize) : mBufferSize(bufferSize) {}

FileStreamBuf::~FileStreamBuf()
{
    Close();
}

bool FileStreamBuf::Open(const std::string& path, Access access)
{
    if (mFile.IsOpen() || !File::OpenNoFollow(path, access, mFile))
        return false;
    Start(access);
    return true;
}

bool FileStreamBuf::Open(const Folder& folder, const std::string& name, Access access)
{
    if (mFile.IsOpen() || !folder.OpenFile(name, access, mFile))
        return false;
    Start(access);
    return true;
}

void FileStreamBuf::Start(Access access)
{
    if (!mBuffer && mBufferSize > sizeof mSmallBuffer)
        mBuffer = SpareBuffer::Take(mBufferSize);
    if (!mBuffer && mBufferSize > sizeof mSmallBuffer)
        mBuffer.reset(new (std::nothrow) char[mBufferSize]);
    if (!mBuffer)
        mBufferSize = sizeof mSmallBuffer;
    mWriting = access == Access::CreateForWriting;
    mFilePosition = 0;
    Reset();
}

bool FileStreamBuf::Close()
{
    if (!mFile.IsOpen())
        return false;
    const bool flushed = Flush();
    const bool closed = mFile.Close();
    ReleaseBuffer();
    return flushed && closed;
}

void FileStreamBuf::CloseDiscarding()
{
    mFile.Close();
    ReleaseBuffer();
}

void FileStreamBuf::ReleaseBuffer()
{
    if (mBuffer)
        SpareBuffer::Give(std::move(mBuffer), mBufferSize);
    Reset();
}

void FileStreamBuf::Reset()
{
    char* buffer = mBuffer ? mBuffer.get() : mSmallBuffer;
    setg(buffer, buffer, buffer);
    if (mWriting && mFile.IsOpen())
        setp(buffer, buffer + mBufferSize);
    else
        setp(nullptr, nullptr);
}

bool FileStreamBuf::Flush()
{
    if (!mWriting || pbase() == pptr())
        return true;
    const std::size_t size = static_cast<std::size_t>(pptr() - pbase());
    const bool written = mFile.Write(pbase(), size);
    if (written)
        mFilePosition += static_cast<std::int64_t>(size);
    // What failed to go out is dropped: the stream is failed from here on anyway.
    Reset();
    return written;
}

FileStreamBuf::int_type FileStreamBuf::underflow()
{
    if (gptr() < egptr())
        return traits_type::to_int_type(*gptr());
    if (mWriting || !mFile.IsOpen())
        return traits_type::eof();
    char* buffer = eback();
    const std::int64_t count = mFile.Read(buffer, mBufferSize);
    if (count <= 0)
    {
        setg(buffer, buffer, buffer);
        return traits_type::eof();
    }
    mFilePosition += count;
    setg(buffer, buffer, buffer + count);
    return traits_type::to_int_type(*gptr());
}

std::streamsize FileStreamBuf::xsgetn(char* bytes, std::streamsize count)
{
    std::streamsize done = 0;
    while (done < count)
    {
        const std::streamsize buffered = egptr() - gptr();
        if (buffered > 0)
        {
            const std::streamsize now = buffered < count - done ? buffered : count - done;
            std::memcpy(bytes + done, gptr(), static_cast<std::size_t>(now));
            gbump(static_cast<int>(now));
            done += now;
            continue;
        }
        if (mWriting || !mFile.IsOpen())
            break;
        if (static_cast<std::size_t>(count) >= mBufferSize)
        {
            // A request of at least a buffer's size: what the buffer held is taken, the rest
            // comes from the file straight into the caller's memory, and the buffer stays empty,
            // so that the next such request goes to the file whole.
            setg(eback(), eback(), eback());
            const std::int64_t read =
                mFile.Read(bytes + done, static_cast<std::size_t>(count - done));
            if (read <= 0)
                break;
            mFilePosition += read;
            done += read;
        }
        else if (traits_type::eq_int_type(underflow(), traits_type::eof()))
        {
            break;
        }
    }
    return done;
}

FileStreamBuf::int_type FileStreamBuf::overflow(int_type c)
{
    if (!mWriting || !mFile.IsOpen() || !Flush())
        return traits_type::eof();
    if (traits_type::eq_int_type(c, traits_type::eof()))
        return traits_type::not_eof(c);
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
    return c;
}

std::streamsize FileStreamBuf::xsputn(const char* bytes, std::streamsize count)
{
    if (!mWriting || !mFile.IsOpen() || count <= 0)
        return 0;
    auto left = static_cast<std::size_t>(count);
    for (;;)
    {
        if (left >= mBufferSize)
        {
            // At least a buffer's worth: straight to the file, after what is buffered (in one
            // gathered write), without copying the block.
            const auto buffered = static_cast<std::size_t>(pptr() - pbase());
            const bool written = buffered == 0 ? mFile.Write(bytes, left)
                                               : mFile.Write(pbase(), buffered, bytes, left);
            if (!written)
            {
                // What failed to go out is dropped: the stream is failed from here on anyway.
                Reset();
                return 0;
            }
            mFilePosition += static_cast<std::int64_t>(buffered + left);
            Reset();
            return count;
        }
        const auto room = static_cast<std::size_t>(epptr() - pptr());
        if (left <= room)
        {
            std::memcpy(pptr(), bytes, left);
            pbump(static_cast<int>(left));
            return count;
        }
        // The buffer is filled up before it goes out, so the file gets whole pieces of the
        // buffer's size rather than a piece cut short before each block that does not fit.
        std::memcpy(pptr(), bytes, room);
        pbump(static_cast<int>(room));
        bytes += room;
        left -= room;
        if (!Flush())
            return 0;
    }
}

int FileStreamBuf::sync()
{
    return Flush() ? 0 : -1;
}

FileStreamBuf::pos_type FileStreamBuf::seekoff(off_type offset, std::ios_base::seekdir direction,
                                               std::ios_base::openmode)
{
    const pos_type failed = pos_type(off_type(-1));
    if (!mFile.IsOpen() || !Flush())
        return failed;
    if (direction == std::ios_base::end)
    {
        const std::int64_t position = mFile.Seek(offset, Whence::End);
        if (position < 0)
            return failed;
        mFilePosition = position;
        Reset();
        return pos_type(off_type(position));
    }

    // Reading, the buffered bytes lie between the stream's position and the file's.
    const std::int64_t current = mFilePosition - (egptr() - gptr());
    const std::int64_t target = direction == std::ios_base::cur ? current + offset : offset;
    if (target < 0)
        return failed;
    const std::int64_t bufferStart = mFilePosition - (egptr() - eback());
    if (!mWriting && target >= bufferStart && target <= mFilePosition)
    {
        setg(eback(), eback() + (target - bufferStart), egptr());
        return pos_type(off_type(target));
    }
    const std::int64_t position = mFile.Seek(target, Whence::Begin);
    if (position < 0)
        return failed;
    mFilePosition = position;
    Reset();
    return pos_type(off_type(position));
}

FileStreamBuf::pos_type FileStreamBuf::seekpos(pos_type position, std::ios_base::openmode which)
{
    return seekoff(off_type(position), std::ios_base::beg, which);
}

} // namespace calvento::files
