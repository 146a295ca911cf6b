/*
 * Renders a list of files with one set of settings and turns the results into a summary, a JSON
 * report and an exit status. RunBatchRender settles and checks the paths, then opens each input
 * for its length and rate, which the editor session and the progress need. The loop passes the
 * editor's instance to RenderOneOfSeveral file by file. Report, saved state and picture come after
 * it, while the editor is still open. The phases share the FileResult list, which runs index for
 * index with the inputs and outputs.
 */
#include "host/render/BatchRender.h"

#include "host/audio/AudioFile.h"
#include "host/driver/PluginInstance.h"
#include "host/editor/ChoiceNames.h"
#include "host/editor/EditorSession.h"
#include "host/output/JsonWriter.h"
#include "host/output/OutputFile.h"
#include "host/output/OutputPaths.h"
#include "host/output/OutputSet.h"
#include "host/render/OfflineRender.h"
#include "host/render/RenderReport.h"
#include "host/terminal/Interruption.h"
#include "plugin/protocol/ParameterIds.h"
#include "plugin/protocol/StatusCodes.h"
#include "plugin/protocol/ValueEncoding.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <system_error>

namespace calvento::host
{
namespace
{

namespace fs = std::filesystem;

// The values index the four counters in BatchReportJson, so a new outcome needs a larger array
// there and a name in OutcomeName.
enum class FileOutcome
{
    Processed,
    PassedThrough,
    Failed,
    NotRendered, // the run was interrupted before it
};

const char* OutcomeName(FileOutcome outcome)
{
    switch (outcome)
    {
    case FileOutcome::Processed:
        return "processed";
    case FileOutcome::PassedThrough:
        return "passed through";
    case FileOutcome::Failed:
        return "failed";
    case FileOutcome::NotRendered:
        return "not rendered";
    }
    return "";
}

// Starts as not rendered, so the files an interrupted loop never reaches already carry the right
// outcome.
struct FileResult
{
    std::string input;
    std::string output;
    FileOutcome outcome = FileOutcome::NotRendered;
    int exitStatus = kExitOk;
    std::string message;
    bool rendered = false; // `report` holds the file's render
    RenderReport report;
    int64_t work = 0; // frames × channels, 0 when unknown
};

std::string OneLine(const std::string& text)
{
    std::string line = text;
    // The search goes on from the replaced place; the inserted text holds no newline, so the loop
    // ends. "a\nb" becomes "a; b".
    for (size_t at = line.find('\n'); at != std::string::npos; at = line.find('\n', at))
    {
        line.replace(at, 1, "; ");
    }
    return line;
}

// A small bar of the run's work done, `done` from 0 to 1.
std::string Bar(double done)
{
    constexpr int kWidth = 10;
    // Rounded down, so the bar is full only when all the work is done: 0.79 fills 7 of the 10
    // cells.
    const int filled = static_cast<int>(done * kWidth);
    std::string bar;
    for (int i = 0; i < kWidth; ++i)
    {
        bar += i < filled ? '#' : '-';
    }
    return bar;
}

std::string Clock(double seconds)
{
    // Rounded to the nearest second, with negative times shown as zero: 89.6 becomes 90 and prints
    // as 1:30.
    const long whole = seconds < 0 ? 0 : static_cast<long>(seconds + 0.5);
    char text[32];
    std::snprintf(text, sizeof text, "%ld:%02ld", whole / 60, whole % 60);
    return text;
}

std::string BatchReportJson(const std::vector<FileResult>& files, const RenderReport& shown)
{
    JsonWriter json;
    json.beginObject();
    int counts[4] = {};
    for (const FileResult& file : files)
    {
        // Files not rendered are counted here too, but get no total of their own in the report;
        // they show in the status of their entries.
        ++counts[static_cast<int>(file.outcome)];
    }
    json.key("processed").number(counts[static_cast<int>(FileOutcome::Processed)]);
    json.key("passedThrough").number(counts[static_cast<int>(FileOutcome::PassedThrough)]);
    json.key("failed").number(counts[static_cast<int>(FileOutcome::Failed)]);
    json.key("files").beginArray();
    for (const FileResult& file : files)
    {
        json.beginObject();
        json.key("input").string(file.input);
        json.key("output").string(file.output);
        json.key("status").string(OutcomeName(file.outcome));
        json.key("exitStatus").number(file.exitStatus);
        json.key("message").string(file.message);
        // The key is written for each file, with null where no render exists, so that all entries
        // have the same shape.
        json.key("render");
        if (file.rendered)
        {
            WriteRenderReportJson(json, file.report);
        }
        else
        {
            json.null();
        }
        json.endObject();
    }
    json.endArray();
    if (shown.hasStatusLine)
    {
        WriteStatusLineJson(json, shown.statusText, shown.statusColour);
    }
    json.endObject();
    return json.text();
}

} // namespace

// Problems with the paths or the settings end the run before the first render; a file that cannot
// be opened or rendered is recorded and the others go on. The per-file lines are appended to
// `summary`, while `message` is replaced.
int RunBatchRender(const RenderOptions& given, PluginSession& session, bool showProgress,
                   std::string& summary, std::string& message)
{
    // Started before any work; the request is then polled between files and again before the side
    // outputs are written.
    WatchInterruptions();
    std::error_code code;
    RenderOptions expanded = given;
    if (!given.inPlace)
    {
        // A folder among the inputs gives its audio files, in the order of their names.
        expanded.inputs.clear();
        for (const std::string& input : given.inputs)
        {
            // With an error code the call does not throw, and a path that cannot be examined
            // counts as no folder. It stays in the list, and opening it later gives the error for
            // that file.
            if (!fs::is_directory(fs::u8path(input), code))
            {
                expanded.inputs.push_back(input);
                continue;
            }
            std::vector<std::string> found;
            for (const auto& entry : fs::directory_iterator(fs::u8path(input), code))
            {
                const std::string name = entry.path().filename().u8string();
                // Names that start with a dot and subfolders are passed over; the search does not
                // descend.
                if (!name.empty() && name[0] != '.' && entry.is_regular_file(code) &&
                    ReadsAudioExtension(LowerExtension(name)))
                    found.push_back((fs::u8path(input) / entry.path().filename()).u8string());
            }
            if (found.empty())
            {
                message = "render --out-dir: the folder " + input + " holds no audio files";
                return kExitError;
            }
            // A directory is listed in no particular order. Sorting each folder by itself keeps
            // the order of the command line between folders. The names compare as text, so
            // take10.wav comes before take2.wav.
            std::sort(found.begin(), found.end());
            expanded.inputs.insert(expanded.inputs.end(), found.begin(), found.end());
        }
    }
    const RenderOptions& options = expanded;
    if (!options.inPlace && !fs::is_directory(fs::u8path(options.outDir), code))
    {
        message = "cannot write into " + options.outDir + ": " +
                  (fs::exists(fs::u8path(options.outDir), code)
                       ? "not a folder"
                       : "the folder " + options.outDir + " does not exist");
        return kExitError;
    }
    std::string error;
    const std::vector<std::string> outputs = BatchOutputPaths(options, error);
    // An empty list means a refused set of paths, with the reason in `error`.
    if (outputs.empty())
    {
        message = error;
        return kExitUsage;
    }
    // An output that stands as a link, a folder, a FIFO or a device is left as it is: the run
    // is refused before anything is read or written, as a single render's is.
    std::vector<NamedFile> outputFiles;
    for (const std::string& output : outputs)
    {
        outputFiles.push_back(NamedFile{"the output", output, true});
    }
    // The side outputs (--report, --save-state, --png) were checked with the command line.
    const int placed = CheckCommandFiles(outputFiles, message, options.noClobber);
    if (placed != kExitOk)
    {
        return placed;
    }

    // Every input looked at first: its length makes the overall progress, and the first one
    // that opens gives the editor's sample rate.
    std::vector<FileResult> files(options.inputs.size());
    double editorRate = 48000.0;
    bool rateFound = false;
    int64_t totalWork = 0;
    for (size_t i = 0; i < files.size(); ++i)
    {
        files[i].input = options.inputs[i];
        files[i].output = outputs[i];
        // The reader is closed at the end of each pass, so a long list does not hold many files
        // open.
        std::unique_ptr<AudioReader> reader = OpenAudioReader(options.inputs[i], error, false);
        if (reader == nullptr)
        {
            // The failure is recorded and the run goes on. Its work stays 0, so the file has no
            // share in the total.
            files[i].outcome = FileOutcome::Failed;
            files[i].exitStatus = kExitError;
            files[i].message = error;
            continue;
        }
        const AudioInfo& info = reader->info();
        // 48000 frames in stereo count as 96000. An unknown length adds nothing to the total, so
        // such a file does not move the bar.
        files[i].work = info.frames > 0 ? info.frames * info.channels : 0;
        totalWork += files[i].work;
        // The editor at the highest rate keeps the widest band; each file then takes the
        // band up to its own limit, whatever the order of the inputs.
        if (!rateFound || info.sampleRate > editorRate)
        {
            editorRate = info.sampleRate;
            rateFound = true;
        }
    }

    // The settings: one instance with the editor open for the whole run, as a user sets up the
    // plug-in once and renders take after take.
    RenderReport shown;
    int status = kExitOk;
    {
        // The session lives until the end of this block, so it is closed before the summary is put
        // together. On failure `status` and `message` come from open.
        std::unique_ptr<EditorSession> editor = EditorSession::open(
            session, EditorSession::Instances{static_cast<float>(editorRate), false, 1},
            options.choices.stateFile, status, message);
        if (editor == nullptr)
        {
            return status;
        }
        status = editor->choose(options.choices, message);
        if (status == kExitOk)
        {
            ShownStatus ignored;
            // Checked once, after the choices are made and before the first file, so that settings
            // that cannot be rendered do not fail file after file.
            status = editor->refuseUnrenderable(ignored, message);
        }
        if (status != kExitOk)
        {
            return status;
        }
        // Borrowed from the editor session, which must outlive the loop that uses it.
        PluginInstance* settings = &editor->first();
        const LayoutDescription chosen = editor->editor().layout();

        const auto start = std::chrono::steady_clock::now();
        int64_t doneWork = 0;
        // An interruption between two files stops the loop here, and the remaining files keep
        // their initial outcome.
        for (size_t i = 0; i < files.size() && !InterruptRequested(); ++i)
        {
            FileResult& file = files[i];
            if (file.outcome == FileOutcome::Failed)
            {
                continue;
            }
            // The number is the place in the whole list, so a skipped file leaves a gap in the
            // count.
            std::string overall =
                "file " + std::to_string(i + 1) + "/" + std::to_string(files.size()) + " [" +
                Bar(totalWork > 0 ? static_cast<double>(doneWork) / static_cast<double>(totalWork)
                                  : 0.0) +
                "]";
            const double elapsed =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            // An estimate needs some work done, to divide by, and some left. If 2 of 6 million
            // units took 30 seconds, the other 4 million should take 60, shown as "1:00 left".
            if (doneWork > 0 && totalWork > doneWork)
            {
                overall += ", " +
                           Clock(elapsed / static_cast<double>(doneWork) *
                                 static_cast<double>(totalWork - doneWork)) +
                           " left";
            }
            overall += " | ";
            std::string fileMessage;
            file.exitStatus =
                RenderOneOfSeveral(options, session, showProgress, file.input, file.output,
                                   *settings, overall, file.report, fileMessage);
            file.message = fileMessage;
            // Audio that passed through unprocessed was still written, so its report is valid as
            // well.
            file.rendered = file.exitStatus == kExitOk || file.exitStatus == kExitPassedThrough;
            file.outcome = file.exitStatus == kExitOk              ? FileOutcome::Processed
                           : file.exitStatus == kExitPassedThrough ? FileOutcome::PassedThrough
                                                                   : FileOutcome::Failed;
            // A render that ended without a result during an interruption is not blamed on the
            // file. One that finished just before keeps its outcome.
            if (InterruptRequested() && !file.rendered)
            {
                file.outcome = FileOutcome::NotRendered;
            }
            if (file.rendered)
            {
                // The choices by name, the band as this file's request carried it, within
                // this file's limit.
                file.report.choices = ChoicesOf(ValuesOf(*settings), &chosen,
                                                static_cast<float>(file.report.sampleRate));
                file.report.hasChoices = true;
                // Half the file's sample rate, the highest frequency it can hold. An editor opened
                // at 96000 may have a band up to 48000, while a 44100 file is reported with at
                // most 22050.
                const long limit =
                    static_cast<long>(static_cast<float>(file.report.sampleRate) * 0.5f);
                file.report.choices.high = std::min(file.report.choices.high, limit);
            }
            // Each rendered file overwrites the status on the editor's instance, so the status
            // line and picture made after the loop reflect the last one that had channels.
            if (file.rendered && !file.report.channels.empty())
            {
                // The editor shows what the first channel's instance published, as in a
                // render of one file.
                settings->setParameter(kStatusId,
                                       EncodeWholeNumber(file.report.channels.front().statusCode));
            }
            // Added after a failed render too, so that the bar and the time left keep matching the
            // files still to come.
            doneWork += file.work;
        }

        // Read while the editor is open; the JSON report below needs the text and colour.
        const ShownStatus shownStatus = editor->status();
        shown.hasStatusLine = shownStatus.shown;
        shown.statusText = shownStatus.text;
        shown.statusColour = shownStatus.colour;
        // After an interruption no report, saved state or picture is written; the audio files
        // already in place stay.
        if (!InterruptRequested())
        {
            OutputSet extras;
            // Declared outside the branch that fills it, because `extras` keeps just a pointer to
            // it and commit still uses the file.
            std::unique_ptr<OutputFile> reportFile;
            status = editor->addSavedState(options.saveStateFile, extras, message);
            if (status == kExitOk)
            {
                status = editor->addPicture(options.pngFile, extras, message);
            }
            if (status != kExitOk)
            {
                return status;
            }
            if (options.reportFile == "-")
            {
                // A report for standard output has no file to move, so it stays out of the set.
                const std::string json = BatchReportJson(files, shown);
                std::fwrite(json.data(), 1, json.size(), stdout);
                std::fflush(stdout);
            }
            else if (!options.reportFile.empty())
            {
                reportFile = std::make_unique<OutputFile>(options.reportFile);
                const std::string json = BatchReportJson(files, shown);
                if (!reportFile->write(json.data(), json.size(), error))
                {
                    message = "report: " + error;
                    return kExitError;
                }
                extras.add(*reportFile);
            }
            if (!extras.commit(error))
            {
                message = error;
                return kExitError;
            }
        }
    }

    int processed = 0;
    int passed = 0;
    int failed = 0;
    std::string warnings;
    for (const FileResult& file : files)
    {
        // What a processed file has to say is a warning and goes to `message` in full. For the
        // other outcomes the text joins the file's summary line instead.
        if (file.outcome == FileOutcome::Processed && !file.message.empty())
        {
            warnings += file.message + "\n";
        }
        summary += file.input + " -> " + file.output + ": " + OutcomeName(file.outcome);
        if (file.outcome == FileOutcome::Processed && file.report.hasChoices)
        {
            // What ran on this file, its band as the file's own limit kept it.
            summary += " with " + ChoicesText(file.report.choices);
        }
        if (file.outcome != FileOutcome::Processed && !file.message.empty())
        {
            // Flattened, as the summary has one line per file.
            summary += ": " + OneLine(file.message);
        }
        summary += "\n";
        processed += file.outcome == FileOutcome::Processed ? 1 : 0;
        passed += file.outcome == FileOutcome::PassedThrough ? 1 : 0;
        failed += file.outcome == FileOutcome::Failed ? 1 : 0;
    }
    message = warnings;
    // The order of these tests ranks the results: an interruption comes before failures, and
    // failures before audio passed through. With one file failed and two passed through, the
    // status is kExitError. Warnings gathered above stay in front of the text.
    if (InterruptRequested())
    {
        message += std::string("interrupted by ") + InterruptName() + ": " +
                   std::to_string(processed + passed) + " of " + std::to_string(files.size()) +
                   " files were written; the file being rendered was not";
        return InterruptExitStatus();
    }
    if (failed > 0)
    {
        message += std::to_string(failed) + " of " + std::to_string(files.size()) +
                   " files could not be rendered";
        return kExitError;
    }
    if (passed > 0)
    {
        message += std::to_string(passed) + " of " + std::to_string(files.size()) +
                   " files passed audio through unprocessed";
        return kExitPassedThrough;
    }
    // Just warnings can be left here, each ending in a newline; the last one is dropped.
    if (!message.empty())
    {
        message.pop_back();
    }
    return kExitOk;
}

} // namespace calvento::host
