#pragma once

// Reports of the sanitizer a build carries (AddressSanitizer, UndefinedBehaviorSanitizer,
// ThreadSanitizer) as validate's own findings: the runtime hands each report's summary line to
// a hook here, and the check that was running when it came fails naming it. A report that ends
// the program (AddressSanitizer, and UndefinedBehaviorSanitizer built not to recover) has the
// running check's failure line and validate's verdict printed first. Without a sanitizer the
// hooks are never called. [host UI thread, except where said]

#include <string>
#include <vector>

namespace calvento::host::validate
{

// The check running from now on, and the two lines to print should a report end the program:
// `verdict` is what follows the check's FAIL line. An empty `name` once every check has run:
// `verdict` then opens the one line printed, the report's summary after it.
void SetRunningCheck(const char* name, unsigned long long seed, const std::string& verdict);

// The summaries of the reports that came since the last call, oldest first.
std::vector<std::string> TakeSanitizerReports();

// Installs the hooks; called once, before any check.
void InstallSanitizerHooks();

} // namespace calvento::host::validate
