#pragma once

// Words for the program's messages.

#include <string>
#include <vector>

namespace calvento::host
{

// The candidates within a small edit distance of `word` (case ignored), closest first; for
// "did you mean" in messages.
std::vector<std::string> CloseMatches(const std::string& word,
                                      const std::vector<std::string>& candidates);

} // namespace calvento::host
