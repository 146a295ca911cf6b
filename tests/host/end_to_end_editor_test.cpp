// The editor and the companion's tools, end to end (see HostEndToEnd.h): the tools listed, the
// editor's layout and picture with and without a companion, scripted events, renders with tools
// chosen by name, and tools the request cannot list.

#include "host/audio/WavWriter.h"
#ifdef _WIN32
#include "platform/vstgui/win/WicImage.h"
#endif
#include "tests/host/HostEndToEnd.h"
#include "tests/support/ChildProcess.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace calvento::test
{
namespace
{

namespace fs = std::filesystem;
using host::WavEncoding;

// Runs in two halves, first with no companion started and then with one. The order matters,
// because the first checks hold only while nothing answers the editor.
TEST_F(HostEndToEnd, ToolsListsWhatTheCompanionOffersOrTheEditorsStatus)
{
    RunResult result = host({"--plugin", kBundle, "tools", "--json"});
    // The exit code is 1, yet the JSON still goes to standard output, so a script can read the
    // editor's status from a failed query.
    EXPECT_EQ(result.exitCode, 1) << result.err;
    EXPECT_NE(result.out.find("\"companion\": false,"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("\"status\": \"Calvento DX app not installed?\""), std::string::npos)
        << result.out;

    // Started only now, so the run above had no companion to ask. The two runs below depend on it.
    startCompanion();
    result = host({"--plugin", kBundle, "tools"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.err, "");
    // The tool rows begin and end with a line break, which pins the whole row: an extra preset at
    // its end or a changed column width fails the match. The version and band pieces are open at
    // one end.
    for (const char* line :
         {"(version 1.0) offers 6 tools\n",
          "\n  1  DC removal      Subtract mean, High-pass 5 Hz, High-pass 20 Hz\n",
          "\n  2  Gain            -12 dB, -6 dB, -3 dB, -1 dB, +1 dB, +3 dB, +6 dB\n",
          "\n  3  Polarity        Invert\n",
          "\n  6  Peak normalise  0 dBFS, -0.1 dBFS, -1 dBFS, -3 dBFS, -6 dBFS\n",
          "\nBand (--band LOW:HIGH): 0 to 96000 Hz"})
        EXPECT_NE(result.out.find(line), std::string::npos) << line << "\n" << result.out;

    result = host({"--plugin", kBundle, "tools", "--json"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // The presets piece runs from the opening bracket to the closing one, so it matches only a
    // list whose single entry is Invert.
    for (const char* piece :
         {"\"companion\": true,", "\"version\": \"1.0\",", "\"name\": \"Fade out\",",
          "\"presets\": [\n        \"Invert\"\n      ]", "\"high\": 96000"})
        EXPECT_NE(result.out.find(piece), std::string::npos) << piece << "\n" << result.out;
}

// The value of `"key": ` in a JSON text, up to the next line end or comma.
std::string JsonField(const std::string& json, const std::string& key, size_t from = 0)
{
    // The quotes, colon and one space are part of the search, so the JSON has to be spaced exactly
    // like this. With key width, the text "width": 540, gives 540.
    const std::string quoted = "\"" + key + "\": ";
    const size_t at = json.find(quoted, from);
    // A missing key gives an empty result. That differs from a key whose value is an empty string,
    // which comes back as its two quote marks.
    if (at == std::string::npos)
        return "";
    const size_t start = at + quoted.size();
    // A string value keeps its quotes and is cut at its first comma. If no comma or line end
    // follows, the count is still huge after the subtraction and substr stops at the end of the
    // text.
    return json.substr(start, json.find_first_of(",\n", start) - start);
}

#ifdef _WIN32
// The size of a PNG and its pixel at (x, y) as "WxH r,g,b", decoded with WIC.
std::string PngPixel(const std::string& file, int x, int y, const std::string&)
{
    const std::string bytes = ReadTextFile(file);
    VSTGUI::win::BgraImage image;
    // Failures are returned as text, not raised, so the caller's comparison with the expected size
    // and colour fails and prints the reason.
    if (!VSTGUI::win::decodePng(bytes.data(), bytes.size(), image))
        return "error: no picture in " + file;
    // This has to come before the pixel is read. The last valid pixel of a 540x240 picture is
    // (539, 239), so a coordinate equal to the width or height is already outside.
    if (x >= image.width || y >= image.height)
        return "error: (" + std::to_string(x) + ", " + std::to_string(y) + ") outside " +
               std::to_string(image.width) + "x" + std::to_string(image.height);
    const uint32_t pixel = image.at(x, y);
    return std::to_string(image.width) + "x" + std::to_string(image.height) + " " +
           std::to_string(VSTGUI::win::redOf(pixel)) + "," +
           std::to_string(VSTGUI::win::greenOf(pixel)) + "," +
           std::to_string(VSTGUI::win::blueOf(pixel));
}
#else
// The pixel at (x, y) of a PNG as "r,g,b", read with Python's standard library through a
// small decoder (the picture is 8-bit RGBA, not interlaced).
std::string PngPixel(const std::string& file, int x, int y, const std::string& folder)
{
    // The walk starts after the 8-byte signature and steps 12 + n bytes per chunk: length, type,
    // body and checksum. The IDAT bodies are joined before inflating, because one zlib stream may
    // span several. Each row has a filter byte in front, so a 540-pixel RGBA row has a stride of
    // 2160 and row 1 starts at byte 2161. A row is unfiltered from the finished row above it,
    // which is why all rows up to the last are decoded in order.
    const std::string script =
        "import struct, sys, zlib\n"
        "d = open(sys.argv[1], 'rb').read()\n"
        "pos, w, h, data = 8, 0, 0, b''\n"
        "while pos < len(d):\n"
        "    n, kind = struct.unpack('>I4s', d[pos:pos + 8])\n"
        "    body = d[pos + 8:pos + 8 + n]\n"
        "    if kind == b'IHDR': w, h, depth, colour = struct.unpack('>IIBB', body[:10])\n"
        "    if kind == b'IDAT': data += body\n"
        "    pos += 12 + n\n"
        "raw = zlib.decompress(data)\n"
        "bpp = 4 if colour == 6 else 3\n"
        "stride = w * bpp\n"
        "rows, prev = [], bytearray(stride)\n"
        "for r in range(h):\n"
        "    f = raw[r * (stride + 1)]\n"
        "    line = bytearray(raw[r * (stride + 1) + 1:(r + 1) * (stride + 1)])\n"
        "    for i in range(stride):\n"
        "        a = line[i - bpp] if i >= bpp else 0\n"
        "        b = prev[i]\n"
        "        c = prev[i - bpp] if i >= bpp else 0\n"
        "        if f == 1: line[i] = (line[i] + a) & 255\n"
        "        elif f == 2: line[i] = (line[i] + b) & 255\n"
        "        elif f == 3: line[i] = (line[i] + (a + b) // 2) & 255\n"
        "        elif f == 4:\n"
        "            p = a + b - c\n"
        "            pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)\n"
        "            line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) "
        "& 255\n"
        "    rows.append(line)\n"
        "    prev = line\n"
        "x, y = int(sys.argv[2]), int(sys.argv[3])\n"
        "px = rows[y][x * bpp:x * bpp + 3]\n"
        "print('%dx%d %d,%d,%d' % (w, h, px[0], px[1], px[2]))\n";
    const std::string scriptFile = folder + "/pixel.py";
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // script before Python opens it.
    std::ofstream(scriptFile) << script;
    const RunResult run = RunProgram(
        "/usr/bin/python3", {scriptFile, file, std::to_string(x), std::to_string(y)}, {}, folder);
    // Only the first line is kept, which drops the line end that print adds. A row outside the
    // picture raises an error in the script, so it comes back as the error text.
    return run.exitCode == 0 ? run.out.substr(0, run.out.find('\n')) : "error: " + run.err;
}
#endif

// No companion is started here. The editor must still open and exit with 0, and the reason for the
// empty list appears only in its status text.
TEST_F(HostEndToEnd, EditorWithoutACompanionShowsTheEmptyWindowAndSaysWhy)
{
    const RunResult result = host({"--plugin", kBundle, "editor", "--png", path("editor.png"),
                                   "--layout", path("layout.json")});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // Both results were sent to files, so nothing may be printed.
    EXPECT_EQ(result.out, "");
    const std::string layout = ReadTextFile(path("layout.json"));
    // JsonField returns the first match, so these two lines check the first width and height in
    // the layout. With no tools the height is 40 * 0 + 240 = 240.
    EXPECT_EQ(JsonField(layout, "width"), "540") << layout;
    EXPECT_EQ(JsonField(layout, "height"), "240");
    // The text and its colour are matched as one piece, so the opaque red is known to belong to
    // this status and not to some other label.
    EXPECT_NE(layout.find("\"status\": {\n    \"text\": \"Calvento DX app not installed?\",\n"
                          "    \"colour\": [\n      255,\n      0,\n      0,\n      255\n    ]"),
              std::string::npos)
        << layout;
    EXPECT_NE(layout.find("\"tools\": [],"), std::string::npos);
    EXPECT_NE(layout.find("\"text\": \"Calvento DX (ver.)\""), std::string::npos);
    // The picture: drawn through Cairo natively, read back from a real window on Windows.
    ASSERT_TRUE(fs::exists(path("editor.png"))) << result.err;
    // Two opposite corners are read. Each comparison covers the size as well as the colour, so a
    // picture cut short or left unpainted at its far edge fails.
    EXPECT_EQ(PngPixel(path("editor.png"), 0, 0, mDir.string()), "540x240 59,59,59");
    EXPECT_EQ(PngPixel(path("editor.png"), 539, 239, mDir.string()), "540x240 59,59,59");
}

#ifndef _WIN32
// Exit code 2 is what this suite expects for requests that cannot be carried out as given, in
// contrast to 1 for a run that fails.
TEST_F(HostEndToEnd, EditorWindowIsRefusedOffWindows)
{
    const RunResult result = host({"--plugin", kBundle, "editor", "--window"});
    EXPECT_EQ(result.exitCode, 2) << result.err;
    EXPECT_NE(result.err.find("--window needs Windows"), std::string::npos) << result.err;
    EXPECT_EQ(result.out, "");
}
#endif

TEST_F(HostEndToEnd, EditorPictureHasTheFrameSizeAndBackground)
{
    // The height depends on the companion's tool count, so it has to be running before the editor
    // opens.
    startCompanion();
    const RunResult result = host({"--plugin", kBundle, "editor", "--png", path("editor.png")});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    ASSERT_TRUE(fs::exists(path("editor.png")));
    // Six tools: 40 * 6 + 240 high.
    EXPECT_EQ(PngPixel(path("editor.png"), 539, 479, mDir.string()), "540x480 59,59,59");
    EXPECT_EQ(PngPixel(path("editor.png"), 0, 0, mDir.string()), "540x480 59,59,59");
}

TEST_F(HostEndToEnd, EditorListsTheCompanionsToolsAndScriptedEventsChangeTheState)
{
    startCompanion();
    RunResult result = host({"--plugin", kBundle, "editor"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, ""); // the layout only when asked
    // A dash as the file name sends the layout to standard output.
    result = host({"--plugin", kBundle, "editor", "--layout", "-"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const std::string layout = result.out;
    EXPECT_EQ(JsonField(layout, "width"), "540") << layout;
    EXPECT_EQ(JsonField(layout, "height"), "480");
    EXPECT_NE(layout.find("\"text\": \"---\""), std::string::npos);
    // Counts the names looked up below, so that the total of tool entries can be compared with it.
    // A seventh tool in the layout would pass each lookup but fail that comparison.
    size_t rows = 0;
    for (const char* name :
         {"DC removal", "Gain", "Polarity", "Fade in", "Fade out", "Peak normalise"})
    {
        // The name and the switch are matched as one piece, which ties the off state to this tool.
        const std::string row = std::string("\"name\": \"") + name + "\",\n      \"on\": false";
        EXPECT_NE(layout.find(row), std::string::npos) << row << "\n" << layout;
        ++rows;
    }
    EXPECT_EQ(Count(layout, "\"tool\": "), rows);
    EXPECT_NE(layout.find("\"class\": \"DemoGain_OnOffButtonVSTvect\""), std::string::npos);
    EXPECT_NE(layout.find("\"identifier\": \"Par6\""), std::string::npos);

    // Tool 2 (Gain) in row y = 120: its switch at (50, 130), its menu at (400, 130); the range
    // row at y = 360: the lower field at (275, 370).
    result = host({"--plugin", kBundle, "editor", "--event", "click:50,130", "--event",
                   "menu:400,130:5", "--event", "type:275,370:1500", "--event", "timer",
                   "--save-state", path("editor.chunk"), "--layout", "-"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // The click and the menu choice must land on the same tool, so the name, switch and preset are
    // matched together. Menu entries count from 0: entry 5 of Gain's list, after -12, -6, -3, -1
    // and +1 dB, is +3 dB.
    EXPECT_NE(
        result.out.find("\"name\": \"Gain\",\n      \"on\": true,\n      \"preset\": \"+3 dB\""),
        std::string::npos)
        << result.out;
    // The saved chunk is read back without the plug-in, so this checks what was stored and not
    // what the editor displays.
    result = host({"state", "show", path("editor.chunk")});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // The stored values are scaled: menu entry 5 is 0.05, six tools are 0.06, and the typed 1500
    // is 1500 / 192000 = 0.0078125. Par1 stays 0 because only tool 2 was clicked.
    for (const char* piece : {"\"Par1\": 0,", "\"Par2\": 1,", "\"Men2\": 0.05,",
                              "\"minfr\": 0.0078125,", "\"NTools\": 0.06,"})
        EXPECT_NE(result.out.find(piece), std::string::npos) << piece << "\n" << result.out;

    // A menu entry by its text, and a menu event where no menu is.
    result = host({"--plugin", kBundle, "editor", "--event", "menu:400,130:+3 dB", "--layout=-"});
    // The text picks the same entry as number 5 did above, and this time without the tool being
    // switched on.
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(result.out.find("\"preset\": \"+3 dB\""), std::string::npos);
    result = host({"--plugin", kBundle, "editor", "--event", "menu:10,10:1"});
    // An event that hits nothing is an error in the request. It is not skipped, so a script with a
    // wrong coordinate cannot pass unnoticed.
    EXPECT_EQ(result.exitCode, 2) << result.err;
}

TEST_F(HostEndToEnd, RenderWithToolsChosenInTheEditorIsWhatTheCompanionMakes)
{
    startCompanion();
    const Audio input = MakeAudio(2, 48000, 48000, 7);
    // Written as floats so that the file holds the samples without rounding to 16 bits. The
    // expected result below is computed from the samples in memory.
    WriteWav(path("in.wav"), input, WavEncoding::Float32);
    // These three choices have to stay in step with kToolsOn and kPresets, from which the expected
    // audio is computed. Polarity is given without a preset; Invert is its only one.
    const RunResult result = host({"--plugin", kBundle, "render", path("in.wav"), path("out.wav"),
                                   "--report", path("report.json"), "--tool", "Gain=+3 dB",
                                   "--tool", "Polarity", "--tool", "Peak normalise=-1 dBFS"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const Audio output = ReadWav(path("out.wav"));
    // Stops the test here if the count is wrong, since the loop below reads both channels.
    ASSERT_EQ(output.channels, 2);
    for (int c = 0; c < 2; ++c)
    {
        SCOPED_TRACE("channel " + std::to_string(c));
        // The comparison is exact, with no tolerance, and each channel is expected to be processed
        // on its own.
        EXPECT_EQ(output.channel(c), CompanionResult(input.channel(c), 48000, kToolsOn, kPresets));
    }
    const std::string report = ReadTextFile(path("report.json"));
    // The report holds these settings twice, and both copies must agree. Men6 is 0.02 because -1
    // dBFS is entry 2 of the Peak normalise list, counting from 0.
    EXPECT_EQ(Count(report, "\"NTools\": 0.06,"), 2u) << report;
    EXPECT_EQ(Count(report, "\"Men6\": 0.02,"), 2u);
    EXPECT_NE(
        report.find("\"statusLine\": {\n    \"text\": \"---\",\n"
                    "    \"colour\": [\n      183,\n      183,\n      183,\n      255\n    ]"),
        std::string::npos)
        << report;
}

// Tools switched on by the command line that the request cannot list, because the editor's
// query failed and wrote no tool count: the render is refused, never passed off as processed,
// and the editor's status text is in the message and the report.
TEST_F(HostEndToEnd, ToolsTheRequestCannotListAfterAFailedQueryAreRefused)
{
    // No companion is started, which is what makes the editor's query fail.
    WriteWav(path("in.wav"), MakeAudio(1, 2000, 48000, 42), WavEncoding::Pcm16);
    const RunResult result = host({"--plugin", kBundle, "render", path("in.wav"), path("out.wav"),
                                   "--set", "Par3=1", "--report", path("report.json")});
    EXPECT_EQ(result.exitCode, 1) << result.err;
    EXPECT_NE(result.err.find("Par3 is switched on (by the saved state, --set or --tool), but the "
                              "process request lists only tool 1"),
              std::string::npos)
        << result.err;
    const std::string report = ReadTextFile(path("report.json"));
    // Taken from the report so that the report and the message are checked against each other. The
    // value keeps its quotes, so the message has to quote the text too.
    const std::string status = JsonField(report, "text");
    // Without this check an empty value would let the next search succeed on its fixed words
    // alone.
    EXPECT_FALSE(status.empty()) << report;
    EXPECT_NE(result.err.find("the editor says: " + status), std::string::npos) << result.err;
    // The report is written even though the render is refused, and it carries the same error. Only
    // the audio must be absent.
    EXPECT_NE(report.find("\"error\": \"Par3 is switched on"), std::string::npos) << report;
    EXPECT_FALSE(fs::exists(path("out.wav")));

    // The same over several files: the settings are refused once, before any file.
    fs::create_directories(path("outs"));
    // The output folder was made beforehand so that is_empty has a folder to look into; it throws
    // on a path that does not exist.
    const RunResult several = host({"--plugin", kBundle, "render", "--out-dir", path("outs"),
                                    path("in.wav"), "--set", "Par3=1"});
    EXPECT_EQ(several.exitCode, 1) << several.err;
    EXPECT_NE(several.err.find("Par3 is switched on"), std::string::npos) << several.err;
    EXPECT_TRUE(fs::is_empty(path("outs")));

    // Listed by an explicit tool count, the tool passes through visibly (no companion).
    const RunResult listed = host({"--plugin", kBundle, "render", path("in.wav"), path("out.wav"),
                                   "--set", "NTools=0.03", "--set", "Par3=1"});
    // A count of 0.03 means three tools, so the request reaches Par3 and is no longer refused. The
    // exit code 3 sets this unprocessed result apart from the refusal's 1.
    EXPECT_EQ(listed.exitCode, 3) << listed.err;
}

TEST_F(HostEndToEnd, UnknownToolOrPresetNamesTheCompanionsChoices)
{
    startCompanion();
    WriteWav(path("in.wav"), MakeAudio(1, 100, 48000, 8), WavEncoding::Pcm16);
    struct Case
    {
        std::string tool;
        std::string named;
    };
    // An unknown tool is answered with the list of tools, and a known tool with an unknown preset
    // is answered with that tool's presets. The second text is only the start of Gain's list.
    const std::vector<Case> cases = {
        {"Reverb", "it offers \"DC removal\", \"Gain\", \"Polarity\", \"Fade in\", \"Fade out\", "
                   "\"Peak normalise\""},
        {"Gain=+99 dB", "; it offers \"-12 dB\", \"-6 dB\""},
    };
    for (const Case& c : cases)
    {
        const RunResult result = host(
            {"--plugin", kBundle, "render", path("in.wav"), path("out.wav"), "--tool", c.tool});
        EXPECT_EQ(result.exitCode, 2) << c.tool << "\n" << result.err;
        EXPECT_NE(result.err.find(c.named), std::string::npos) << result.err;
    }
    // Checked once after the loop, so it covers both cases: neither may leave an out.wav behind.
    EXPECT_EQ(strayFiles({"in.wav"}), std::vector<std::string>{});
}

} // namespace
} // namespace calvento::test
