/*
 * Picks the candidates that resemble a word by computing a case-blind edit distance to each,
 * dropping the distant ones and sorting the rest. Equal distances keep the candidates' order, as
 * the sort is stable.
 */
#include "host/output/Wording.h"

#include <algorithm>
#include <cctype>

namespace calvento::host
{

std::vector<std::string> CloseMatches(const std::string& word,
                                      const std::vector<std::string>& candidates)
{
    auto lower = [](std::string text)
    {
        for (char& c : text)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return text;
    };
    const std::string a = lower(word);
    std::vector<std::pair<size_t, std::string>> found;
    for (const std::string& candidate : candidates)
    {
        const std::string b = lower(candidate);
        // Edit distance, case ignored.
        std::vector<size_t> row(b.size() + 1);
        // Building the first j letters from an empty word takes j insertions.
        for (size_t j = 0; j <= b.size(); ++j)
            row[j] = j;
        for (size_t i = 1; i <= a.size(); ++i)
        {
            // One row serves for the whole table, so the old value up and to the left is saved
            // before it is overwritten.
            size_t diagonal = row[0];
            row[0] = i;
            for (size_t j = 1; j <= b.size(); ++j)
            {
                const size_t above = row[j];
                row[j] = std::min(
                    {row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0u : 1u)});
                diagonal = above;
            }
        }
        const size_t distance = row[b.size()];
        // Half the shorter word, at least 1: "gian" for "gain" has distance 2 and is allowed 2, so
        // it is kept.
        const size_t allowed = std::max<size_t>(1, std::min(a.size(), b.size()) / 2);
        // The exact word is no suggestion, but another letter case of it is, at distance 0.
        if (distance <= allowed && candidate != word)
            found.emplace_back(distance, candidate);
    }
    std::stable_sort(found.begin(), found.end(),
                     [](const auto& x, const auto& y) { return x.first < y.first; });
    std::vector<std::string> names;
    for (const auto& entry : found)
    {
        // The same word in other letter case is the answer, alone.
        if (entry.first == 0 || found.front().first != 0)
            names.push_back(entry.second);
    }
    return names;
}

} // namespace calvento::host
