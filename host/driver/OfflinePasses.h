#pragma once

// The offline passes of one processor over one channel of a selection, in the order a
// workstation drives them: PreAnalyze, AnalyzeAudio per block, PostAnalyze, InitOutputBounds,
// PreRender, RenderAudio per block, PostRender, every answer checked. Where the blocks come from
// and where the rendered blocks go are small interfaces: a channel of a file and the output's
// sink for the render command, buffers in memory for validate and the benchmarks.
// Everything here runs on the [host offline thread] that drives the processor.

#include "platform/aax/AAX_CHostProcessor.h"

#include <cstdint>
#include <string>

namespace calvento::host
{

// The selection's samples of one channel, block by block, read anew for each pass.
class BlockSource
{
public:
    virtual ~BlockSource() = default;
    // Back to the selection's first frame.
    virtual bool rewind(std::string& error) = 0;
    // The next block: its frames, 0 at the selection's end, -1 with `error` when it cannot be
    // read. `block` receives where the samples lie, valid until the next call.
    virtual int64_t next(const float*& block, std::string& error) = 0;
};

// Where the rendered samples of one channel go, block after block.
class BlockSink
{
public:
    virtual ~BlockSink() = default;
    // Room for the next `frames` samples, valid until the next write(): samples rendered there
    // and handed to write() are taken without a copy where the sink can.
    virtual float* place(int64_t frames) = 0;
    // Takes the next `frames` samples, from place() or from any other buffer.
    virtual bool write(const float* samples, int64_t frames, std::string& error) = 0;
};

// What a run tells its driver on the way; each does nothing unless overridden.
class PassObserver
{
public:
    virtual ~PassObserver() = default;
    // Asked before each block: true ends the pass there (OfflinePasses::End::Stopped).
    virtual bool stopRequested() { return false; }
    // A block the plug-in analysed.
    virtual void analysed(const float* /*input*/, int64_t /*frames*/) {}
    // A block the plug-in rendered, before the sink takes it.
    virtual void rendered(const float* /*output*/, int64_t /*frames*/) {}
    // After every block of either pass, once it is handed on.
    virtual void blockDone(int64_t /*frames*/) {}
    // Around PreRender, in which the plug-in may hand the `frames` analysed to someone else and
    // wait for the answer.
    virtual void waitBegins(int64_t /*frames*/) {}
    virtual void waitEnds() {}
};

class OfflinePasses
{
public:
    // How a pass ended.
    enum class End
    {
        Done,
        Stopped, // the observer asked to stop; `error` says "stopped"
        Failed,  // the plug-in refused a call, or the source or sink failed; `error` says which
    };

    // `windowFrames` is the largest block the sources hand out, announced to PreAnalyze and
    // PreRender. The processor and the observer stay the caller's and must outlive the runner.
    OfflinePasses(AAX_IHostProcessor& processor, int32_t windowFrames,
                  PassObserver* observer = nullptr);

    // PreAnalyze, AnalyzeAudio for each block of `source`, PostAnalyze, then InitOutputBounds,
    // which must answer the selection's own bounds.
    End analyse(BlockSource& source, std::string& error);
    // After analyse(): PreRender, RenderAudio for each block of `source` into `sink`, PostRender.
    // The source must hand out as many frames as it did to analyse(). A stopped render still
    // calls PostRender, so that the plug-in ends its run as after the last block.
    End render(BlockSource& source, BlockSink& sink, std::string& error);
    // Both passes over the same source.
    End run(BlockSource& source, BlockSink& sink, std::string& error);

    // The selection's frames, as the analysis pass counted them.
    int64_t frames() const { return mFrames; }

private:
    // The next block of a pass into `block` and `frames`. False when the pass ends before it:
    // `ended` says how (Done at the selection's end).
    bool nextBlock(BlockSource& source, const float*& block, int64_t& frames, End& ended,
                   std::string& error);
    bool checkOutputBounds(std::string& error);

    AAX_IHostProcessor& mProcessor;
    int32_t mWindowFrames;
    PassObserver& mObserver;
    int64_t mFrames = 0;
};

} // namespace calvento::host
