// One link exchange and one editor build against a loopback peer, each next to a minimal
// raw-socket client that moves the same bytes in the same run.

#include "bench/BenchRatio.h"

#include "host/driver/HostController.h"
#include "platform/aax/AAX_IViewContainer.h"
#include "platform/net/Listener.h"
#include "platform/net/SocketApi.h"
#include "platform/vstgui/hostwindow/OffscreenWindow.h"
#include "plugin/editor/DemoGain_GUI.h"
#include "plugin/link/CompanionLink.h"
#include "plugin/link/LinkAnswer.h"
#include "plugin/link/ParametersQuery.h"
#include "plugin/parameters/DemoDelay_Parameters.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <thread>

namespace
{

// What the reference companion offers: six tools with their presets.
const std::string kAnswer =
    "{\"version\":\"1.0\",\"tools\":[\"DC removal\",\"Gain\",\"Polarity\",\"Fade in\",\"Fade "
    "out\",\"Peak normalise\"],\"presets\":[[\"Subtract mean\",\"High-pass 5 Hz\",\"High-pass "
    "20 Hz\"],[\"-12 dB\",\"-6 dB\",\"-3 dB\",\"+3 dB\",\"+6 dB\"],[\"Invert\"],[\"10 ms\",\"100 "
    "ms\",\"1 s\"],[\"10 ms\",\"100 ms\",\"1 s\"],[\"0 dBFS\",\"-0.1 dBFS\",\"-1 dBFS\",\"-3 "
    "dBFS\",\"-6 dBFS\"]],\"rangeMax\":96000}";

// Reads each request to the client's half-close, answers kAnswer and closes.
class AnsweringPeer
{
public:
    // The listener is opened before the thread starts, so accept() has something to wait on and
    // port() can be asked as soon as the constructor is done. Port 0 leaves the choice of a free
    // port to the system.
    AnsweringPeer()
    {
        mListener.open(0, false);
        mThread = std::thread(
            [this]
            {
                // Connections are served one after another on this thread. An accept() that yields
                // no open connection ends the loop, and with it the thread.
                for (;;)
                {
                    calvento::net::Connection connection = mListener.accept();
                    if (!connection.isOpen())
                        return;
                    char buffer[1024];
                    // The request's bytes are dropped. The answer goes out once read() has nothing
                    // more to give, so a client must end its sending side before it waits for the
                    // answer.
                    while (connection.read(buffer, sizeof buffer) > 0)
                    {
                    }
                    connection.writeAll(kAnswer.data(), kAnswer.size());
                    // Closing is what tells the client that the answer is complete, as the answer
                    // carries no length: the recv() loop in RawExchange runs until this end.
                    connection.close();
                }
            });
    }
    // The order matters: the thread leaves its loop when accept() stops yielding connections, so
    // joining before stop() would wait for a thread that is still accepting.
    ~AnsweringPeer()
    {
        mListener.stop();
        mThread.join();
    }
    std::uint16_t port() const { return mListener.port(); }
    std::string service() const { return std::to_string(port()); }

private:
    calvento::net::Listener mListener;
    std::thread mThread;
};

// One peer serves all benchmarks here. It starts on the first call, which each benchmark makes
// before its timed loop, and is stopped when the program exits.
AnsweringPeer& Peer()
{
    static AnsweringPeer peer;
    return peer;
}

// The least a client can do: connect, send, half-close, receive to the end, close.
std::size_t RawExchange(std::uint16_t port)
{
    const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::size_t received = 0;
    // The request is sent without the last byte of its array, the terminating zero. When
    // connecting fails, nothing is exchanged, the socket is still closed and the result is 0.
    if (::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0)
    {
        ::send(socket, calvento::kParametersRequest, sizeof calvento::kParametersRequest - 1, 0);
        ::shutdown(socket, SHUT_WR);
        char buffer[1024];
        for (ssize_t got; (got = ::recv(socket, buffer, sizeof buffer, 0)) > 0;)
            received += static_cast<std::size_t>(got);
    }
    ::close(socket);
    return received;
}

void BM_RawSocketExchange(benchmark::State& state)
{
    const std::uint16_t port = Peer().port();
    for (auto _ : state)
        benchmark::DoNotOptimize(RawExchange(port));
}

void BM_LinkExchange(benchmark::State& state)
{
    // Held in a named string because the endpoint below takes a bare pointer into it, which has to
    // stay valid while the link is used.
    const std::string service = Peer().service();
    const calvento::CompanionLink link({"127.0.0.1", service.c_str()},
                                       calvento::net::PlatformSocketApi());
    for (auto _ : state)
    {
        // A new answer for each iteration, so nothing carries over from the exchange before;
        // building and destroying it is part of the measured time.
        calvento::LinkAnswer answer;
        benchmark::DoNotOptimize(link.Exchange(calvento::kParametersRequest, true,
                                               calvento::CompanionLink::kQueryAnswerWait, answer));
    }
}

// Gives the editor an offscreen window where a host would give a native one. The mouse handlers
// report themselves as unimplemented, so no parameter gesture is taken over by the container.
class OffscreenContainer : public AAX_IViewContainer
{
public:
    int32_t GetType() override { return AAX_eViewContainer_Type_HWND; }
    // The window belongs to the container, so the pointer is good only as long as the container
    // lives. The benchmark therefore creates the container before the first editor.
    void* GetPtr() override { return &mWindow; }
    AAX_Result GetModifiers(uint32_t*) override { return AAX_SUCCESS; }
    AAX_Result HandleParameterMouseDown(AAX_CParamID, uint32_t) override
    {
        return AAX_ERROR_UNIMPLEMENTED;
    }
    AAX_Result HandleParameterMouseDrag(AAX_CParamID, uint32_t) override
    {
        return AAX_ERROR_UNIMPLEMENTED;
    }
    AAX_Result HandleParameterMouseUp(AAX_CParamID, uint32_t) override
    {
        return AAX_ERROR_UNIMPLEMENTED;
    }

private:
    VSTGUI::OffscreenWindow mWindow;
};

// Opening the editor as a host does: the query, the layout and every control set from its
// parameter; no drawing.
void BM_EditorBuild(benchmark::State& state)
{
    // The host, the parameters and the container are set up once, outside the timed loop. An
    // iteration covers the whole life of one editor, including its teardown.
    const std::string service = Peer().service();
    calvento::host::HostController host(48000.0f);
    AAX_CEffectParameters* parameters = DemoDelay_Parameters::Create();
    host.attach(parameters);
    parameters->Initialize(&host, &host);
    OffscreenContainer container;
    for (auto _ : state)
    {
        auto* gui = static_cast<DemoGain_GUI*>(DemoGain_GUI::Create());
        gui->Initialize(&host, parameters);
        // Set before the view container, so that the editor already knows the loopback peer when
        // its view is opened.
        gui->SetCompanionEndpoint({"127.0.0.1", service});
        gui->SetViewContainer(&container);
        benchmark::DoNotOptimize(gui->getFrame());
        gui->Uninitialize();
        gui->Release();
    }
    // Released after the loop, when the editors that were given this pointer are gone, and while
    // the host it was initialised with still exists.
    parameters->Release();
}

} // namespace

// Real time is used because much of an exchange is spent waiting for the peer's thread, which the
// CPU time of the calling thread would leave out.
BENCHMARK(BM_RawSocketExchange)->Unit(benchmark::kMicrosecond)->Repetitions(7)->UseRealTime();
BENCHMARK(BM_LinkExchange)->Unit(benchmark::kMicrosecond)->Repetitions(7)->UseRealTime();
BENCHMARK(BM_EditorBuild)->Unit(benchmark::kMicrosecond)->Repetitions(7)->UseRealTime();

CALVENTO_BENCH_RATIO("link exchange / raw socket exchange", "BM_LinkExchange",
                     "BM_RawSocketExchange", 1.2);
// Both goals use the same raw exchange as their measure: if its median were 50 µs, a link exchange
// could take up to 60 µs and an editor build up to 75 µs.
CALVENTO_BENCH_RATIO("editor build / raw socket exchange", "BM_EditorBuild", "BM_RawSocketExchange",
                     1.5);
