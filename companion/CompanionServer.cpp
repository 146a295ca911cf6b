/*
 * Accepts connections on one thread and gives each one it serves a thread of its own, which reads
 * the request, has the service answer it and closes. The two threads share a ConnectionState: the
 * connection thread reports its progress there, and the accepting thread counts connections by it
 * and asks one to end through it. Reading goes in short polls, so that a stop or a drop is noticed
 * soon. open() comes before run(); threads are joined by run() and the destructor, not by stop().
 */
#include "companion/CompanionServer.h"

#include "companion/CompanionRequest.h"

#include <algorithm>
#include <chrono>
#include <string>
#include <utility>

namespace calvento::companion
{
namespace
{

// How often a waiting connection thread looks whether the server is stopping.
constexpr std::uint32_t kPollMilliseconds = 50;
constexpr std::size_t kReadPiece = 1024;
// How long an answered client that has not finished its request may go on sending.
constexpr std::uint32_t kDrainMilliseconds = 2000;

} // namespace

CompanionServer::CompanionServer(CompanionService& service, ServerOptions options)
    : mService(service), mOptions(options)
{
    // sendAnswer() advances by this many bytes per piece, so with 0 it would stay at the first
    // byte.
    if (mOptions.slowPieceBytes == 0)
        mOptions.slowPieceBytes = 1;
}

CompanionServer::~CompanionServer()
{
    // The flag has to be set before the join, since a connection thread may be looping until it
    // sees it, as NeverAnswer does. After run() has returned the list is empty and nothing is left
    // to join.
    stop();
    reapWorkers(true);
}

bool CompanionServer::open(std::uint16_t port)
{
    return mListener.open(port);
}

// Joins nothing, because serve() calls this from a connection thread, which cannot join itself.
// The flag is set before the listener is stopped, so that run(), coming back from accept(),
// already sees it and leaves instead of pausing for another try.
void CompanionServer::stop()
{
    mStopping.store(true);
    mListener.stop();
}

void CompanionServer::run()
{
    while (!mStopping.load())
    {
        net::Connection connection = mListener.accept();
        // Joining finished threads after each accept keeps the list from growing with every
        // connection ever served.
        reapWorkers(false);
        if (!connection.isOpen())
        {
            // Without a connection the loop pauses before the next try, so that a failing accept()
            // does not spin; when stopping it goes straight to the loop's condition.
            if (!mStopping.load() && mListener.outOfDescriptors())
                shedForDescriptor();
            else if (!mStopping.load())
                pause(kPollMilliseconds);
            continue;
        }
        // Never a wait here: a new connection is served or refused at once.
        if (activeConnections(false) >= mOptions.maxJobs)
        {
            log("reset a connection: " + std::to_string(mOptions.maxJobs) +
                " requests are being served");
            connection.reset();
            continue;
        }
        // The new connection is not in the list yet. With a limit of 64 and 64 sending, the drop
        // leaves 63 counted at once, even if the dropped thread has yet to end, and the new one
        // makes 64 again.
        if (activeConnections(true) >= mOptions.maxConnections)
            dropOldestSending(std::to_string(mOptions.maxConnections) +
                              " connections were sending");
        auto state = std::make_shared<ConnectionState>();
        state->accepted = std::chrono::steady_clock::now();
        Worker worker;
        worker.state = state;
        // The thread owns the connection and a share of the state, so both last as long as it
        // needs them. `finished` is set after serve() returns, so joining a thread that reports it
        // hardly holds up accepting.
        worker.thread = std::thread(
            [this, state](net::Connection accepted)
            {
                serve(std::move(accepted), *state);
                state->finished.store(true);
            },
            std::move(connection));
        mWorkers.push_back(std::move(worker));
    }
    reapWorkers(true);
}

// With `all` this waits for each thread, even one in the middle of a job. The list has no lock:
// connection threads must not touch it.
void CompanionServer::reapWorkers(bool all)
{
    for (auto it = mWorkers.begin(); it != mWorkers.end();)
    {
        if (all || it->state->finished.load())
        {
            if (it->thread.joinable())
                it->thread.join();
            it = mWorkers.erase(it);
        }
        else
        {
            ++it;
        }
    }
}

std::size_t CompanionServer::activeConnections(bool sending) const
{
    std::size_t active = 0;
    for (const Worker& worker : mWorkers)
    {
        const ConnectionState& state = *worker.state;
        // The comparison picks unread requests for `sending` true and read ones for false. Dropped
        // connections are left out while their threads wind down; otherwise the next arrival would
        // cost another client its place.
        if (!state.finished.load() && !state.dropped.load() && state.requestRead.load() != sending)
            ++active;
    }
    return active;
}

void CompanionServer::dropOldestSending(const std::string& why)
{
    // Workers are kept in the order of their connections.
    for (Worker& worker : mWorkers)
    {
        ConnectionState& state = *worker.state;
        if (!state.finished.load() && !state.dropped.load() && !state.requestRead.load())
        {
            state.dropped.store(true);
            // A flood of connections must not flood the log (nor block this thread on it):
            // the 1st, 2nd, 4th, 8th ... drop is told, with the count so far.
            const unsigned long dropped = ++mDropped;
            // A power of two has a single bit set, so this gives 0 for it: 4 & 3 is 0 and is
            // logged, 6 & 5 is 4 and is not.
            if ((dropped & (dropped - 1)) == 0)
            {
                const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(
                    std::chrono::steady_clock::now() - state.accepted);
                log("dropped a connection that had not sent its request in " +
                    std::to_string(waited.count()) + " ms: " + why + ", this one came first (" +
                    std::to_string(dropped) + " dropped so far)");
            }
            return;
        }
    }
}

void CompanionServer::shedForDescriptor()
{
    // Told on the 1st, 2nd, 4th, 8th ... time, with the count so far.
    const unsigned long times = ++mOutOfDescriptors;
    if ((times & (times - 1)) == 0)
    {
        log("no descriptor left for a waiting connection (" + std::to_string(times) +
            " times so far): " +
            (activeConnections(true) > 0
                 ? std::string("dropping the connection still sending its request that came "
                               "first")
                 : std::string("waiting for one to be freed")));
    }
    // The dropped connection's thread closes it within one poll; until then, and while
    // nothing can be dropped, accepting again would only fail again.
    if (activeConnections(true) > 0)
        dropOldestSending("no descriptor was left for a waiting connection");
    pause(kPollMilliseconds);
}

// Called from the accepting thread and from connection threads without a lock, so the callback
// must cope with simultaneous calls.
void CompanionServer::log(const std::string& line)
{
    if (mOptions.log)
        mOptions.log(line);
}

void CompanionServer::pause(std::uint32_t milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

CompanionServer::ReadEnd CompanionServer::readRequest(net::Connection& connection,
                                                      ConnectionState& state, std::string& request)
{
    // Fixed once for the whole request, so a client sending a byte now and then does not extend
    // it.
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::milliseconds(mOptions.requestTimeoutMilliseconds);
    char piece[kReadPiece];
    for (;;)
    {
        if (mStopping.load() || state.dropped.load())
            return ReadEnd::Broken;
        // Checked before each read, so the text can reach 8192 + 1024 = 9216 bytes at most before
        // reading ends.
        if (request.size() > kMaxRequestBytes)
            return ReadEnd::TooLong;
        if (std::chrono::steady_clock::now() >= deadline)
            return ReadEnd::TimedOut;
        if (!connection.waitReadable(kPollMilliseconds))
            continue;
        const long got = connection.read(piece, sizeof piece);
        if (got < 0)
            return ReadEnd::Broken;
        if (got == 0)
            return ReadEnd::Complete;
        request.append(piece, static_cast<std::size_t>(got));
    }
}

void CompanionServer::sendAnswer(net::Connection& connection, const std::string& answer)
{
    if (mOptions.fault != ConnectionFault::SlowPieces)
    {
        connection.writeAll(answer.data(), answer.size());
        return;
    }
    // With pieces of 8, a 20-byte answer goes out as 8, 8 and 4 bytes, with a pause before the
    // second and the third.
    for (std::size_t at = 0; at < answer.size() && !mStopping.load(); at += mOptions.slowPieceBytes)
    {
        if (at > 0)
            pause(mOptions.slowPieceMilliseconds);
        const std::size_t length = std::min(mOptions.slowPieceBytes, answer.size() - at);
        if (!connection.writeAll(answer.data() + at, length))
            return;
    }
}

void CompanionServer::drain(net::Connection& connection)
{
    // Closing with unread bytes would reset the connection, and the client could lose the
    // answer: read the rest of what the client sends, for a while.
    connection.shutdownSend();
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(kDrainMilliseconds);
    char piece[kReadPiece];
    while (!mStopping.load() && std::chrono::steady_clock::now() < deadline)
    {
        // A poll without data goes round again; a read of 0 means the client has finished sending,
        // a negative one that it failed.
        if (connection.waitReadable(kPollMilliseconds) && connection.read(piece, sizeof piece) <= 0)
            return;
    }
}

void CompanionServer::serve(net::Connection connection, ConnectionState& state)
{
    std::string request;
    const ReadEnd end = readRequest(connection, state, request);
    // From here the connection counts towards maxJobs instead of maxConnections, and
    // dropOldestSending() passes over it. It is set after a failed read too.
    state.requestRead.store(true);
    if (end != ReadEnd::Broken && !mStopping.load())
    {
        switch (mOptions.fault)
        {
        case ConnectionFault::CloseWithoutAnswer:
            break;
        case ConnectionFault::NeverAnswer:
            while (!mStopping.load())
                pause(kPollMilliseconds);
            break;
        case ConnectionFault::None:
        case ConnectionFault::SlowPieces:
        {
            ServiceReply reply;
            if (end == ReadEnd::TooLong)
                reply = RefusedReply("the request is longer than " +
                                     std::to_string(kMaxRequestBytes) + " bytes");
            else if (end == ReadEnd::TimedOut)
                reply = RefusedReply("the request did not end within " +
                                     std::to_string(mOptions.requestTimeoutMilliseconds) +
                                     " ms: close the sending side after it");
            else
                reply = mService.answer(request);
            if (reply.refused)
                log("refused a request: " + reply.reason);
            else
                sendAnswer(connection, reply.answer);
            // After Complete the client has already ended its sending, so there is nothing to
            // drain; after the other ends more bytes may be on their way.
            if (end != ReadEnd::Complete)
                drain(connection);
            break;
        }
        }
    }
    connection.close();
    // Refused and failed connections count too, but not those reset in run(). fetch_add() returns
    // the count before this one: with stopAfterConnections 3, the third gets 2 + 1 = 3 and stops
    // the server.
    const unsigned long served = mServed.fetch_add(1) + 1;
    if (mOptions.stopAfterConnections != 0 && served >= mOptions.stopAfterConnections)
        stop();
}

} // namespace calvento::companion
