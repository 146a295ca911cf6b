/*
 * Plays the companion for the plug-in being validated: it listens on the companion's port, answers
 * the parameters query with a prepared text, and processes in place the exchange file that a
 * process request names. answer starts the accept thread or, when one is already running, only
 * changes the offer; silence stops it and probes the port. Each connection is served on its own
 * thread, and the offer, the prepared text, the recorded requests and refusals and the connection
 * list are shared under mMutex. Requests and refusals pile up until takeRequests and takeRefusals
 * empty them.
 */
#include "host/validate/ValidatorPeer.h"

#include "companion/CompanionWav.h"
#include "companion/ExchangeFile.h"
#include "companion/ExchangePath.h"
#include "host/validate/PeerOffer.h"
#include "platform/folders/Folders.h"
#include "plugin/protocol/CompanionAddress.h"

#include <chrono>

namespace calvento::host::validate
{
namespace
{

// A plug-in sends its request at once and closes its sending side: a connection that has not
// done so within this time is given up.
constexpr auto kRequestDeadline = std::chrono::seconds(10);

} // namespace

ValidatorPeer::ValidatorPeer() : mOffer(MakeOffer(6, OfferKind::Plain)) {}

ValidatorPeer::~ValidatorPeer()
{
    // The accept and connection threads use this object, and destroying a std::thread that is
    // still joinable ends the process, so all are joined before the members go.
    silence();
}

bool ValidatorPeer::answer(std::string& error)
{
    return answer(mOffer, error);
}

bool ValidatorPeer::answer(const companion::Capabilities& offer, std::string& error)
{
    // A companion without tools answers empty lists, which the answer's composer (made for
    // the reference companion, which always has tools) does not write.
    std::string parametersAnswer =
        "{\"version\":\"" + offer.version + "\",\"tools\":[],\"presets\":[],\"rangeMax\":96000}\n";
    // A failure here returns before anything is stored, so an earlier offer stays in force.
    if (!offer.tools.empty() && !companion::ComposeParametersAnswer(offer, parametersAnswer, error))
    {
        error = "the validator's companion cannot offer that: " + error;
        return false;
    }
    {
        // Both change under one lock, so the settings a request is judged by match the answer text
        // handed out at that moment.
        std::lock_guard<std::mutex> lock(mMutex);
        mOffer = offer;
        mParametersAnswer = parametersAnswer;
    }
    // With the listener already open, the new offer simply applies from the next request on.
    // Returning here also leaves mProfileFolder alone while connection threads may be reading it.
    if (mListener != nullptr)
        return true;
    if (!GetProfileFolder(mProfileFolder))
    {
        error = "the user's profile folder is unknown, so no companion can be started";
        return false;
    }
    EnsureFolder(companion::ExpectedExchangeFolder(mProfileFolder, companion::NativePathStyle()));
    auto listener = std::make_unique<net::Listener>();
    if (!listener->open(kCompanionPort))
    {
        mOtherListens = true;
        mDescription = "listening";
        error = "another program listens on the companion's port " +
                std::to_string(kCompanionPort) + ", so the validator cannot be the companion";
        return false;
    }
    mOtherListens = false;
    // Stored only once the port is open, so a non-null mListener means that the accept thread
    // runs. It must be set before that thread starts, because acceptLoop uses it at once.
    mListener = std::move(listener);
    mAcceptThread = std::thread([this] { acceptLoop(); });
    mDescription = "own";
    return true;
}

bool ValidatorPeer::silence()
{
    if (mListener != nullptr)
    {
        // The order matters: stopping ends the accept loop, joining it guarantees that no
        // connection is added any more, and only then can reap take them all. The listener must be
        // gone before the probe below, or the probe would meet our own port.
        mListener->stop();
        mAcceptThread.join();
        reap(true);
        mListener.reset();
    }
    // The port is silent when this program can listen on it (and lets go again at once).
    net::Listener probe;
    mOtherListens = !probe.open(kCompanionPort, false);
    if (mOtherListens)
        mDescription = "listening";
    return !mOtherListens;
}

std::vector<companion::ProcessSettings> ValidatorPeer::takeRequests()
{
    std::lock_guard<std::mutex> lock(mMutex);
    std::vector<companion::ProcessSettings> requests;
    // Swapping hands over what has gathered and leaves the member empty, so each request is
    // returned by one call only.
    requests.swap(mRequests);
    return requests;
}

std::vector<std::string> ValidatorPeer::takeRefusals()
{
    std::lock_guard<std::mutex> lock(mMutex);
    std::vector<std::string> refusals;
    refusals.swap(mRefusals);
    return refusals;
}

void ValidatorPeer::acceptLoop()
{
    for (;;)
    {
        net::Connection connection = mListener->accept();
        // A connection that is not open is the signal to end; silence depends on it after stopping
        // the listener.
        if (!connection.isOpen())
            return;
        std::lock_guard<std::mutex> lock(mMutex);
        // The thread keeps a reference to its slot, which holds because a std::list does not move
        // its elements when others are added or erased.
        mConnections.emplace_back();
        Connection& slot = mConnections.back();
        slot.thread = std::thread(
            [this, &slot, c = std::move(connection)]() mutable
            {
                serve(std::move(c));
                slot.done = true;
            });
        // Threads of connections already served are joined as new ones come.
        for (auto it = mConnections.begin(); it != mConnections.end();)
        {
            // Joining under mMutex cannot deadlock: done is set after serve has returned, and
            // serve was the thread's last use of the mutex.
            if (it->done.load() && it->thread.joinable())
            {
                it->thread.join();
                it = mConnections.erase(it);
            }
            else
                ++it;
        }
    }
}

void ValidatorPeer::reap(bool all)
{
    std::list<Connection> finished;
    {
        // The lock covers only the move out of the shared list. Joining under it would deadlock,
        // since a thread still being served may be waiting for mMutex in reply.
        std::lock_guard<std::mutex> lock(mMutex);
        if (all)
            finished.splice(finished.end(), mConnections);
    }
    for (Connection& connection : finished)
        connection.thread.join();
}

void ValidatorPeer::serve(net::Connection connection)
{
    // One deadline covers the whole request, so a sender that trickles bytes is dropped after 10
    // seconds too. The size is tested before each read, so the text can pass the limit by at most
    // one piece of 1024 bytes, after which it counts as incomplete.
    const auto deadline = std::chrono::steady_clock::now() + kRequestDeadline;
    std::string request;
    char piece[1024];
    bool complete = false;
    while (std::chrono::steady_clock::now() < deadline &&
           request.size() <= companion::kMaxRequestBytes)
    {
        if (!connection.waitReadable(50))
            continue;
        const long got = connection.read(piece, sizeof piece);
        if (got <= 0)
        {
            // Zero means that the sender closed its side, which marks the end of the request; a
            // negative result is an error, and the partial text is not parsed.
            complete = got == 0;
            break;
        }
        request.append(piece, static_cast<size_t>(got));
    }
    const std::string answer = complete ? reply(request) : std::string();
    if (!answer.empty())
        connection.writeAll(answer.data(), answer.size());
    connection.close();
}

std::string ValidatorPeer::reply(const std::string& request)
{
    const companion::ParsedRequest parsed = companion::ParseRequest(request);
    std::lock_guard<std::mutex> lock(mMutex);
    switch (parsed.kind)
    {
    case companion::RequestKind::Parameters:
        return mParametersAnswer;
    case companion::RequestKind::Process:
        // Recorded before processing, so a request refused in processFile appears among both the
        // requests and the refusals.
        mRequests.push_back(parsed.process.settings);
        return processFile(parsed.process);
    case companion::RequestKind::Invalid:
        break;
    }
    // An entry with default settings keeps the number of requests right even though nothing usable
    // was parsed.
    mRequests.push_back({});
    mRefusals.push_back("a request that is neither the parameters query nor a process request: " +
                        parsed.error);
    return "";
}

// Under mMutex: requests are processed one at a time.
std::string ValidatorPeer::processFile(const companion::ProcessRequest& request)
{
    // Does not lock, because reply already holds mMutex and a std::mutex cannot be taken twice by
    // one thread. The empty string makes serve close the connection without an answer.
    const auto refuse = [this](const std::string& reason)
    {
        mRefusals.push_back(reason);
        return std::string();
    };
    const companion::CheckedPath checked =
        companion::CheckExchangePath(request.input, mProfileFolder, companion::NativePathStyle());
    if (!checked.accepted)
        return refuse("the request names " + request.input + ": " + checked.reason);
    // Opened by the name the path check returned, within the profile folder, and not by the path
    // text from the request.
    companion::ExchangeFile file;
    if (file.open(mProfileFolder, checked.name) != companion::OpenResult::Opened)
        return refuse("the exchange file " + request.input + " cannot be opened");
    companion::WavLayout layout;
    const companion::ByteReader read = [&file](uint64_t offset, void* data, size_t length)
    { return file.readAt(offset, data, length); };
    // An empty reason means success so far; each later step runs only then, so the first failure
    // is the one reported. The settings come last because they are judged against the file's
    // sample rate.
    std::string reason = companion::ReadWavLayout(read, file.size(), layout);
    if (reason.empty())
        reason = companion::CheckFloatMono(layout);
    if (reason.empty())
        reason = CheckPeerSettings(mOffer, request.settings, layout.sampleRate);
    if (!reason.empty())
        return refuse(reason);
    // Four bytes per float sample: 19200 data bytes give 4800 samples, and an incomplete last
    // sample is dropped. All are read before any write, since the result replaces the same file.
    std::vector<float> samples(static_cast<size_t>(layout.dataBytes / 4));
    if (!samples.empty() && !file.readAt(layout.dataOffset, samples.data(), samples.size() * 4))
        return refuse("the exchange file's samples cannot be read");
    ApplyPeerProcessing(samples, layout.sampleRate, request.settings);
    const auto header =
        companion::FloatWavHeader(layout.sampleRate, 1, static_cast<uint32_t>(samples.size()));
    // The samples go right after the new header, which need not be where the old data began.
    // Truncating then cuts whatever the old file had beyond the last sample.
    if (!file.writeAt(0, header.data(), header.size()) ||
        (!samples.empty() && !file.writeAt(header.size(), samples.data(), samples.size() * 4)) ||
        !file.truncate(header.size() + samples.size() * 4))
        return refuse("the processed exchange file cannot be written");
    return companion::ProcessDoneAnswer(samples.size());
}

} // namespace calvento::host::validate
