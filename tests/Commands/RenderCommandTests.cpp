/*
 * Renders a small fixture project through the `render` command and checks the exit status, the
 * text on standard error and the files left on disk. Each rendering test builds its own
 * RenderFixture, changes one thing in it (a pose, a capture, the template or the output folder)
 * and then runs the command on its root. One test starts the built program instead, to see the
 * whole of its standard error, and the first checks only the wording of the library pose warning.
 */
#include "CommandHarness.h"

#include "../VeltrixKit/Render/RenderFixture.h"
#include "Commands/RenderCommand.h"

#include "tests/support/BuildPaths.h"

#include <QProcess>

#include <gtest/gtest.h>

namespace veltrix::testing {
namespace {

TEST(RenderCommandTest, LibraryOnlyWarning) {
    // With no borrowed pose there is no warning at all: the result tests false rather than holding
    // an empty sentence.
    EXPECT_FALSE(RenderCommand::libraryOnlyWarning({}, "."));
    EXPECT_EQ(RenderCommand::libraryOnlyWarning({"phone"}, "."),
              "Using phone from your pose library, not the project: another Mac or CI won't have it. "
              "`veltrix pose add phone -p .` copies it in.");
    EXPECT_EQ(RenderCommand::libraryOnlyWarning({"ipad", "phone"}, "~/Apps/Moss"),
              "Using ipad, phone from your pose library, not the project: another Mac or CI won't have them. "
              "`veltrix pose add ipad phone -p ~/Apps/Moss` copies them in.");
    // The command reads back, pasted into a shell, as the words it names.
    struct Case {
        std::string project;
        std::string word;
    };
    // A leading ~/ stays outside the quotes, or the shell would not expand it: ~/My Apps/Moss
    // becomes ~/'My Apps/Moss'. In "~a b" the space comes before any slash, so the whole word is
    // quoted. A single quote closes the quoting, adds \' and opens it again. The empty word needs
    // '' or -p would be left without a value.
    for (const Case& c : {Case{"my proj", "'my proj'"}, Case{"~/My Apps/Moss", "~/'My Apps/Moss'"},
                          Case{"~bob/Moss", "~bob/Moss"}, Case{"it's", "'it'\\''s'"}, Case{"$HOME", "'$HOME'"},
                          Case{"~", "~"}, Case{"~a b", "'~a b'"}, Case{"", "''"}, Case{"a;rm -rf x", "'a;rm -rf x'"}}) {
        EXPECT_EQ(RenderCommand::libraryOnlyWarning({"phone", "my phone"}, c.project),
                  "Using phone, my phone from your pose library, not the project: another Mac or CI won't have them. "
                  "`veltrix pose add phone 'my phone' -p " +
                      c.word + "` copies them in.")
            << c.project;
    }
}

TEST(RenderCommandTest, RendersWithALibraryPoseAndSaysSo) {
    rendertest::RenderFixture f;
    const std::filesystem::path library = f.root / "library";
    std::filesystem::create_directories(library);
    // The pose is moved, not copied, so the project no longer has it and the render must fall back
    // on the library.
    std::filesystem::rename(f.root / "poses" / "small", library / "small");
    const QByteArray saved = qgetenv("LUMENO_POSE_LIBRARY");
    qputenv("LUMENO_POSE_LIBRARY", QByteArray::fromStdString(library.string()));
    const CommandResult result = runVeltrix({"render", "-p", f.root.string(), "-t", "t"});
    // qgetenv gives an empty array for an unset variable, so empty is put back as unset. Later
    // tests in this process then see the environment they would have had.
    if (saved.isEmpty()) {
        qunsetenv("LUMENO_POSE_LIBRARY");
    } else {
        qputenv("LUMENO_POSE_LIBRARY", saved);
    }
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(result.out.empty());
    // rfind from position 0 can match only at the very start, so this pins the warning ahead of
    // the "Rendering set" line.
    EXPECT_EQ(result.err.rfind("Using small from your pose library, not the project: another Mac or CI won't have it. "
                               "`veltrix pose add small -p " +
                                   f.root.string() +
                                   "` copies it in.\n"
                                   "Rendering set store with t.json into " +
                                   f.framed().string() + "\n",
                               0),
              0u)
        << result.err;
    // Two locales with six pictures each make 12; the tests below see the halves.
    const std::string tail = "\n\n12 rendered, 0 failed. Manifest: " + f.manifestFile().string() + "\n";
    EXPECT_EQ(result.err.substr(result.err.size() - tail.size()), tail);
}

TEST(RenderCommandTest, AFailedOutputExitsOne) {
    rendertest::RenderFixture f;
    // One of the six en-US captures is gone. The other five are still rendered, and the single
    // failure is enough for status 1.
    std::filesystem::remove(f.root / "captures/store/en-US/phone/light/01-home.png");
    const CommandResult result = runVeltrix({"render", "-p", f.root.string(), "-t", "t", "--locale", "en-US"});
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("5 rendered, 1 failed. Manifest: "), std::string::npos) << result.err;
}

// A caption character no font draws fails its pictures with a sentence; no
// picture of boxes is written.
TEST(RenderCommandTest, ACaptionCharacterNoFontDrawsFailsItsPictures) {
    rendertest::RenderFixture f;
    f.writeTemplate(R"({"schemaVersion": 1, "canvas": {"phone": [90, 180]},
      "defaults": {"device": {"pose": "small"}, "background": {"color": "#DDEEDD"},
                   "caption": {"headline": {"en": "Hello", "de": "Hallo \uDB80\uDC41"}}}})");
    const CommandResult result = runVeltrix({"render", "-p", f.root.string(), "-t", "t"});
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(
        result.err.find("    ✗ store.t/de-DE/phone/light/01-home.png: Render failed: no font draws \"\U000F0041\" "
                        "(U+F0041) of the de-DE headline; install one that does, or name one in the "
                        "template's fontFiles\n"),
        std::string::npos)
        << result.err;
    EXPECT_NE(result.err.find("6 rendered, 6 failed."), std::string::npos) << result.err;
    // All six de-DE pictures fail, so not even their folder is made, while en-US is written as
    // usual.
    EXPECT_FALSE(std::filesystem::exists(f.framed() / "de-DE"));
    EXPECT_TRUE(std::filesystem::exists(f.framed() / "en-US/phone/light/01-home.png"));
}

// A cut-off capture is the command's own sentence alone: nothing of libpng's
// "libpng error: Read Error" reaches standard error before it.
TEST(RenderCommandTest, ACutOffCaptureIsTheCommandsSentenceAlone) {
    rendertest::RenderFixture f;
    const std::filesystem::path capture = f.root / "captures/store/en-US/phone/light/01-home.png";
    const QByteArray whole = rendertest::bytes(capture);
    // The first half keeps the PNG header, so the file is recognised as a picture and reading
    // fails partway through.
    rendertest::put(capture, whole.left(whole.size() / 2).toStdString());
    // A child process is used because libpng writes to the process's own standard error; here
    // anything on that descriptor ends up in err.
    QProcess process;
    process.start(QString::fromStdString(buildPath("/bin/veltrix")),
                  {"render", "-p", QString::fromStdString(f.root.string()), "-t", "t", "--locale", "en-US"});
    // The exit code means nothing until the process has ended, so a timeout stops the test.
    ASSERT_TRUE(process.waitForFinished(60000));
    const std::string err = process.readAllStandardError().toStdString();
    EXPECT_EQ(process.exitCode(), 1) << err;
    EXPECT_EQ(err.find("libpng"), std::string::npos) << err;
    EXPECT_NE(err.find("    ✗ store.t/en-US/phone/light/01-home.png: Could not read the image at " + capture.string() +
                       ".\n"),
              std::string::npos)
        << err;
}

// The file system's errors reach the terminal as a sentence, not as the
// library's "filesystem error: cannot create directories: ... [path]".
TEST(RenderCommandTest, AFileInPlaceOfTheFramedFolderIsOneSentence) {
    rendertest::RenderFixture f;
    // A plain file at the output folder's path makes creating the folder fail.
    rendertest::put(f.framed(), "not a folder");
    const CommandResult result = runVeltrix({"render", "-p", f.root.string(), "-t", "t"});
    EXPECT_EQ(result.status, 1);
    const std::string last = "Error: Couldn't make the folder " + f.framed().string() + ": a file has that name.\n";
    // Guards the subtraction below: with a shorter err the unsigned difference would wrap and
    // substr would throw.
    ASSERT_GE(result.err.size(), last.size()) << result.err;
    EXPECT_EQ(result.err.substr(result.err.size() - last.size()), last) << result.err;
}

}  // namespace
}  // namespace veltrix::testing
