/*
 * Runs the scripted peer on one thread: run() accepts a connection, and serve() records its
 * request, plays the answer and applies the ending before the next accept. mMutex guards the
 * recorded requests and the stop flag, and mChanged wakes both the tests waiting for requests and
 * the peer's own pauses.
 */
#include "tests/support/TestPeer.h"

#include <utility>

namespace calvento::test
{
namespace
{

// How often a peer waiting for request bytes looks whether it has been stopped.
constexpr std::uint32_t kStopCheckMilliseconds = 20;

} // namespace

TestPeer::TestPeer(PeerScript script, std::uint16_t port, bool ipv4Only)
    : mScript(std::move(script))
{
    mListening = mListener.open(port, !ipv4Only);
    // Started last, when the listener is open and the members that run() uses are initialised.
    if (mListening)
        mThread = std::thread([this] { run(); });
}

TestPeer::~TestPeer()
{
    stop();
}

std::vector<std::string> TestPeer::requests() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mRequests;
}

bool TestPeer::waitForRequests(std::size_t count, std::chrono::milliseconds limit) const
{
    std::unique_lock<std::mutex> lock(mMutex);
    return mChanged.wait_for(lock, limit, [&] { return mRequests.size() >= count; });
}

void TestPeer::stop()
{
    {
        // Set under the mutex, so that a wait cannot miss the change between testing its condition
        // and going to sleep. The join below must happen without the lock, because the peer's
        // thread takes it too.
        std::lock_guard<std::mutex> lock(mMutex);
        mStopping = true;
    }
    mChanged.notify_all();
    mListener.stop();
    if (mThread.joinable())
        mThread.join();
}

void TestPeer::run()
{
    for (;;)
    {
        net::Connection connection = mListener.accept();
        if (!connection.isOpen())
            return;
        serve(connection);
    }
}

void TestPeer::serve(net::Connection& connection)
{
    if (mScript.closeAtOnce)
        connection.shutdownSend();

    const std::string request = readRequest(connection);
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mRequests.push_back(request);
    }
    mChanged.notify_all();
    if (mScript.closeAtOnce)
        return;

    if (mScript.beforeAnswer)
        mScript.beforeAnswer(request);
    for (std::size_t i = 0; i < mScript.pieces.size(); ++i)
    {
        // Three pieces with a pause of 50 ms make two pauses, 100 ms in all; a stop cuts the wait
        // short and drops the remaining pieces.
        if (i > 0 && !pauseFor(mScript.pause))
            return;
        if (!connection.writeAll(mScript.pieces[i].data(), mScript.pieces[i].size()))
            return;
    }

    switch (mScript.ending)
    {
    case PeerScript::Ending::Close:
        connection.close();
        break;
    case PeerScript::Ending::Reset:
        if (pauseFor(mScript.pause))
            connection.reset();
        break;
    case PeerScript::Ending::Hold:
    {
        std::unique_lock<std::mutex> lock(mMutex);
        mChanged.wait(lock, [&] { return mStopping; });
        break;
    }
    }
}

std::string TestPeer::readRequest(net::Connection& connection)
{
    std::string request;
    char piece[4096];
    for (;;)
    {
        {
            // Checked on every round, so a silent client delays a stop by about 20 ms at most.
            // What has arrived by then is returned and still recorded as a request.
            std::lock_guard<std::mutex> lock(mMutex);
            if (mStopping)
                return request;
        }
        if (!connection.waitReadable(kStopCheckMilliseconds))
            continue;
        const long received = connection.read(piece, sizeof piece);
        if (received <= 0)
            return request;
        request.append(piece, static_cast<std::size_t>(received));
    }
}

bool TestPeer::pauseFor(std::chrono::milliseconds duration)
{
    std::unique_lock<std::mutex> lock(mMutex);
    // wait_for returns the condition's value, so running out of time gives true here and a stop
    // gives false, even with a duration of zero.
    return !mChanged.wait_for(lock, duration, [&] { return mStopping; });
}

} // namespace calvento::test
