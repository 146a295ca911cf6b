#pragma once

// Helpers for the launcher's tests: temporary folders and the files the test runtime writes.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <system_error>

namespace calvento::testing
{

// A build-tree path as the running program must spell it: under Wine a Unix path becomes a path
// on drive Z:, which Wine maps to the Unix root.
inline std::string hostPath(const std::string& buildPath)
{
#ifdef _WIN32
    if (!buildPath.empty() && buildPath[0] == '/')
    {
        std::string path = "Z:" + buildPath;
        for (char& c : path)
            if (c == '/')
                c = '\\';
        return path;
    }
#endif
    return buildPath;
}

inline std::string readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void writeFile(const std::filesystem::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// A fresh folder under the system's temporary folder, removed with everything in it at the end.
// Its name holds blanks, as installation folders often do.
class TemporaryFolder
{
public:
    explicit TemporaryFolder(const std::string& name)
    {
        static int counter = 0;
        const auto base = std::filesystem::temp_directory_path();
        do
        {
            mPath = base / (name + " " + std::to_string(counter++) + " " +
                            std::to_string(std::random_device{}()));
        } while (std::filesystem::exists(mPath));
        std::filesystem::create_directories(mPath);
    }
    ~TemporaryFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(mPath, ignored);
    }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const std::filesystem::path& path() const { return mPath; }

private:
    std::filesystem::path mPath;
};

} // namespace calvento::testing
