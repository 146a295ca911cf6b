/*
 * Scans the companion folder of a profile for pending marks and words the find for a check's
 * report. ProfileStateBehind chains the scan and the wording, but only for the one status code
 * that such marks can explain. An empty text means there is nothing to report.
 */
#include "host/validate/ProfileState.h"

#include "platform/folders/Folders.h"
#include "plugin/protocol/ExchangeNames.h"
#include "plugin/protocol/StatusCodes.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>

namespace calvento::host::validate
{

InFlightMarks FindInFlightMarks(const std::string& profileFolder)
{
    namespace fs = std::filesystem;
    InFlightMarks marks;
    marks.folder = JoinPath(profileFolder, kCompanionFolderName);
    std::error_code error;
    const std::string stem = kExchangeFileStem;
    const auto now = fs::file_time_type::clock::now();
    // A folder that cannot be opened sets the error and ends the loop at once, which gives a count
    // of 0.
    for (fs::directory_iterator it(fs::path(marks.folder), error), end; !error && it != end;
         it.increment(error))
    {
        const std::string name = it->path().filename().string();
        // The length test comes before the subtraction, which would wrap below zero for names
        // shorter than ".pending".
        if (name.compare(0, stem.size(), stem) != 0 || name.size() < 8 ||
            name.compare(name.size() - 8, 8, ".pending") != 0)
            continue;
        // Counted before the time is read, so a mark whose time cannot be had still counts; its
        // age is just left out.
        ++marks.count;
        std::error_code timeError;
        const auto written = fs::last_write_time(it->path(), timeError);
        if (!timeError)
        {
            const double minutes = std::chrono::duration<double>(now - written).count() / 60.0;
            marks.oldestMinutes = std::max(marks.oldestMinutes, minutes);
        }
    }
    return marks;
}

std::string DescribeInFlightMarks(const InFlightMarks& marks)
{
    if (marks.count == 0)
        return "";
    char age[64];
    std::snprintf(age, sizeof age, "%.0f", marks.oldestMinutes);
    return "profile state: " + std::to_string(marks.count) + " exchange-file ind" +
           (marks.count == 1 ? "ex" : "ices") + " of " + marks.folder +
           " marked in flight by other renders (the oldest " + age +
           " minute(s) ago); the plug-in passes over them until their jobs are settled or an "
           "hour old";
}

std::string ProfileStateBehind(int code, const std::string& profileFolder)
{
    if (code != kStatusCreateFile)
        return "";
    return DescribeInFlightMarks(FindInFlightMarks(profileFolder));
}

} // namespace calvento::host::validate
