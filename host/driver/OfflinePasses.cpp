/*
 * Drives one processor through an analysis pass and then a render pass, both reading the same
 * source from its start. The analysis counts its frames into mFrames and the render holds its own
 * count against that, so analyse must have succeeded first. A refused call ends the pass with a
 * message naming it, and nextBlock tells the end of the selection, a read failure and a stop apart
 * for both loops.
 */
#include "host/driver/OfflinePasses.h"

namespace calvento::host
{
namespace
{

std::string Refused(const char* call, AAX_Result result)
{
    return std::string("the plug-in's ") + call + " failed with " + std::to_string(result);
}

// One shared observer that does nothing lets mObserver be a reference, so the passes need no null
// tests. It has no state, so runners can share it.
PassObserver& NoObserver()
{
    static PassObserver none;
    return none;
}

} // namespace

OfflinePasses::OfflinePasses(AAX_IHostProcessor& processor, int32_t windowFrames,
                             PassObserver* observer)
    : mProcessor(processor), mWindowFrames(windowFrames),
      mObserver(observer != nullptr ? *observer : NoObserver())
{
}

OfflinePasses::End OfflinePasses::analyse(BlockSource& source, std::string& error)
{
    // Without the reset, a second analyse on the same runner would add to the earlier count.
    mFrames = 0;
    AAX_Result status = mProcessor.PreAnalyze(1, mWindowFrames);
    if (status != AAX_SUCCESS)
    {
        error = Refused("PreAnalyze", status);
        return End::Failed;
    }
    if (!source.rewind(error))
    {
        return End::Failed;
    }
    const float* block = nullptr;
    int64_t got = 0;
    End ended = End::Done;
    while (nextBlock(source, block, got, ended, error))
    {
        const float* inputs[1] = {block};
        // The processor gets the count by address; a local set anew for each block keeps `got`
        // intact for the counting below, whatever is written there.
        int32_t window = static_cast<int32_t>(got);
        status = mProcessor.AnalyzeAudio(inputs, 1, &window);
        if (status != AAX_SUCCESS)
        {
            error = Refused("AnalyzeAudio", status);
            return End::Failed;
        }
        mObserver.analysed(block, got);
        mFrames += got;
        mObserver.blockDone(got);
    }
    // Leaves without PostAnalyze and the bounds check; mFrames then holds just the frames analysed
    // so far.
    if (ended != End::Done)
    {
        return ended;
    }
    status = mProcessor.PostAnalyze();
    if (status != AAX_SUCCESS)
    {
        error = Refused("PostAnalyze", status);
        return End::Failed;
    }
    return checkOutputBounds(error) ? End::Done : End::Failed;
}

bool OfflinePasses::nextBlock(BlockSource& source, const float*& block, int64_t& frames, End& ended,
                              std::string& error)
{
    // Asked before the source is read, so a stop never takes a block that then goes unprocessed.
    if (mObserver.stopRequested())
    {
        error = "stopped";
        ended = End::Stopped;
        return false;
    }
    frames = source.next(block, error);
    // A count of 512 goes on, 0 ends the pass as Done, and -1 ends it as Failed with the source's
    // own message.
    ended = frames < 0 ? End::Failed : End::Done;
    return frames > 0;
}

// This host renders clips of the selection's length only.
bool OfflinePasses::checkOutputBounds(std::string& error)
{
    int64_t start = 0;
    int64_t end = 0;
    // After 1000 analysed frames only the bounds 0 to 1000 pass; a plug-in that wants a tail up to
    // 1200 is refused before anything is rendered.
    const AAX_Result status = mProcessor.InitOutputBounds(0, mFrames, &start, &end);
    if (status != AAX_SUCCESS)
    {
        error = Refused("InitOutputBounds", status);
        return false;
    }
    if (start != 0 || end != mFrames)
    {
        error = "the plug-in asked for output bounds " + std::to_string(start) + " to " +
                std::to_string(end) + " for a selection of " + std::to_string(mFrames) +
                " frames; this host renders only clips of the selection's length";
        return false;
    }
    return true;
}

OfflinePasses::End OfflinePasses::render(BlockSource& source, BlockSink& sink, std::string& error)
{
    mObserver.waitBegins(mFrames);
    AAX_Result status = mProcessor.PreRender(1, 1, mWindowFrames);
    // Called before the status is looked at, so waitBegins is matched even when PreRender fails.
    mObserver.waitEnds();
    if (status != AAX_SUCCESS)
    {
        error = Refused("PreRender", status);
        return End::Failed;
    }
    if (!source.rewind(error))
    {
        return End::Failed;
    }
    int64_t rendered = 0;
    const float* block = nullptr;
    int64_t got = 0;
    End ended = End::Done;
    while (nextBlock(source, block, got, ended, error))
    {
        // Only a file changed under the render hands out other frames than it did to the
        // analysis pass.
        if (rendered + got > mFrames)
        {
            // Caught before place() and RenderAudio, so a sink with room for mFrames is not
            // overrun: with 1000 frames analysed and 768 rendered, a block of 256 ends here.
            error = "the input file grew during the render";
            return End::Failed;
        }
        const float* inputs[1] = {block};
        // Asked for again on each block, since the room is valid only until the next write().
        float* outputs[1] = {sink.place(got)};
        int32_t window = static_cast<int32_t>(got);
        status = mProcessor.RenderAudio(inputs, 1, outputs, 1, &window);
        if (status != AAX_SUCCESS)
        {
            error = Refused("RenderAudio", status);
            return End::Failed;
        }
        mObserver.rendered(outputs[0], got);
        if (!sink.write(outputs[0], got, error))
        {
            return End::Failed;
        }
        rendered += got;
        mObserver.blockDone(got);
    }
    if (ended == End::Stopped)
    {
        // The plug-in ends its run (and gives up its claim) as after the last block.
        mProcessor.PostRender();
    }
    if (ended != End::Done)
    {
        return ended;
    }
    status = mProcessor.PostRender();
    if (status != AAX_SUCCESS)
    {
        error = Refused("PostRender", status);
        return End::Failed;
    }
    // The loop catches a source that hands out too much; this catches one that ends early, after
    // PostRender has closed the plug-in's run.
    if (rendered != mFrames)
    {
        error = "the input file changed during the render";
        return End::Failed;
    }
    return End::Done;
}

OfflinePasses::End OfflinePasses::run(BlockSource& source, BlockSink& sink, std::string& error)
{
    const End analysed = analyse(source, error);
    return analysed == End::Done ? render(source, sink, error) : analysed;
}

} // namespace calvento::host
