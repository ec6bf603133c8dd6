/*
 * Runs the pose commands end to end and compares exit status, both output streams and the folders
 * left on disk. A fixture supplies a folder for source pictures and the pose library, next to a
 * separate render project that receives the imports. Most tests go through a helper that puts the
 * project option into the command line; those that need the option absent or spelled out call the
 * runner directly. One test starts this same binary again as a child process, which is killed in
 * the middle of an install, and then checks that the next listing restores the old pose.
 */
#include "CommandHarness.h"

#include "../VeltrixKit/Render/PoseImportFixture.h"
#include "Commands/PoseCommand.h"
#include "VeltrixKit/Core/FreshUUID.h"

#include "tests/support/Fifo.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <signal.h>

namespace veltrix::testing {
namespace {

namespace fs = std::filesystem;
using rendertest::ImportFixture;

// Two roots are in play: the inherited root holds the pictures to import and the library folder,
// while project.root is the project the commands work on. Keeping them apart lets a test tell a
// project pose from a library pose by its path alone.
struct PoseProject : ImportFixture {
    rendertest::RenderFixture project;
    fs::path projectRoot() const { return project.root; }
    fs::path projectPoses() const { return project.root / "poses"; }

    // Inserts -p and the project root straight after the command's own words, so the caller's
    // options and paths keep their order behind it. {"pose", "list"} becomes pose list -p <root>,
    // and {"render", "-t", "t"} becomes render -p <root> -t t. The list must not be empty, since
    // front() is read, and a "pose" call needs its second word, or the insert position lies past
    // the end.
    CommandResult run(std::vector<std::string> arguments) const {
        const std::size_t after = arguments.front() == "pose" ? 2 : 1;  // the command's own words
        arguments.insert(arguments.begin() + static_cast<std::ptrdiff_t>(after), {"-p", projectRoot().string()});
        return runVeltrix(arguments);
    }

    // Lines of standard error.
    static std::vector<std::string> lines(const std::string& text) {
        // Collects only text that ends in a newline: "a\nb\n" gives a and b, while "a\nb" gives
        // just a. Tests comparing whole line lists therefore also need the command to end its last
        // message with a newline.
        std::vector<std::string> out;
        std::size_t start = 0;
        for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
            out.push_back(text.substr(start, end - start));
        }
        return out;
    }
};

// Pose names come from the file names: "Phone A.png" turns into phone-a and "apple-tablet.png"
// into tablet. The messages follow the order of the source names without regard to case; in plain
// byte order the capital P would put "Phone A.png" first.
TEST(PoseCommandTest, ImportsAFolderOfDevicePicturesAndListsThem) {
    PoseProject f;
    for (const std::string name : {"Phone A.png", "phone-b.png", "apple-tablet.png"}) f.picture(f.root / "drop" / name);
    const CommandResult imported = f.run({"pose", "import", (f.root / "drop").string()});
    EXPECT_EQ(imported.status, 0) << imported.err;
    EXPECT_EQ(PoseProject::lines(imported.err),
              (std::vector<std::string>{"Imported tablet into " + (f.projectPoses() / "tablet").string(),
                                        "Imported phone-a into " + (f.projectPoses() / "phone-a").string(),
                                        "Imported phone-b into " + (f.projectPoses() / "phone-b").string()}));
    // The import messages go to standard error, so standard output stays free for commands such as
    // list that produce data.
    EXPECT_TRUE(imported.out.empty());

    const CommandResult listed = f.run({"pose", "list"});
    EXPECT_EQ(listed.status, 0) << listed.err;
    // rfind with position 0 can match only at the start, so this reads as "starts with". The
    // project's poses must come first and in name order; small is there because the fixture's
    // project already holds it. Which built-in poses follow is left open, and the next check wants
    // just one of them.
    EXPECT_EQ(listed.out.rfind("phone-a\tproject\nphone-b\tproject\nsmall\tproject\ntablet\tproject\n", 0), 0u)
        << listed.out;
    EXPECT_NE(listed.out.find("\tbuilt in\n"), std::string::npos);

    // phone-b was taken by the folder import above, so the same picture is refused until --replace
    // is passed. Both halves rest on that earlier import.
    const CommandResult again = f.run({"pose", "import", (f.root / "drop" / "phone-b.png").string()});
    EXPECT_EQ(again.status, 1);
    EXPECT_EQ(again.err,
              "phone-b.png: There's already a pose called phone-b. Pass --replace to swap it, or --name for "
              "another name.\n");
    EXPECT_EQ(f.run({"pose", "import", (f.root / "drop" / "phone-b.png").string(), "--replace"}).status, 0);
}

TEST(PoseCommandTest, DoubtfulPicturesWaitForAcceptanceOrCorners) {
    PoseProject f;
    // The extra true makes the fixture draw a picture the importer has doubts about; the second
    // line of the refusal gives the reason.
    const fs::path doubtful = f.picture(f.root / "drop" / "odd.png", true);
    const CommandResult refused = f.run({"pose", "import", doubtful.string()});
    EXPECT_EQ(refused.status, 1);
    const auto lines = PoseProject::lines(refused.err);
    ASSERT_EQ(lines.size(), 3u) << refused.err;
    // The size follows from the corners, which lie on half pixels: 50.5 - 9.5 = 41 across and 90.5
    // - 9.5 = 81 down.
    EXPECT_EQ(lines[0], "odd.png: screen 41 × 81 px, corners 9.5,9.5 50.5,9.5 50.5,90.5 9.5,90.5");
    EXPECT_EQ(lines[1].rfind("  Unsure: It has 2 see-through areas inside the device", 0), 0u);
    EXPECT_EQ(lines[2], "  Not imported: check it with --preview, then pass --accept-doubts or give --corners.");
    // A refusal must leave no pose folder behind, or the accepted import that follows would meet a
    // name already taken.
    EXPECT_FALSE(fs::exists(f.projectPoses() / "odd"));

    const CommandResult accepted = f.run({"pose", "import", doubtful.string(), "--accept-doubts"});
    EXPECT_EQ(accepted.status, 0) << accepted.err;
    // Accepting the doubts does not hush them: the import succeeds and still prints the reason.
    // at(1) throws when there are fewer than two lines, which fails the test instead of reading
    // past the end.
    EXPECT_EQ(PoseProject::lines(accepted.err).at(1).rfind("  Unsure: ", 0), 0u);

    // Given corners settle the doubt, so --accept-doubts is not needed here. The text mixes a
    // semicolon, a double space and a trailing space on purpose, to take the tolerant parsing
    // through the whole command. --name is needed because odd now belongs to the accepted import
    // above.
    const CommandResult cornered =
        f.run({"pose", "import", doubtful.string(), "--name", "fixed", "--corners", "10,10;50,10  50,90 10,90 "});
    EXPECT_EQ(cornered.status, 0) << cornered.err;
    EXPECT_TRUE(fs::exists(f.projectPoses() / "fixed" / "pose.json"));
}

TEST(PoseCommandTest, PreviewsDrawWithoutImporting) {
    PoseProject f;
    f.picture(f.root / "one" / "phone.png");
    // With one picture the --preview path is the file to write. Nothing in this test creates the
    // look folder beforehand.
    const fs::path single = f.root / "look" / "phone-preview.png";
    const CommandResult one = f.run({"pose", "import", (f.root / "one").string(), "--preview", single.string()});
    EXPECT_EQ(one.status, 0) << one.err;
    // An image that can't be loaded is null and has size 0 × 0, so this one comparison also proves
    // that a readable picture was written.
    EXPECT_EQ(QImage(QString::fromStdString(single.string())).size(), QSize(60, 110));
    EXPECT_NE(one.err.find("  Picture: " + single.string() + "\n"), std::string::npos);

    // With several pictures the --preview path is a folder that gets one file per source, under
    // the source's name. b.png is the doubtful one, and the run must still end with 0, because a
    // preview is how a doubt gets looked at.
    for (const std::string name : {"a.png", "b.png", "c.png"}) f.picture(f.root / "three" / name, name == "b.png");
    const fs::path folder = f.root / "looks";
    const CommandResult three = f.run({"pose", "import", (f.root / "three").string(), "--preview", folder.string()});
    EXPECT_EQ(three.status, 0) << three.err;
    EXPECT_EQ(ImportFixture::entries(folder), (std::vector<std::string>{"a.png", "b.png", "c.png"}));
    // Only the project's own small remains: neither preview run, of one picture or of three,
    // imported anything.
    EXPECT_EQ(ImportFixture::entries(f.projectPoses()), (std::vector<std::string>{"small"}));
}

TEST(PoseCommandTest, CornersThatEncloseNoFiniteAreaAreRefused) {
    PoseProject f;
    const fs::path picture = f.root / "one" / "phone.png";
    f.picture(picture);
    // Each coordinate fits in a double, but the width does not: 1e308 - (-1e308) = 2e308 is beyond
    // the largest double, about 1.8e308, and becomes infinity. The corners parse, so the refusal
    // has to come from the area they enclose, both when importing and when previewing.
    for (const bool preview : {false, true}) {
        std::vector<std::string> arguments{"pose", "import", picture.string(), "--corners",
                                           "-1e308,0 1e308,0 1e308,1e308 -1e308,1e308"};
        if (preview) arguments.insert(arguments.end(), {"--preview", (f.root / "look.png").string()});
        const CommandResult result = f.run(arguments);
        EXPECT_EQ(result.status, 1) << preview;
        EXPECT_NE(result.err.find("Those corners don't make a screen."), std::string::npos) << result.err;
    }
    // Checked after both rounds, so neither the import nor the preview may leave a half-made
    // result.
    EXPECT_FALSE(fs::exists(f.projectPoses() / "phone"));
    EXPECT_FALSE(fs::exists(f.root / "look.png"));
}

// Opening a FIFO for writing normally blocks until someone opens it for reading. Nobody reads
// here, so a preview that simply opened its target would hang; the command has to notice the kind
// of file first.
TEST(PoseCommandTest, APreviewIntoAFifoIsRefusedWithoutWaiting) {
    PoseProject f;
    f.picture(f.root / "one" / "phone.png");
    const testing::Fifo fifo(f.root / "look.png");
    ASSERT_TRUE(fifo.made());
    // Declared outside the lambda because finishesAlone reports only whether the call came back by
    // itself; the status and messages are checked afterwards.
    CommandResult result;
    EXPECT_TRUE(fifo.finishesAlone([&] {
        result = f.run({"pose", "import", (f.root / "one").string(), "--preview", fifo.path().string()});
    }));
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "Error: Render failed: couldn't write look.png: it isn't a regular file\n");
}

TEST(PoseCommandTest, RefusalsAndUsage) {
    PoseProject f;
    f.poseFolder(f.root / "bundle");
    f.picture(f.root / "two" / "a.png");
    f.picture(f.root / "two" / "b.png");
    rendertest::put(f.root / "notes.txt", "x");
    // One command line with its exit status and the beginning of its standard error. The arguments
    // are complete, with -p where wanted, so the loop calls runVeltrix directly; PoseProject::run
    // would add a second -p.
    struct Case {
        std::vector<std::string> arguments;
        int status;
        std::string err;
    };
    const std::string p = f.projectRoot().string();
    // The cases share one project and run in order. The first is turned down for its options
    // alone: x.png is never created here. The last one does import bundle, and the check after the
    // loop depends on it.
    const std::vector<Case> cases{
        {{"pose", "import", "--library", "-p", p, "x.png"}, 64, "Error: Pass --project or --library, not both.\n"},
        {{"pose", "import", "-p", p, (f.root / "notes.txt").string()},
         1,
         "Skipped notes.txt: notes.txt isn't a pose: drop a zip of a pose, a pose folder, a PNG device "
         "frame or a folder of them.\nError: Nothing to import.\n"},
        {{"pose", "import", "-p", p, (f.root / "two").string(), "--name", "x"},
         1,
         "Error: --name and --corners are for one pose; these hold 2.\n"},
        {{"pose", "import", "-p", p, (f.root / "bundle").string(), "--corners", "1,1 9,1 9,9 1,9"},
         1,
         "Error: --corners is for a device frame, not a pose bundle.\n"},
        {{"pose", "add", "-p", p}, 1, "Error: Nothing to add: name the poses of your library to copy.\n"},
        {{"pose", "add", "-p", p, "iphone-6.9"},
         1,
         "Error: iphone-6.9 isn't in your pose library (" + (f.root / "library").string() + ").\n"},
        // A source skipped beside one imported: the import goes on, and the exit says a source was left out.
        {{"pose", "import", "-p", p, (f.root / "notes.txt").string(), (f.root / "bundle").string()},
         1,
         "Skipped notes.txt: notes.txt isn't a pose: drop a zip of a pose, a pose folder, a PNG device "
         "frame or a folder of them.\nImported bundle into " +
             (f.projectPoses() / "bundle").string() + "\n"},
    };
    for (const Case& c : cases) {
        const CommandResult result = runVeltrix(c.arguments);
        EXPECT_EQ(result.status, c.status) << c.arguments[1] << "\n" << result.err;
        // Compares the start only, so text printed after the message, such as usage help, does not
        // matter.
        EXPECT_EQ(result.err.rfind(c.err, 0), 0u) << result.err;
    }
    EXPECT_TRUE(fs::exists(f.projectPoses() / "bundle" / "pose.json"));
}

TEST(PoseCommandTest, CornerTexts) {
    const Points expected{{10, 20}, {300, 20}, {300, 600}, {10, 600}};
    // Spaces and semicolons both part the pairs, repeated or trailing ones do no harm, and 1e1,2e1
    // reads as 10,20. A third part that is not a number is passed over, so 10,20,x counts as
    // 10,20.
    for (const std::string text :
         {"10,20 300,20 300,600 10,600", "10,20;300,20;300,600;10,600", "10,20   300,20 300,600 10,600 ",
          "10,20,x 300,20 300,600 10,600", "1e1,2e1 300.0,20 300,600 10,600"}) {
        EXPECT_EQ(PoseImportCommand::parseCorners(text), expected) << text;
    }
    // Exactly four pairs of exactly two numbers are required: three pairs, five pairs, a lone 10
    // without its y, and the triple 1,2,3 all throw.
    for (const std::string text :
         {"1,1 2,2 3,3", "1,1 2,2 3,3 4,4 5,5", "10 300,20 300,600 10,600", "1,2,3 300,20 300,600 10,600", ""}) {
        EXPECT_THROW(PoseImportCommand::parseCorners(text), ValidationError) << text;
    }
    PoseProject f;
    // Unreadable corner text ends with 64, unlike corners that parse but enclose no usable area,
    // which end with 1.
    const CommandResult bad = f.run({"pose", "import", f.picture(f.root / "a.png").string(), "--corners", "1,2"});
    EXPECT_EQ(bad.status, 64);
    EXPECT_NE(bad.err.find("--corners takes four x,y pairs: top-left, top-right, bottom-right, bottom-left."),
              std::string::npos);
}

TEST(PoseCommandTest, IntoTheLibrary) {
    PoseProject f;
    const fs::path picture = f.picture(f.root / "drop" / "phone.png");
    // The refusal below depends on there being no project to fall back on, so the test stops here
    // if the working directory happens to hold a project.json.
    ASSERT_FALSE(fs::exists(fs::current_path() / "project.json"));
    const CommandResult refused = runVeltrix({"pose", "import", picture.string()});
    EXPECT_EQ(refused.status, 64);
    EXPECT_NE(refused.err.find("Pass --project <project>, or --library to import into your pose library."),
              std::string::npos);
    const CommandResult imported = runVeltrix({"pose", "import", "--library", picture.string()});
    EXPECT_EQ(imported.status, 0) << imported.err;
    EXPECT_EQ(imported.err, "Imported phone into " + (f.root / "library" / "phone").string() + "\n");
    // The pose went into the library, yet a listing run for the project shows it too, marked
    // library instead of project.
    EXPECT_NE(f.run({"pose", "list"}).out.find("phone\tlibrary\n"), std::string::npos);
}

// Asks for one pose that exists only in the library and one the project already has. The second is
// reported and skipped without spoiling the exit status, so the same add can be repeated.
TEST(PoseCommandTest, AddCopiesALibraryPose) {
    PoseProject f;
    f.poseFolder(f.root / "library" / "studio");
    const CommandResult added = f.run({"pose", "add", "studio", "small"});
    EXPECT_EQ(added.status, 0) << added.err;
    EXPECT_EQ(added.err,
              "Copied studio into " + (f.projectPoses() / "studio").string() + "\nsmall is in the project already.\n");
    EXPECT_TRUE(fs::exists(f.projectPoses() / "studio" / "pose.json"));
}

TEST(PoseCommandTest, ListAndRenderPutRightWhatADeadImportLeft) {
    PoseProject f;
    // Both leftovers carry this one tail, as if a single import had died. The folder
    // .replaced.phone.<tail> holds the old pose and must come back as phone; .import-<tail> is an
    // unfinished copy and must disappear.
    const std::string dead = "999999999-" + freshUUID();
    f.poseFolder(f.projectPoses() / (".replaced.phone." + dead));
    f.poseFolder(f.projectPoses() / (".import-" + dead));
    const CommandResult listed = f.run({"pose", "list"});
    EXPECT_EQ(listed.out.rfind("phone\tproject\nsmall\tproject\n", 0), 0u) << listed.out;
    EXPECT_EQ(ImportFixture::entries(f.projectPoses()), (std::vector<std::string>{"phone", "small"}));

    // Plants the unfinished copy again because the listing has already removed the first. This
    // time render has to clear it, which shows that the repair is not tied to the list command.
    f.poseFolder(f.projectPoses() / (".import-" + dead));
    EXPECT_EQ(f.run({"render", "-t", "t"}).status, 0);
    EXPECT_EQ(ImportFixture::entries(f.projectPoses()), (std::vector<std::string>{"phone", "small"}));
}

// Run by the test below in a process of its own, killed between its moves.
TEST(PoseCommandChild, KilledAfterMovingTheOldPoseAside) {
    // In an ordinary run the variable is unset and the test skips itself. Without that guard the
    // whole test process would kill itself below.
    const QByteArray root = qgetenv("VELTRIX_POSE_CHILD_ROOT");
    if (root.isEmpty()) GTEST_SKIP() << "run by AnInstallKilledMidwayIsPutRightByTheNextList";
    const fs::path poses(root.toStdString());
    PoseImporter importer(poses);
    int moves = 0;
    // Replaces the importer's move step. The first call renames as usual; the second raises
    // SIGKILL before its rename, so exactly one move has happened. SIGKILL can't be caught, hence
    // no destructor or cleanup code gets to tidy the folder, just as in a real crash.
    importer.move = [&](const fs::path& from, const fs::path& to) {
        if (++moves == 2) ::raise(SIGKILL);
        fs::rename(from, to);
    };
    PoseCandidate candidate;
    candidate.name = "phone";
    // The parent test must have prepared this folder: it creates staged in the project root, which
    // is the parent of poses.
    candidate.staged = poses.parent_path() / "staged";
    importer.install(candidate, std::nullopt, std::nullopt, true);
}

TEST(PoseCommandTest, AnInstallKilledMidwayIsPutRightByTheNextList) {
    PoseProject f;
    f.poseFolder(f.projectPoses() / "phone");
    // The marker tells the two versions apart. The staged pose has none, so finding it at the end
    // proves that the old pose came back and not the new one.
    rendertest::put(f.projectPoses() / "phone" / "marker", "old");
    f.poseFolder(f.projectRoot() / "staged");
    QProcess child;
    // Starts from the full system environment and adds one variable, so the child runs under the
    // same settings as its parent.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("VELTRIX_POSE_CHILD_ROOT", QString::fromStdString(f.projectPoses().string()));
    child.setProcessEnvironment(environment);
    // /proc/self/exe links to the running test binary, which makes this test Linux-specific. The
    // filter limits the child to the one test that kills itself.
    child.start(QString::fromStdString(fs::read_symlink("/proc/self/exe").string()),
                {"--gtest_filter=PoseCommandChild.*"});
    ASSERT_TRUE(child.waitForFinished(60000));
    // Qt reports death by a signal as CrashExit. A child that skipped or completed the install
    // would exit normally, and the checks below would then say nothing about an interrupted one.
    ASSERT_EQ(child.exitStatus(), QProcess::CrashExit);
    // The moment between the two moves: the old pose is already away and the new one has not
    // arrived, so phone does not exist under its own name.
    EXPECT_FALSE(fs::exists(f.projectPoses() / "phone"));
    EXPECT_EQ(ImportFixture::entries(f.projectPoses()).size(), 3u);  // small, the unfinished copy, the old pose aside

    const CommandResult listed = f.run({"pose", "list"});
    EXPECT_EQ(listed.out.rfind("phone\tproject\nsmall\tproject\n", 0), 0u) << listed.out;
    EXPECT_EQ(ImportFixture::entries(f.projectPoses()), (std::vector<std::string>{"phone", "small"}));
    EXPECT_EQ(rendertest::bytes(f.projectPoses() / "phone" / "marker"), "old");
}

TEST(PoseCommandTest, APoseImportedFromAPictureRenders) {
    PoseProject f;
    const fs::path frame = f.picture(f.root / "drop" / "frame.png");
    // Must succeed before the template below makes sense: frame.png becomes the pose frame, and
    // the template asks for that name. Hence ASSERT, which stops the test here.
    ASSERT_EQ(f.run({"pose", "import", frame.string()}).status, 0);
    f.project.writeTemplate(R"({"schemaVersion": 1, "canvas": {"phone": [90, 180]},
      "defaults": {"device": {"pose": "frame"}, "background": {"color": "#112233"}}})");
    const CommandResult rendered = f.run({"render", "-t", "t"});
    EXPECT_EQ(rendered.status, 0) << rendered.err;
    EXPECT_NE(rendered.err.find("12 rendered, 0 failed."), std::string::npos) << rendered.err;
}

}  // namespace
}  // namespace veltrix::testing
