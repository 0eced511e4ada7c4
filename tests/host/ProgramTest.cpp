// The oxsphere program itself, run as a user runs it, with the module the build made.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/TestHome.h"

namespace oxsphere {
namespace {

// An exit code of -1 means that the program could not be started or did not end by a normal exit,
// for example through a signal.
struct Outcome {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Runs the program through the shell, so that the arguments are quoted as on a command line; in `folder` if given.
Outcome runProgram(const std::string& arguments, const std::filesystem::path& folder = {}) {
    const std::filesystem::path errFile = ox::test::testHome() / "program-err.txt";
    // popen() gives one pipe, for the standard output, so the error output goes to a file. The
    // shell resolves these paths after the cd, so they must be absolute when a folder is given.
    // They stand in single quotes and must not contain one, while the arguments go in as they are
    // and may bring their own quotes.
    const std::string command = (folder.empty() ? std::string() : "cd '" + folder.string() + "' && ") +
                                "OXSPHERE_MODULE='" + OX_MODULE_FILE + "' '" + OX_PROGRAM_FILE + "' " + arguments +
                                " 2>'" + errFile.string() + "'";
    Outcome outcome;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        ADD_FAILURE() << "cannot run " << command;
        return outcome;
    }
    char buffer[4096];
    // Reads to the end of the output before pclose(), so a program that writes more than the pipe
    // holds is not stopped halfway. Appending by count also keeps zero bytes.
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
        outcome.out.append(buffer, got);
    }
    // Waits for the program to end, which makes the error file complete before it is opened below.
    const int status = pclose(pipe);
    outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream err(errFile);
    outcome.err.assign(std::istreambuf_iterator<char>(err), std::istreambuf_iterator<char>());
    return outcome;
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    // A line end at the very end adds no empty line: "a\nb\n" gives two lines, and an empty text
    // gives none. The tests rely on this when they count lines.
    for (std::string line; std::getline(stream, line);) {
        lines.push_back(line);
    }
    return lines;
}

struct Rgb {
    int red, green, blue;
};

// The pixel at x, y of an 8-bit RGB file, with the file's size.
Rgb pixelOf(const std::filesystem::path& path, int x, int y, png_uint_32& width, png_uint_32& height) {
    // Stays at -1 when the file cannot be opened, a value no real sample has. Width and height are
    // then left as the caller set them.
    Rgb pixel{-1, -1, -1};
    const std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file) {
        ADD_FAILURE() << "no " << path;
        return pixel;
    }
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, file.get());
    png_read_info(png, info);
    width = png_get_image_width(png, info);
    height = png_get_image_height(png, info);
    EXPECT_EQ(png_get_color_type(png, info), PNG_COLOR_TYPE_RGB);
    EXPECT_EQ(png_get_bit_depth(png, info), 8);
    std::vector<png_byte> row(png_get_rowbytes(png, info));
    // A PNG is decoded from the top, so the rows above y must be read too. They share one buffer,
    // which holds row y at the end: for y = 240 that takes 241 reads.
    for (int line = 0; line <= y && line < static_cast<int>(height); ++line) {
        png_read_row(png, row.data(), nullptr);
    }
    png_destroy_read_struct(&png, &info, nullptr);
    // Three bytes for a pixel, as the checks above expect: x = 376 is found at bytes 1128 to 1130.
    // x must be below the width.
    pixel = {row[3 * x], row[3 * x + 1], row[3 * x + 2]};
    return pixel;
}

// What scripts/run does without arguments.
TEST(Program, CapturesAFewFramesIntoAFolderAndSaysWhereTheyAre) {
    const std::filesystem::path folder = ox::test::testHome() / "frames";
    const Outcome outcome = runProgram("--capture 5 --out '" + folder.string() + "'");
    ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
    const std::vector<std::string> lines = linesOf(outcome.out);
    ASSERT_EQ(lines.size(), 5u) << outcome.out;
    for (std::size_t frame = 0; frame < lines.size(); ++frame) {
        EXPECT_TRUE(lines[frame].starts_with("frame=" + std::to_string(frame) + " result=0 width=752 height=480 "))
            << lines[frame];
    }
    EXPECT_NE(outcome.err.find("5 frames in "), std::string::npos) << outcome.err;
    EXPECT_NE(outcome.err.find("frames written to " + folder.string()), std::string::npos) << outcome.err;
    for (int frame = 0; frame < 5; ++frame) {
        // The number in the name has four digits, from frame-0000.png to frame-0004.png.
        char name[32];
        std::snprintf(name, sizeof name, "frame-%04d.png", frame);
        png_uint_32 width = 0;
        png_uint_32 height = 0;
        // The middle of the chart is grey, whatever the colour correction does to the patches around it.
        const Rgb middle = pixelOf(folder / name, 376, 240, width, height);
        EXPECT_EQ(width, 752u);
        EXPECT_EQ(height, 480u);
        // Neither nearly black nor nearly white, so a blank or saturated picture fails. Red and
        // blue may differ from green by 12 at most, which is what grey means here.
        EXPECT_GT(middle.green, 40) << name;
        EXPECT_LT(middle.green, 215) << name;
        EXPECT_NEAR(middle.red, middle.green, 12) << name;
        EXPECT_NEAR(middle.blue, middle.green, 12) << name;
    }
}

TEST(Program, RunsItsActionsInTheOrderGiven) {
    const Outcome outcome =
        runProgram("--camera 0x40BC --get Camera/Expose_us --set Camera/Expose_us=5000 --get Camera/Expose_us --list");
    ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
    // The first value is what the camera starts with and the second shows that the set took effect
    // in between. No serial was given on the command line, so the list shows the one the program
    // picked.
    EXPECT_EQ(outcome.out, "20000\n5000\nKS40BC01 oxKestrel-BX230cG Present\n");
}

TEST(Program, AFailureIsOneLineOnTheErrorOutputAndANonZeroExit) {
    const Outcome unknown = runProgram("--get Camera/Expose_us --get No/Such/Path --get Camera/Expose_us");
    EXPECT_NE(unknown.exitCode, 0);
    EXPECT_EQ(unknown.out, "20000\n") << "the actions after the failure do not run";
    EXPECT_EQ(unknown.err, "oxsphere: unknown path No/Such/Path\n");

    // Without any arguments the program has nothing to do, and that too must be an error told in
    // one line.
    const Outcome nothing = runProgram("");
    EXPECT_NE(nothing.exitCode, 0);
    EXPECT_EQ(linesOf(nothing.err).size(), 1u) << nothing.err;
}

// The README's examples, each run as a newcomer runs it from the project's root, in a copy of what they read.
TEST(Program, EveryExampleOfTheReadmeRuns) {
    std::ifstream readme(OX_README_FILE);
    ASSERT_TRUE(readme) << OX_README_FILE;
    const std::filesystem::path root = ox::test::testHome() / "readme";
    std::filesystem::create_directories(root / "docs");
    // The examples run with this folder as their current one, so a relative docs/scene.pgm leads
    // here. copy_file() throws if the target exists, so the folder must be new.
    std::filesystem::copy_file(OX_SCENE_FILE, root / "docs" / "scene.pgm");

    constexpr std::string_view kExample = "    scripts/run ";
    int examples = 0;
    for (std::string line; std::getline(readme, line);) {
        if (!line.starts_with(kExample)) {
            continue;
        }
        std::string arguments = line.substr(kExample.size());
        // Cuts off a trailing shell comment. Without one, find() returns npos, at which erase()
        // would throw; the minimum turns that into the end of the string, where nothing is erased.
        arguments.erase(std::min(arguments.find(" #"), arguments.size()));
        if (arguments.find_first_not_of(' ') == std::string::npos) {
            continue;  // scripts/run without arguments, tested above
        }
        ++examples;
        SCOPED_TRACE(arguments);
        const Outcome outcome = runProgram(arguments, root);
        EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
        EXPECT_FALSE(outcome.out.empty());
        if (const std::size_t out = arguments.find("--out "); out != std::string::npos) {
            // The folder name starts six characters on, the length of "--out ", and runs to the
            // next space. In "--capture 5 --out frames" it starts at 18 and no space follows; the
            // count is then huge and substr() stops at the end of the string.
            const std::string folder = arguments.substr(out + 6, arguments.find(' ', out + 6) - (out + 6));
            EXPECT_FALSE(std::filesystem::is_empty(root / folder)) << folder;
        }
    }
    // Guards the loop itself: if the README changed its indentation or the command's name, no line
    // would match and the test would pass without running anything.
    EXPECT_GT(examples, 0);
}

}  // namespace
}  // namespace oxsphere
