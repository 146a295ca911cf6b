#include "companion/CompanionServer.h"

#include "companion/CompanionAnswer.h"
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
    : service_(service), options_(options)
{
    if (options_.slowPieceBytes == 0)
        options_.slowPieceBytes = 1;
}

CompanionServer::~CompanionServer()
{
    stop();
    reapWorkers(true);
}

bool CompanionServer::open(std::uint16_t port)
{
    return listener_.open(port);
}

void CompanionServer::stop()
{
    stopping_.store(true);
    listener_.stop();
}

void CompanionServer::run()
{
    while (!stopping_.load())
    {
        net::Connection connection = listener_.accept();
        reapWorkers(false);
        if (!connection.isOpen())
        {
            if (!stopping_.load())
                pause(kPollMilliseconds);
            continue;
        }
        if (workers_.size() >= options_.maxConnections)
        {
            connection.reset();
            continue;
        }
        auto finished = std::make_shared<std::atomic<bool>>(false);
        Worker worker;
        worker.finished = finished;
        worker.thread = std::thread(
            [this, finished](net::Connection accepted)
            {
                serve(std::move(accepted));
                finished->store(true);
            },
            std::move(connection));
        workers_.push_back(std::move(worker));
    }
    reapWorkers(true);
}

void CompanionServer::reapWorkers(bool all)
{
    for (auto it = workers_.begin(); it != workers_.end();)
    {
        if (all || it->finished->load())
        {
            if (it->thread.joinable())
                it->thread.join();
            it = workers_.erase(it);
        }
        else
        {
            ++it;
        }
    }
}

void CompanionServer::pause(std::uint32_t milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

CompanionServer::ReadEnd CompanionServer::readRequest(net::Connection& connection,
                                                      std::string& request)
{
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::milliseconds(options_.requestTimeoutMilliseconds);
    char piece[kReadPiece];
    for (;;)
    {
        if (stopping_.load())
            return ReadEnd::Broken;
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
    if (options_.fault != ConnectionFault::SlowPieces)
    {
        connection.writeAll(answer.data(), answer.size());
        return;
    }
    for (std::size_t at = 0; at < answer.size() && !stopping_.load(); at += options_.slowPieceBytes)
    {
        if (at > 0)
            pause(options_.slowPieceMilliseconds);
        const std::size_t length = std::min(options_.slowPieceBytes, answer.size() - at);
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
    while (!stopping_.load() && std::chrono::steady_clock::now() < deadline)
    {
        if (connection.waitReadable(kPollMilliseconds) && connection.read(piece, sizeof piece) <= 0)
            return;
    }
}

void CompanionServer::serve(net::Connection connection)
{
    std::string request;
    const ReadEnd end = readRequest(connection, request);
    if (end != ReadEnd::Broken && !stopping_.load())
    {
        switch (options_.fault)
        {
        case ConnectionFault::CloseWithoutAnswer:
            break;
        case ConnectionFault::NeverAnswer:
            while (!stopping_.load())
                pause(kPollMilliseconds);
            break;
        case ConnectionFault::None:
        case ConnectionFault::SlowPieces:
        {
            std::string answer;
            if (end == ReadEnd::TooLong)
                answer = errorAnswer("the request is too long");
            else if (end == ReadEnd::TimedOut)
                answer = errorAnswer("the request did not end: close the sending side after it");
            else
                answer = service_.answer(request);
            sendAnswer(connection, answer);
            if (end != ReadEnd::Complete)
                drain(connection);
            break;
        }
        }
    }
    connection.close();
    const unsigned long served = served_.fetch_add(1) + 1;
    if (options_.stopAfterConnections != 0 && served >= options_.stopAfterConnections)
        stop();
}

} // namespace calvento::companion
