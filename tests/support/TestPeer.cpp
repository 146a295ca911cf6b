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
    : script_(std::move(script))
{
    listening_ = listener_.open(port, !ipv4Only);
    if (listening_)
        thread_ = std::thread([this] { run(); });
}

TestPeer::~TestPeer()
{
    stop();
}

std::vector<std::string> TestPeer::requests() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
}

bool TestPeer::waitForRequests(std::size_t count, std::chrono::milliseconds limit) const
{
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, limit, [&] { return requests_.size() >= count; });
}

void TestPeer::stop()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    listener_.stop();
    if (thread_.joinable())
        thread_.join();
}

void TestPeer::run()
{
    for (;;)
    {
        net::Connection connection = listener_.accept();
        if (!connection.isOpen())
            return;
        serve(connection);
    }
}

void TestPeer::serve(net::Connection& connection)
{
    if (script_.closeAtOnce)
        connection.shutdownSend();

    const std::string request = readRequest(connection);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        requests_.push_back(request);
    }
    changed_.notify_all();
    if (script_.closeAtOnce)
        return;

    if (script_.beforeAnswer)
        script_.beforeAnswer(request);
    for (std::size_t i = 0; i < script_.pieces.size(); ++i)
    {
        if (i > 0 && !pauseFor(script_.pause))
            return;
        if (!connection.writeAll(script_.pieces[i].data(), script_.pieces[i].size()))
            return;
    }

    switch (script_.ending)
    {
    case PeerScript::Ending::Close:
        connection.close();
        break;
    case PeerScript::Ending::Reset:
        if (pauseFor(script_.pause))
            connection.reset();
        break;
    case PeerScript::Ending::Hold:
    {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [&] { return stopping_; });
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
            std::lock_guard<std::mutex> lock(mutex_);
            if (stopping_)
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
    std::unique_lock<std::mutex> lock(mutex_);
    return !changed_.wait_for(lock, duration, [&] { return stopping_; });
}

} // namespace calvento::test
