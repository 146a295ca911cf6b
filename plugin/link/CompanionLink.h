#pragma once

// The plug-in's client side of the companion application's text protocol: one blocking
// request/response exchange over a fresh TCP connection per request.

#include "plugin/link/CompanionEndpoint.h"
#include "plugin/link/LinkAnswer.h"
#include "plugin/link/LinkStep.h"

#include <chrono>
#include <cstddef>
#include <cstdint>

namespace calvento
{
namespace net
{
class SocketApi;
}

class CompanionLink
{
public:
    static constexpr std::uint16_t kSocketLibraryVersion = 0x0202; // 2.2
    static constexpr std::size_t kReceiveSize = 1024;              // bytes asked per receive

    // How long one exchange may take as a whole, from its start to the companion's close;
    // 0 waits without limit. The parameters query runs on the host's UI thread and gives up
    // after 5 seconds however the companion spends them (silent, trickling or streaming).
    // The process request gives the companion 10 minutes plus 10 seconds for every second of
    // audio in the file (ProcessAnswerWait), far beyond any working companion's pace, so that
    // only a companion that has stopped answering ends a render.
    static constexpr std::chrono::milliseconds kUnboundedWait{0};
    static constexpr std::chrono::milliseconds kQueryAnswerWait{5000};
    static constexpr std::chrono::milliseconds kProcessAnswerBase{10 * 60 * 1000};
    static constexpr int kProcessAnswerPerAudioSecond = 10; // seconds of wait per second of audio
    static constexpr std::chrono::milliseconds kProcessAnswerLongest{48LL * 60 * 60 * 1000};

    // `endpoint` (by default the companion application's fixed one) over the platform's
    // sockets.
    explicit CompanionLink(CompanionEndpoint endpoint = CompanionEndpoint());
    // Another socket layer, for tests. `sockets` is borrowed and must outlive the link.
    CompanionLink(CompanionEndpoint endpoint, net::SocketApi& sockets);

    // [host offline thread] [host UI thread] Blocking. Connects, sends `request` (NUL-terminated;
    // every byte up to the NUL) whole, closes the sending direction and receives into `answer`
    // until the companion closes the connection. Returns the step at which the exchange ended; Done
    // when at least one byte arrived before the close. `stopOnSocketFailure` ends the
    // exchange with Socket when no socket can be made for an address; otherwise that address
    // is passed over. Unless `answerWait` is kUnboundedWait it is a deadline on the whole
    // exchange: a connect still waiting when it passes fails like a refused one (Connect once
    // no address is left), and an answer not closed by then ends the exchange with Receive,
    // whatever arrived. The request (at most a few kilobytes) goes into the fresh socket's send
    // buffer without waiting for the peer. The socket, the address list and the socket
    // library are released on every path. Exchanges share no state and may overlap on
    // different threads.
    LinkStep Exchange(const char* request, bool stopOnSocketFailure,
                      std::chrono::milliseconds answerWait, LinkAnswer& answer) const;

private:
    CompanionEndpoint mEndpoint;
    net::SocketApi& mSockets;
};

} // namespace calvento
