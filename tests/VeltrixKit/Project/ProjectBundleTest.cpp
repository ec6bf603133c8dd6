/*
 * Exercises loading a project from disk and resolving the paths it names. Most tests write a
 * project.json into a temporary folder, call ProjectBundle::load and check the resulting bundle or
 * the exact error text. Problems in the content arrive as a VeltrixError, while a file that can't
 * be taken in at all (a pipe, a folder, too large) arrives as a filesystem_error. Later tests
 * build a ProjectBundle directly and ask it for output, state and build paths.
 */
#include "ProjectTestSupport.h"

#include "VeltrixKit/Project/ProjectBundle.h"
#include "VeltrixKit/Project/VeltrixError.h"

#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace veltrix;
using veltrix::testing::errorOf;
using veltrix::testing::fixturePath;
using veltrix::testing::readBytes;
using veltrix::testing::ScopedHome;
using veltrix::testing::writeBytes;
namespace fs = std::filesystem;

namespace {

// GoogleTest builds a new fixture for each test, so every test starts with its own empty folder,
// which goes away with the fixture.
class ProjectBundleTest : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running with an empty folder name.
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
    fs::path dir() const { return fs::path(dir_.path().toStdString()); }

    // The messages of the invalidProject error that loading `bytes` gives.
    std::vector<std::string> loadMessages(const QByteArray& bytes) {
        // Replaces p/project.json only; templates that a test put into p beforehand stay and take
        // part in the load.
        writeBytes(dir() / "p/project.json", bytes);
        try {
            ProjectBundle::load((dir() / "p").string());
        } catch (const VeltrixError& error) {
            // Another kind of VeltrixError gives null here. That case, like a load that succeeds,
            // records a failure and returns an empty list; other exceptions pass through to
            // GoogleTest.
            if (const auto* invalid = error.as<VeltrixError::InvalidProject>()) return invalid->messages;
            ADD_FAILURE() << error.description();
            return {};
        }
        ADD_FAILURE() << "loaded";
        return {};
    }

private:
    QTemporaryDir dir_;
};

// Builds the text of a small valid project with one member replaced, added or, for an empty value,
// left out. The value is pasted in as raw JSON, so a string needs its own quotes and a broken
// value breaks the whole file.
QByteArray minimalWith(const std::string& key, const std::string& value) {
    std::map<std::string, std::string> members{
        {"schemaVersion", "1"},
        {"app", R"({"bundleId": "org.example.garden"})"},
        {"devices", R"({"phone": {"simulator": "iPhone 16"}})"},
        {"flows", R"({"home": [{"launch": {}}]})"},
        {"sets",
         R"({"store": {"locales": ["en-US"], "devices": ["phone"], "frames": [{"name": "home", "flow": "home"}]}})"},
    };
    if (value.empty())
        members.erase(key);
    else
        members[key] = value;
    std::string text = "{";
    // Before the first member the text is just the opening brace, so a size of 1 means no comma
    // yet.
    for (const auto& [k, v] : members) text += (text.size() > 1 ? ", \"" : "\"") + k + "\": " + v;
    return QByteArray::fromStdString(text + "}");
}

}  // namespace

TEST_F(ProjectBundleTest, LoadsTheFolderOrItsFileThroughTheHomeFolder) {
    ScopedHome home(dir().string());
    const QByteArray bytes = readBytes(fixturePath("canonical/minimal.json"));
    writeBytes(dir() / "Shots/project.json", bytes);

    // There is no folder x, so the last spelling works only if the dots are resolved in the text
    // and not by the disk. The root must also lose its trailing slash, since fs::path treats
    // "Shots/" and "Shots" as different.
    for (const char* path : {"~/Shots", "~/Shots/project.json", "~/Shots/./x/../"}) {
        SCOPED_TRACE(path);
        const ProjectBundle bundle = ProjectBundle::load(path);
        EXPECT_EQ(bundle.root, dir() / "Shots");
        EXPECT_EQ(bundle.project, Project::decoded(bytes));
    }
    EXPECT_EQ(errorOf([] { ProjectBundle::load("~"); }),
              VeltrixError::projectNotFound((dir() / "project.json").string()));

    // A relative path is taken from the working folder.
    struct RestoreWorkingFolder {
        // Read when the object is built, so it has to be declared before the working folder
        // changes. The destructor also runs when the load throws, and before the fixture removes
        // the folder.
        fs::path previous = fs::current_path();
        ~RestoreWorkingFolder() { fs::current_path(previous); }
    } restore;
    fs::current_path(dir());
    EXPECT_EQ(ProjectBundle::load("Shots").root, dir() / "Shots");
}

TEST_F(ProjectBundleTest, FolderWithoutAProjectIsNotFound) {
    fs::create_directories(dir() / "empty");
    // An existing folder gets project.json appended, while a path with nothing behind it is
    // reported as given.
    EXPECT_EQ(errorOf([&] { ProjectBundle::load((dir() / "empty").string()); }),
              VeltrixError::projectNotFound((dir() / "empty/project.json").string()));
    EXPECT_EQ(errorOf([&] { ProjectBundle::load((dir() / "missing.json").string()); }),
              VeltrixError::projectNotFound((dir() / "missing.json").string()));
}

// Decoding errors become one message that names where the value sits.
TEST_F(ProjectBundleTest, DecodingErrorsBecomeOneLocatedMessage) {
    struct Case {
        QByteArray bytes;
        std::string message;  // exact, or the location part when `prefixOnly`
        bool prefixOnly;
    };
    // Text that isn't JSON is placed in the file itself.
    const std::string located = (dir() / "p/project.json").string() + ", line 1, column ";
    // Left open after two complete frames. A case adds a third frame and the closing brackets,
    // hence the index frames[2].
    const std::string set = R"({"store": {"locales": ["en-US"], "devices": ["phone"], "frames": [)"
                            R"({"name": "a", "flow": "home"}, {"name": "b", "flow": "home"}, )";
    // Oversized numbers are caught in different places: 1e400 is beyond a double and is reported
    // as a position in the text, the 30-digit integer at its key. 4294967297 is 2^32 + 1, which
    // would pass for 1 if cut to 32 bits. The PNG bytes carry an explicit length because they
    // contain zero bytes.
    const Case cases[] = {
        {minimalWith("flows", ""), "project.json: missing \"flows\"", false},
        {minimalWith("app", "{}"), "app: missing \"bundleId\"", false},
        {minimalWith("sets", set + R"({"name": "c"}]}})"), "sets.store.frames[2]: missing \"flow\"", false},
        {minimalWith("flows", R"({"home": [{}]})"),
         "flows.home[0]: A flow step needs exactly one of: launch, openURL, waitFor, tap, wait, scrollTo", false},
        {"[]", "project.json: ", true},
        {minimalWith("app", R"({"bundleId": 7})"), "app.bundleId: ", true},
        {minimalWith("sets", set + R"({"name": 3, "flow": "home"}]}})"), "sets.store.frames[2].name: ", true},
        {minimalWith("states", R"({"s": null})"), "states.s: ", true},
        // Bad input: nothing here may crash or read as a project.
        {"", located, true},
        {QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\xff\xfe", 18), located, true},
        {QByteArray(200000, '['), located, true},
        {QByteArray(100000, '[') + QByteArray(100000, ']'), located, true},
        {minimalWith("schemaVersion", "1e400"), located, true},
        {minimalWith("schemaVersion", "123456789012345678901234567890"), "schemaVersion: ", true},
        {minimalWith("profiles", R"({"p": {"statusBar": {"wifiBars": 4294967297}}})"),
         "profiles.p.statusBar.wifiBars: ", true},
        {minimalWith("output", "\"caf\xC3\""), located, true},  // cut-off UTF-8
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        const std::vector<std::string> messages = loadMessages(c.bytes);
        // Fatal, because messages[0] would be out of range on an empty list.
        ASSERT_EQ(messages.size(), 1u);
        if (c.prefixOnly) {
            EXPECT_TRUE(messages[0].starts_with(c.message)) << messages[0];
            EXPECT_GT(messages[0].size(), c.message.size()) << "the reader's description is missing";
        } else {
            EXPECT_EQ(messages[0], c.message);
        }
    }
}

TEST_F(ProjectBundleTest, ValidationMessagesStopTheLoadInTheirOrder) {
    // Version 0 doesn't end the load early as a newer version does: the empty bundleId is still
    // found, and the version message comes first.
    QByteArray bytes = minimalWith("schemaVersion", "0");
    bytes.replace("org.example.garden", "");
    EXPECT_EQ(loadMessages(bytes),
              (std::vector<std::string>{"schemaVersion 0 is not supported (expected 1)", "app.bundleId is empty"}));
}

// A newer Veltrix's project may mean other things by the same fields: it is
// refused before any of them is read, also when they would read.
TEST_F(ProjectBundleTest, ANewerVersionsProjectIsRefusedAsSuch) {
    const std::vector<std::string> newer{
        "schemaVersion: this file was written by a newer Veltrix (schemaVersion 2; this one reads 1)"};
    EXPECT_EQ(loadMessages(minimalWith("schemaVersion", "2")), newer);
    // With devices renamed, the file no longer has the shape of a version 1 project; getting the
    // same single message shows that the version is looked at first.
    QByteArray changed = minimalWith("schemaVersion", "2");
    changed.replace("\"devices\"", "\"slots\"");
    EXPECT_EQ(loadMessages(changed), newer);
}

// Locales written with "_" open as they always did; one of unbounded length does not.
TEST_F(ProjectBundleTest, LocalesWithUnderscoresLoadAndOverlongOnesDoNot) {
    const auto withLocales = [](const std::string& locales) {
        return minimalWith("sets", R"({"store": {"locales": [)" + locales +
                                       R"(], "devices": ["phone"], "frames": [{"name": "home", "flow": "home"}]}})");
    };
    writeBytes(dir() / "p/project.json", withLocales(R"("en_US", "en_GB", "zh_Hant_TW")"));
    EXPECT_EQ(ProjectBundle::load((dir() / "p").string()).project.sets.at("store").locales,
              (std::vector<std::string>{"en_US", "en_GB", "zh_Hant_TW"}));
    // 303 characters in all. The underscore forms above load as written, without being changed to
    // hyphens.
    const std::string overlong = "en-" + std::string(300, 'a');
    EXPECT_EQ(loadMessages(withLocales("\"" + overlong + "\"")),
              std::vector<std::string>{"sets.store.locales: \"" + overlong + "\" is not a language tag like en-US"});
}

// The templates in templates/ take part: a set named like another set's
// framed folder stops the load.
TEST_F(ProjectBundleTest, ASetNamedLikeAFramedFolderStopsTheLoad) {
    Project project = Project::decoded(minimalWith("schemaVersion", "1"));
    // Framing store with the template listing uses the folder store.listing, which is also this
    // second set's name, so the two would collide.
    project.sets["store.listing"] = project.sets.begin()->second;
    const std::string set = project.sets.begin()->first;
    // Only listing counts as a template: names come without .json, and hidden files and other
    // extensions are passed over.
    writeBytes(dir() / "p/templates/listing.json", "{}");
    writeBytes(dir() / "p/templates/.hidden.json", "{}");
    writeBytes(dir() / "p/templates/notes.txt", "");
    EXPECT_EQ(ProjectBundle::templateNames(dir() / "p"), std::vector<std::string>{"listing"});
    ASSERT_EQ(set, "store");
    EXPECT_EQ(loadMessages(project.encoded()),
              std::vector<std::string>{
                  "sets.store.listing: its folder is also where set store is framed with the template listing"});
}

// A special file under the project's name is refused without blocking, in one sentence naming it.
TEST_F(ProjectBundleTest, UnreadableProjectFileIsOneSentenceNamingIt) {
    fs::create_directories(dir() / "fifo");
    // Opening a pipe for reading normally waits for a writer, and none comes here, so a load that
    // simply opened the file would hang.
    ASSERT_EQ(::mkfifo((dir() / "fifo/project.json").c_str(), 0600), 0);
    // The outer project.json is a folder, so load looks for project.json inside it and finds
    // another folder; the message must name the inner one.
    fs::create_directories(dir() / "nested/project.json/project.json");
    ASSERT_EQ(::mkfifo((dir() / "pipe.json").c_str(), 0600), 0);
    const std::pair<fs::path, std::string> cases[] = {
        {dir() / "fifo", (dir() / "fifo/project.json").string() + ": it isn't a regular file."},
        {dir() / "pipe.json", (dir() / "pipe.json").string() + ": it isn't a regular file."},
        {dir() / "nested/project.json", (dir() / "nested/project.json/project.json").string() + ": it is a folder."},
    };
    for (const auto& [path, reason] : cases) {
        try {
            ProjectBundle::load(path.string());
            ADD_FAILURE() << "loaded " << path;
        } catch (const fs::filesystem_error& error) {
            EXPECT_EQ(std::string(error.what()), "Couldn't read the project file " + reason);
        }
    }
}

// A project file above 16 MB is refused by its size, before it is read; one of
// exactly 16 MB (spaces after the JSON) still loads.
TEST_F(ProjectBundleTest, AProjectFileAboveTheLimitIsRefusedByItsSize) {
    const fs::path file = dir() / "project.json";
    QByteArray bytes = minimalWith("schemaVersion", "1");
    // JSON allows whitespace after the value, so the padding changes the size and nothing else.
    bytes.append(QByteArray(ProjectBundle::largestFile - bytes.size(), ' '));
    writeBytes(file, bytes);
    EXPECT_NO_THROW(ProjectBundle::load(file.string()));

    // Sizes are rounded up to a tenth, so one byte over the limit reads 16.1 MB and not a
    // contradictory 16 MB. 400 KB is about 0.39 MB, hence 32.4; a whole number is shown without a
    // decimal.
    const std::pair<std::int64_t, std::string> cases[] = {
        {ProjectBundle::largestFile + 1, "16.1 MB"},
        {std::int64_t(32) * 1024 * 1024 + 400 * 1024, "32.4 MB"},
        {std::int64_t(600) << 20, "600 MB"},
    };
    for (const auto& [size, shown] : cases) {
        // Growing the file fills it with zero bytes, which aren't JSON. Getting the size message
        // and not a parse error shows which check comes first.
        fs::resize_file(file, static_cast<std::uintmax_t>(size));
        try {
            ProjectBundle::load(dir().string());
            ADD_FAILURE() << "loaded " << size;
        } catch (const fs::filesystem_error& error) {
            EXPECT_EQ(std::string(error.what()), "Couldn't read the project file " + file.string() + ": it is " +
                                                     shown + ", and a project file may hold at most 16 MB.");
        }
    }
}

// "-p notes.txt": the file named, and where in it reading stopped.
TEST_F(ProjectBundleTest, TextThatIsNotJsonIsPlacedByPathLineAndColumn) {
    const fs::path file = dir() / "notes.txt";
    writeBytes(file, "{\n  \"schemaVersion\": 1,\n  \"app\": caf\xC3\xA9\n}");
    try {
        ProjectBundle::load(file.string());
        ADD_FAILURE() << "loaded";
    } catch (const VeltrixError& error) {
        EXPECT_EQ(error.description(),
                  "Invalid project:\n  - " + file.string() + ", line 3, column 10: The given data was not valid JSON.");
    }
    EXPECT_EQ(loadMessages("  \n\n"),
              std::vector<std::string>{(dir() / "p/project.json").string() +
                                       ", line 3, column 1: The given data was not valid JSON."});
}

TEST(ProjectBundlePaths, ResolvesAgainstTheRootOrTheHomeFolder) {
    ScopedHome home("/home/tester");
    ProjectBundle bundle{"/work/p", veltrix::testing::minimalProject()};
    // Relative paths are joined to the root and tidied, and may climb out of it; an absolute path
    // stays as written, even with .. inside. Only ~ alone or before a slash means the home folder,
    // so ~other/x is an ordinary relative name.
    const std::pair<const char*, const char*> cases[] = {
        {"captures", "/work/p/captures"},
        {"/tmp/out", "/tmp/out"},
        {"../shared", "/work/shared"},
        {"~/out", "/home/tester/out"},
        {"~", "/home/tester"},
        {"./a/../b/", "/work/p/b"},
        {"/tmp/../x", "/tmp/../x"},
        {"~other/x", "/work/p/~other/x"},
    };
    for (const auto& [path, resolved] : cases) EXPECT_EQ(bundle.resolve(path), fs::path(resolved)) << path;

    EXPECT_EQ(bundle.outputRoot(), fs::path("/work/p/captures"));
    bundle.project.output = "/tmp/out";  // a bundle sees edits at once
    EXPECT_EQ(bundle.outputRoot(), fs::path("/tmp/out"));

    bundle.project.states["signed-in"] = StateReference{"states/signed-in"};
    EXPECT_EQ(bundle.stateFolder("signed-in"), fs::path("/work/p/states/signed-in"));
    EXPECT_EQ(errorOf([&] { bundle.stateFolder("signed-out"); }), VeltrixError::unknownName("state", "signed-out"));
}

TEST(ProjectBundlePaths, HomeFallsBackToThePasswordDatabase) {
    std::optional<ScopedHome> home(std::in_place, "/somewhere");
    EXPECT_EQ(homeFolder(), fs::path("/somewhere"));
    ::unsetenv("HOME");
    const passwd* entry = ::getpwuid(::getuid());
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(homeFolder(), fs::path(entry->pw_dir));
}

TEST_F(ProjectBundleTest, AppBuildOnlyInsideTheFolderAndWithInfoPlist) {
    const fs::path root = dir() / "p";
    fs::create_directories(root / "Build/MyApp.app");
    fs::create_directories(dir() / "outside/Out.app");
    writeBytes(dir() / "outside/Out.app/Info.plist", "<plist/>");
    fs::create_directory_symlink(dir() / "outside", root / "Linked");
    // With an Info.plist in the project folder itself, the "." case can't be refused for lacking
    // one. Out.app has one too, so only its location rules it out.
    writeBytes(root / "Info.plist", "<plist/>");

    ProjectBundle bundle{root, veltrix::testing::minimalProject()};
    EXPECT_EQ(bundle.appBuild(), std::nullopt);  // no build named
    const auto buildAt = [&](const char* build) {
        bundle.project.app.build = build;
        return bundle.appBuild();
    };
    EXPECT_EQ(buildAt("Build/MyApp.app"), std::nullopt);  // not an app bundle yet
    writeBytes(root / "Build/MyApp.app/Info.plist", "<plist/>");
    EXPECT_EQ(buildAt("Build/MyApp.app"), root / "Build/MyApp.app");
    EXPECT_EQ(buildAt("Linked/Out.app"), std::nullopt);  // the written path lies inside, the folder does not
    EXPECT_EQ(buildAt("../outside/Out.app"), std::nullopt);
    EXPECT_EQ(buildAt("."), std::nullopt);  // the project folder itself
    EXPECT_EQ(buildAt("Build/Missing.app"), std::nullopt);
}
