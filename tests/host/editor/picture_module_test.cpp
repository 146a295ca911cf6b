// Natively the editor's pictures are drawn by a module of their own beside the program
// (calvento-host-pictures.so), loaded only when a picture is asked for, and libsndfile is
// loaded only for a file the built-in WAV layer does not read: a render of a WAV file maps none
// of those libraries, --png still draws, and a program without its module says so.

#include "tests/host/HostProgramTest.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <thread>

namespace calvento::test
{
namespace
{

namespace fs = std::filesystem;

class PictureModule : public HostProgramTest
{
};

// A mono 16-bit WAV file of `frames` silent frames at 48 kHz.
void WriteSilentWav(const std::string& path, uint32_t frames)
{
    const uint32_t data = frames * 2;
    auto le = [](uint32_t value, int bytes)
    {
        std::string out;
        for (int i = 0; i < bytes; ++i)
            out += static_cast<char>((value >> (8 * i)) & 0xff);
        return out;
    };
    std::string header = "RIFF" + le(36 + data, 4) + "WAVEfmt " + le(16, 4) + le(1, 2) + le(1, 2) +
                         le(48000, 4) + le(96000, 4) + le(2, 2) + le(16, 2) + "data" + le(data, 4);
    std::ofstream file(path, std::ios::binary);
    file << header << std::string(data, '\0');
}

// The data size in the header of the first exchange file under `home` whose header says it is
// complete; 0 while there is none.
uint32_t CompleteExchangeData(const fs::path& home)
{
    std::error_code ignored;
    for (auto it = fs::recursive_directory_iterator(home, ignored);
         it != fs::recursive_directory_iterator(); it.increment(ignored))
    {
        const std::string name = it->path().filename().string();
        if (name.rfind("Calvento_interface_", 0) != 0 || it->path().extension() != ".wav")
            continue;
        std::ifstream file(it->path(), std::ios::binary);
        unsigned char size[4] = {};
        file.seekg(40);
        file.read(reinterpret_cast<char*>(size), 4);
        if (file)
            return static_cast<uint32_t>(size[0] | size[1] << 8 | size[2] << 16 | size[3] << 24);
    }
    return 0;
}

TEST_F(PictureModule, ARenderOfAWavFileMapsNoPictureOrCodecLibraries)
{
    constexpr uint32_t kFrames = 48000;
    // The companion never answers: the render stays where it waits for the processed audio,
    // the editor opened and both passes' code run.
    startCompanion({"--fault", "silent"});
    WriteSilentWav(path("in.wav"), kFrames);
    ChildProcess render;
    ASSERT_TRUE(render.start(kHostProgram,
                             {"--plugin", kBundle, "render", path("in.wav"), path("out.wav")},
                             mEnvironment, OutputFiles{path("run.out"), path("run.err")}))
        << render.error();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (CompleteExchangeData(mDir / "home") != kFrames * sizeof(float))
    {
        ASSERT_TRUE(render.running()) << ReadTextFile(path("run.err"));
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the render sends no request";
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const std::string maps = ReadTextFile("/proc/" + std::to_string(render.pid()) + "/maps");
    render.stop();
    ASSERT_NE(maps.find("Calvento.so"), std::string::npos) << maps;
    for (const char* library : {"calvento-host-pictures", "libcairo", "libfontconfig",
                                "libfreetype", "libpixman", "libX11", "libxcb", "libpng"})
        EXPECT_EQ(maps.find(library), std::string::npos) << library << " is mapped:\n" << maps;
}

TEST_F(PictureModule, PicturesAreDrawnThroughTheModuleAndItsAbsenceIsSaid)
{
    startCompanion();
    WriteSilentWav(path("in.wav"), 4800);
    RunResult result = host({"render", path("in.wav"), path("out.wav"), "--png", path("r.png")});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    std::ifstream png(path("r.png"), std::ios::binary);
    char magic[8] = {};
    png.read(magic, 8);
    EXPECT_EQ(std::string(magic + 1, 3), "PNG");

    // The program alone in a folder, without its module: the picture is refused with the
    // reason, and nothing is left under its name.
    fs::create_directories(mDir / "alone");
    const fs::path alone = mDir / "alone" / fs::path(kHostProgram).filename();
    fs::copy_file(kHostProgram, alone);
    result = RunProgram(alone.string(), {"--plugin", kBundle, "editor", "--png", path("alone.png")},
                        mEnvironment, mDir.string());
    EXPECT_EQ(result.exitCode, 1) << result.err;
    EXPECT_NE(result.err.find("cannot draw pictures: the picture module " +
                              (mDir / "alone" / "calvento-host-pictures.so").string()),
              std::string::npos)
        << result.err;
    EXPECT_FALSE(fs::exists(path("alone.png")));
}

} // namespace
} // namespace calvento::test
