// The stand-in developer tools without a running app: listings, device
// lifecycle, containers, copies, compiles and link routing.

#include "StandIns/Tool/Plist.h"
#include "ToolTestSupport.h"

#include <QElapsedTimer>
#include <QImageReader>
#include <QTemporaryDir>
#include <QUuid>

#include <dlfcn.h>

namespace standin::test {
namespace {

using Tool = ToolFixture;

// Has to match the CFBundleIdentifier that makeFixtureApp writes, as the tests look up the
// installed app by it.
const QString fixtureId = QStringLiteral("dev.veltrix.fixture");

// An app bundle with a URL scheme, a link domain and an app group, whose
// executable is a program that ends at once.
QString makeFixtureApp(const QString& folder) {
    // The bundle lies inside the caller's folder, so a QTemporaryDir passed for it has to live
    // until the last use of the path.
    const QString app = folder + QStringLiteral("/Fixture.app");
    QDir().mkpath(app);
    QFile info(app + QStringLiteral("/Info.plist"));
    EXPECT_TRUE(info.open(QIODevice::WriteOnly));
    info.write(R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
<key>CFBundleIdentifier</key><string>dev.veltrix.fixture</string>
<key>CFBundleExecutable</key><string>Fixture</string>
<key>CFBundleDisplayName</key><string>Fixture</string>
<key>CFBundleShortVersionString</key><string>2.0</string>
<key>CFBundleVersion</key><string>7</string>
<key>CFBundleURLTypes</key><array><dict><key>CFBundleURLSchemes</key><array><string>fixture</string></array></dict></array>
</dict></plist>)");
    info.close();
    // Has to carry the name that CFBundleExecutable gives, as an install is refused when that file
    // is missing.
    QFile::copy(QStringLiteral("/bin/true"), app + QStringLiteral("/Fixture"));
    QFile ent(app + QStringLiteral("/standin.entitlements"));
    EXPECT_TRUE(ent.open(QIODevice::WriteOnly));
    // The domain keeps its mode suffix, which codesign has to print unchanged and link routing has
    // to cope with. The file is written out when ent goes out of scope, before the caller gets to
    // use the bundle.
    ent.write(R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
<key>com.apple.developer.associated-domains</key><array><string>applinks:fixture.example?mode=developer</string></array>
<key>com.apple.security.application-groups</key><array><string>group.dev.veltrix.fixture</string></array>
</dict></plist>)");
    return app;
}

// Output that is not JSON gives an empty object, so the lists taken from it are empty and the
// callers' checks on size or content fail.
QJsonObject listing(Tool& t, const char* what) {
    const ToolRun r = t.ok(QStringLiteral("xcrun"), {QStringLiteral("simctl"), QStringLiteral("list"),
                                                     QLatin1String(what), QStringLiteral("-j")});
    return QJsonDocument::fromJson(r.out).object();
}

TEST_F(Tool, FreshDeviceSetHasOneShutDownSimulatorPerDeviceTypeOnTheNewestRuntime) {
    const ToolRun r = ok(QStringLiteral("xcrun"), {"simctl", "list", "devices", "available", "-j"});
    const QJsonObject devices = QJsonDocument::fromJson(r.out).object().value("devices").toObject();
    ASSERT_TRUE(devices.contains("com.apple.CoreSimulator.SimRuntime.iOS-17-5"));
    const QJsonArray newest = devices.value("com.apple.CoreSimulator.SimRuntime.iOS-18-2").toArray();
    const QJsonArray types = listing(*this, "devicetypes").value("devicetypes").toArray();
    // Equal counts stand for one simulator per device type; the names are then checked for one
    // phone and one tablet. It also keeps an empty list from passing the loop unseen.
    ASSERT_EQ(newest.size(), types.size());
    QStringList names;
    for (const QJsonValue& d : newest) {
        EXPECT_EQ(d["state"].toString(), "Shutdown");
        EXPECT_FALSE(d["udid"].toString().isEmpty());
        EXPECT_TRUE(d["deviceTypeIdentifier"].toString().startsWith("com.apple.CoreSimulator.SimDeviceType."));
        names << d["name"].toString();
    }
    EXPECT_TRUE(names.contains("iPhone 16 Pro Max"));
    EXPECT_TRUE(names.contains("iPad Pro 13-inch (M4)"));
}

TEST_F(Tool, RuntimesNameThemselvesFromTheirIdentifierAndHoldSafari) {
    // At least two runtimes are asked for, so the loop below cannot pass with nothing to look at.
    const QJsonArray runtimes = listing(*this, "runtimes").value("runtimes").toArray();
    ASSERT_GE(runtimes.size(), 2);
    for (const QJsonValue& r : runtimes) {
        const QString id = r["identifier"].toString();
        // The last part of the identifier holds name and version:
        // com.apple.CoreSimulator.SimRuntime.iOS-18-2 gives iOS-18-2. Cut at its first dash, with
        // the later dashes turned into dots, it becomes iOS 18.2, and what follows the space,
        // 18.2, is the version.
        QString expected = id.section('.', -1);
        expected = expected.section('-', 0, 0) + ' ' + expected.section('-', 1).replace('-', '.');
        EXPECT_EQ(r["name"].toString(), expected);
        EXPECT_EQ(r["version"].toString(), expected.section(' ', 1));
        EXPECT_TRUE(r["isAvailable"].toBool());
        EXPECT_FALSE(r["supportedDeviceTypes"].toArray().isEmpty());
        EXPECT_FALSE(r["supportedDeviceTypes"][0]["identifier"].toString().isEmpty());
        // The runtime root is a real folder, so a caller that follows the path finds the browser's
        // Info.plist in it.
        const Plist safari = Plist::readFile(r["runtimeRoot"].toString() + "/Applications/MobileSafari.app/Info.plist");
        EXPECT_EQ(plistString(safari.get(), "CFBundleIdentifier").value_or(""), "com.apple.mobilesafari");
    }
}

TEST_F(Tool, DeviceTypesGiveTheirScreenInPixelsThroughTheirBundle) {
    struct Case {
        const char* name;
        const char* family;
        int width, height;
    };
    const Case cases[] = {{"iPhone 16 Pro Max", "iPhone", 1320, 2868}, {"iPad Pro 13-inch (M4)", "iPad", 2064, 2752}};
    const QJsonArray types = listing(*this, "devicetypes").value("devicetypes").toArray();
    for (const Case& c : cases) {
        const QJsonObject type = findNode(types, "name", c.name);
        ASSERT_FALSE(type.isEmpty()) << c.name;
        EXPECT_EQ(type["productFamily"].toString(), c.family);
        EXPECT_TRUE(type["minRuntimeVersion"].isDouble());
        // The listing itself gives no size in pixels: it names a bundle, and the capabilities file
        // in there holds the displays.
        const Plist caps = Plist::readFile(type["bundlePath"].toString() + "/Contents/Resources/capabilities.plist");
        // The node belongs to the tree that caps holds, so caps has to outlive it. The first
        // display is the one looked at.
        plist_t display =
            plist_array_get_item(plist_dict_get_item(plist_dict_get_item(caps.get(), "capabilities"), "displays"), 0);
        EXPECT_EQ(plistInteger(display, "width").value_or(0), c.width) << c.name;
        EXPECT_EQ(plistInteger(display, "height").value_or(0), c.height) << c.name;
    }
}

TEST_F(Tool, BootAndShutdownReportTheStateTheyFind) {
    const QString udid = createDevice();
    // A text that is no UUID parses to a null one, so this checks the form of the id that create
    // prints.
    EXPECT_FALSE(QUuid::fromString(udid).isNull()) << udid.toStdString();
    // The listing groups devices by runtime, so finding the new one under iOS 18.2 also shows
    // which runtime it was created for.
    const QJsonObject listed = findNode(listing(*this, "devices")
                                            .value("devices")
                                            .toObject()
                                            .value("com.apple.CoreSimulator.SimRuntime.iOS-18-2")
                                            .toArray(),
                                        "udid", udid);
    EXPECT_EQ(listed["name"].toString(), "Test iPhone 16 Pro Max");
    EXPECT_EQ(listed["state"].toString(), "Shutdown");

    ok("xcrun", {"simctl", "boot", udid});
    // The second boot is meant to fail, so it goes through simctl, which hands back status and
    // error text, and not through ok, which is for runs that have to succeed.
    const ToolRun again = simctl({"boot", udid});
    EXPECT_NE(again.status, 0);
    EXPECT_TRUE(again.errText().contains("current state: Booted")) << again.errText().toStdString();
    ok("xcrun", {"simctl", "bootstatus", udid, "-b"});
    EXPECT_EQ(state(udid)["state"].toString(), "Booted");

    ok("xcrun", {"simctl", "shutdown", udid});
    // Same rule the other way round: shutting down a device that is already down is an error that
    // names the state it found.
    const ToolRun down = simctl({"shutdown", udid});
    EXPECT_NE(down.status, 0);
    EXPECT_TRUE(down.errText().contains("current state: Shutdown")) << down.errText().toStdString();
}

TEST_F(Tool, BootstatusWithBootsAShutDownDeviceAndWaitsForASlowBoot) {
    const QString udid = createDevice();
    QElapsedTimer timer;
    // Started after the device is made, so the time of creating it does not count towards the 900
    // milliseconds.
    timer.start();
    // No boot comes before this call: the -b option has to start the device itself, and the
    // command may not return before the slowed boot is done.
    ok("xcrun", {"simctl", "bootstatus", udid, "-b"}, {{"LUMENO_STANDIN_SLOW_BOOT", "1"}});
    EXPECT_GE(timer.elapsed(), 900);
    EXPECT_EQ(state(udid)["state"].toString(), "Booted");
}

TEST_F(Tool, RefusesWhatItCannotDoWithASentence) {
    const QString udid = createDevice();
    // The field says holds a piece of the error text and not all of it, so the wording around it
    // may change.
    struct Case {
        QString tool;
        QStringList args;
        QString says;
    };
    // The device is created but never booted, which is what makes the install case fail with its
    // state. Ids of the wrong form, an unknown id of the right form and a path in place of an id
    // all end as an invalid device. The touch case has a comma as decimal sign, which has to be
    // refused and not cut down to 1.
    const Case cases[] = {
        {"xcrun", {"simctl", "frobnicate"}, "frobnicate"},
        {"xcrun", {"simctl", "boot", "not-a-device"}, "Invalid device: not-a-device"},
        {"xcrun", {"simctl", "boot", "00000000-0000-0000-0000-000000000000"}, "Invalid device"},
        {"xcrun", {"simctl", "install", "../../etc", "/tmp"}, "Invalid device: ../../etc"},
        {"xcrun", {"simctl", "create", "X", "iPhone 99", "iOS 18.2"}, "Invalid device type: iPhone 99"},
        {"xcrun", {"simctl", "install", udid, "/tmp"}, "current state: Shutdown"},
        {"xcrun", {"simctl", "status_bar", udid, "override", "--wifiBars", "5"}, "wifiBars"},
        {"xcrun", {"simctl", "status_bar", udid, "override", "--colour", "red"}, "--colour"},
        {"xcrun", {"frobnicate"}, "frobnicate"},
        {"axe", {"describe-ui", "--udid", "nope"}, "Invalid device: nope"},
        {"axe", {"touch", "-x", "1,5", "-y", "2", "--udid", udid}, "1,5"},
        {"axe", {"levitate"}, "levitate"},
        {"codesign", {"-d", "--entitlements", ":-", home() + "/Missing.app"}, "No such file"},
        {"ditto", {home() + "/missing", home() + "/copy"}, "No such file"},
    };
    for (const Case& c : cases) {
        // Each refusal needs both a failing status and its reason on the error stream, as callers
        // may look at either.
        const ToolRun r = run(c.tool, c.args);
        EXPECT_NE(r.status, 0) << c.args.join(' ').toStdString();
        EXPECT_TRUE(r.errText().contains(c.says))
            << c.args.join(' ').toStdString() << ": " << r.errText().toStdString();
    }
}

TEST_F(Tool, StatusBarOverridesAccumulateUntilCleared) {
    const QString udid = bootedDevice();
    // The empty operator name is a value of its own: it has to be stored as an empty text and not
    // dropped as if it had not been given.
    ok("xcrun", {"simctl", "status_bar", udid, "override", "--dataNetwork", "5g", "--operatorName", ""});
    ok("xcrun", {"simctl", "status_bar", udid, "override", "--time", "2026-01-13T09:41:00.000Z"});
    ok("xcrun", {"simctl", "status_bar", udid, "override", "--batteryLevel", "50"});
    // Each of the three commands sets different keys, so finding all four at once shows that a
    // later override leaves the earlier ones in place. The whole object is compared, so an extra
    // key fails too. Values are kept as text, the battery level as well.
    const QJsonObject bar = state(udid)["statusBar"].toObject();
    EXPECT_EQ(bar, (QJsonObject{{"dataNetwork", "5g"},
                                {"operatorName", ""},
                                {"time", "2026-01-13T09:41:00.000Z"},
                                {"batteryLevel", "50"}}));
    ok("xcrun", {"simctl", "status_bar", udid, "clear"});
    EXPECT_TRUE(state(udid)["statusBar"].toObject().isEmpty());
}

TEST_F(Tool, AppearanceAndTextSizeLandInTheDeviceState) {
    const QString udid = bootedDevice();
    ok("xcrun", {"simctl", "ui", udid, "appearance", "dark"});
    ok("xcrun", {"simctl", "ui", udid, "content_size", "accessibility-extra-extra-extra-large"});
    EXPECT_EQ(state(udid)["appearance"].toString(), "dark");
    EXPECT_EQ(state(udid)["contentSize"].toString(), "accessibility-extra-extra-extra-large");
    // A size name outside the known ones is refused and not stored as it comes.
    EXPECT_NE(simctl({"ui", udid, "content_size", "huge"}).status, 0);
}

TEST_F(Tool, InstallLaysOutContainersAndAReinstallKeepsTheData) {
    const QString udid = bootedDevice();
    QTemporaryDir build;
    const QString app = makeFixtureApp(build.path());
    ok("xcrun", {"simctl", "install", udid, app});

    const QString bundle = ok("xcrun", {"simctl", "get_app_container", udid, fixtureId, "app"}).outText().trimmed();
    EXPECT_TRUE(bundle.startsWith(deviceDir(udid) + "/data/Containers/Bundle/Application/")) << bundle.toStdString();
    EXPECT_TRUE(bundle.endsWith("/Fixture.app"));
    // The metadata file lies beside the bundle, in the container folder around it, and ties that
    // folder to the app id.
    const Plist meta =
        Plist::readFile(QFileInfo(bundle).path() + "/.com.apple.mobile_container_manager.metadata.plist");
    EXPECT_EQ(plistString(meta.get(), "MCMMetadataIdentifier").value_or(""), fixtureId);
    EXPECT_EQ(plistString(Plist::readFile(bundle + "/Info.plist").get(), "CFBundleVersion").value_or(""), "7");

    const QString data = ok("xcrun", {"simctl", "get_app_container", udid, fixtureId, "data"}).outText().trimmed();
    EXPECT_TRUE(data.startsWith(deviceDir(udid) + "/data/Containers/Data/Application/"));
    // This file is the witness for the second install further down: it has to be there still
    // afterwards.
    writeFile(data + "/Documents/notes.txt", "kept");

    // Each group is one line of id, tab and folder. The fixture has one group, so the trimmed text
    // splits into exactly two pieces.
    const QString groups = ok("xcrun", {"simctl", "get_app_container", udid, fixtureId, "groups"}).outText();
    ASSERT_TRUE(groups.endsWith('\n'));
    const QStringList line = groups.trimmed().split('\t');
    ASSERT_EQ(line.size(), 2) << groups.toStdString();
    EXPECT_EQ(line[0], "group.dev.veltrix.fixture");
    EXPECT_TRUE(line[1].startsWith(deviceDir(udid) + "/data/Containers/Shared/AppGroup/"));
    EXPECT_TRUE(QFileInfo(line[1]).isDir());

    // The same bundle again: the data container has to keep its path and its files.
    ok("xcrun", {"simctl", "install", udid, app});
    EXPECT_EQ(ok("xcrun", {"simctl", "get_app_container", udid, fixtureId, "data"}).outText().trimmed(), data);
    EXPECT_TRUE(QFile::exists(data + "/Documents/notes.txt"));
    // One folder left means that the second install took the place of the first bundle and did not
    // add another beside it.
    EXPECT_EQ(QDir(deviceDir(udid) + "/data/Containers/Bundle/Application")
                  .entryList(QDir::Dirs | QDir::NoDotAndDotDot)
                  .size(),
              1);

    // An app that was never installed has no container to name, and ending it gives the same words
    // as ending an app that is not running.
    EXPECT_NE(simctl({"get_app_container", udid, "dev.veltrix.absent", "data"}).status, 0);
    EXPECT_NE(simctl({"terminate", udid, "dev.veltrix.absent"}).errText().indexOf("found nothing to terminate"), -1);
}

TEST_F(Tool, InstallRefusesABundleWithoutAnExecutable) {
    const QString udid = bootedDevice();
    QTemporaryDir build;
    const QString app = makeFixtureApp(build.path());
    // Info.plist still names Fixture as the executable, so the bundle now points at a file that is
    // not there.
    QFile::remove(app + "/Fixture");
    const ToolRun r = simctl({"install", udid, app});
    EXPECT_NE(r.status, 0);
    EXPECT_TRUE(r.errText().contains("CFBundleExecutable")) << r.errText().toStdString();
    // A refused install may leave nothing behind that a later lookup would take for an installed
    // app.
    EXPECT_NE(simctl({"get_app_container", udid, fixtureId}).status, 0);
}

TEST_F(Tool, CodesignPrintsTheBundlesEntitlements) {
    QTemporaryDir build;
    const QString app = makeFixtureApp(build.path());
    // The lone dash after the colon sends the entitlements to standard output, where they are
    // parsed as a property list.
    const ToolRun r = ok("codesign", {"-d", "--entitlements", ":-", app});
    const Plist ent = Plist::parse(r.out);
    EXPECT_EQ(plistStrings(ent.get(), "com.apple.developer.associated-domains"),
              QStringList{"applinks:fixture.example?mode=developer"});
    // A bundle without entitlements is no error: the command succeeds and prints nothing.
    QFile::remove(app + "/standin.entitlements");
    EXPECT_TRUE(ok("codesign", {"-d", "--entitlements", ":-", app}).out.isEmpty());
}

TEST_F(Tool, DittoCopiesAWholeFolderIntoMissingParents) {
    writeFile(home() + "/src/a.txt", "alpha");
    // The length is given because the first byte is zero, which would otherwise end the text at
    // once and leave the file empty.
    writeFile(home() + "/src/deep/er/b.bin", QByteArray("\0\1\2", 3));
    QFile::link("a.txt", home() + "/src/link");
    // The target exists already and holds a file of its own, so the copy has to merge into it:
    // what the source lacks stays there.
    writeFile(home() + "/dst/x/y/stale.txt", "stays");
    ok("ditto", {home() + "/src", home() + "/dst/x/y"});
    QFile a(home() + "/dst/x/y/a.txt"), b(home() + "/dst/x/y/deep/er/b.bin");
    ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    EXPECT_EQ(a.readAll(), "alpha");
    EXPECT_EQ(b.readAll(), QByteArray("\0\1\2", 3));
    // The link holds the bare name a.txt, and symLinkTarget resolves that from the folder the link
    // is in. It leads to the copied file if the link was copied as it is, and to the source folder
    // if it was rewritten to a full path there.
    EXPECT_EQ(QFileInfo(home() + "/dst/x/y/link").symLinkTarget(),
              QFileInfo(home() + "/dst/x/y/a.txt").absoluteFilePath());
    EXPECT_TRUE(QFile::exists(home() + "/dst/x/y/stale.txt"));
}

TEST_F(Tool, ClangBuildsALinuxSharedLibraryFromTheSimulatorCompileLine) {
    writeFile(home() + "/answer.c",
              "#include <CoreFoundation/CoreFoundation.h>\nint standin_answer(void) { return 42; }\n");
    const QString out = home() + "/answer.dylib";
    // The line keeps the Apple flags a simulator build uses, with two architectures and a
    // framework, and the result still has to be a library this Linux process can load.
    ok("xcrun", {"-sdk", "iphonesimulator", "clang", "-dynamiclib", "-O2", "-arch", "arm64", "-arch", "x86_64",
                 "-mios-simulator-version-min=15.0", "-framework", "CoreFoundation", "-o", out, home() + "/answer.c"});
    // RTLD_NOW resolves the functions the library needs at load, so one that is missing shows up
    // here and not at a later call. RTLD_LOCAL keeps its names out of the test program.
    void* lib = dlopen(QFile::encodeName(out).constData(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    auto* answer = reinterpret_cast<int (*)()>(dlsym(lib, "standin_answer"));
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer(), 42);
    // Comes after the last call through answer, which points into the library's code.
    dlclose(lib);

    writeFile(home() + "/broken.c", "this is not C");
    // A compile error has to come through xcrun as a failing status.
    EXPECT_NE(run("xcrun",
                  {"-sdk", "iphonesimulator", "clang", "-dynamiclib", "-o", home() + "/b.dylib", home() + "/broken.c"})
                  .status,
              0);
}

TEST_F(Tool, XcodeQueriesAnswerAsASelectedXcodeDoes) {
    // Reading the lines with value gives an empty text for a missing one, so short output fails
    // the check and does not end the test program.
    const QStringList version = ok("xcrun", {"xcodebuild", "-version"}).outText().split('\n');
    EXPECT_TRUE(version.value(0).startsWith("Xcode "));
    EXPECT_TRUE(version.value(1).startsWith("Build version "));
    ok("xcrun", {"xcodebuild", "-license", "check"});
    EXPECT_TRUE(ok("xcode-select", {"-p"}).outText().contains(".app"));
    ok("xcrun", {"simctl", "help"});
}

TEST_F(Tool, TheXcodeSwitchPlaysAMacWhoseXcodeIsNotReady) {
    // The switch is handed to a single run, so no state carries over from one case to the next.
    const auto selected = [&](const char* state) {
        return run("xcode-select", {"-p"}, {{"LUMENO_STANDIN_XCODE", state}});
    };
    // With no Xcode chosen the path query fails and standard output stays empty, so a caller
    // cannot take a message for a path.
    const ToolRun missing = selected("missing");
    EXPECT_NE(missing.status, 0);
    EXPECT_TRUE(missing.out.isEmpty());
    const ToolRun tools = selected("command-line-tools");
    // Here the query succeeds, but the path has no .app in it, which is how a caller tells the
    // command line tools from a full Xcode.
    EXPECT_EQ(tools.status, 0);
    EXPECT_EQ(tools.outText(), "/Library/Developer/CommandLineTools\n");
    const ToolRun unlicensed = selected("unlicensed");
    EXPECT_TRUE(unlicensed.outText().contains(".app"));
    // An unlicensed Xcode still gives its path; the licence check is the place where it shows. A
    // missing one is the reverse: the path query fails while the licence check passes, so a caller
    // has to ask both.
    EXPECT_NE(run("xcrun", {"xcodebuild", "-license", "check"}, {{"LUMENO_STANDIN_XCODE", "unlicensed"}}).status, 0);
    EXPECT_EQ(run("xcrun", {"xcodebuild", "-license", "check"}, {{"LUMENO_STANDIN_XCODE", "missing"}}).status, 0);
}

TEST_F(Tool, WebLinksNoAppClaimsOpenInTheBrowser) {
    const QString udid = bootedDevice();
    ok("xcrun", {"simctl", "openurl", udid, "https://elsewhere.example/page"});
    const QJsonObject front = describe(udid).at(0).toObject();
    EXPECT_EQ(front["type"].toString(), "Application");
    EXPECT_EQ(front["AXLabel"].toString(), "Safari");
    // The browser has a row of its own like an installed app, although the test installed nothing.
    EXPECT_TRUE(ok("xcrun", {"simctl", "spawn", udid, "launchctl", "list"})
                    .outText()
                    .contains("UIKitApplication:com.apple.mobilesafari["));
    ok("xcrun", {"simctl", "terminate", udid, "com.apple.mobilesafari"});
    // Once ended, the browser leaves the list altogether, unlike an installed app, whose row stays
    // with a dash in place of the process id.
    EXPECT_FALSE(ok("xcrun", {"simctl", "spawn", udid, "launchctl", "list"}).outText().contains("mobilesafari"));
    EXPECT_TRUE(simctl({"terminate", udid, "com.apple.mobilesafari"}).errText().contains("found nothing to terminate"));
    // With the browser gone the system's home screen is in front again.
    EXPECT_EQ(describe(udid).at(0)["AXLabel"].toString(), "SpringBoard");
}

TEST_F(Tool, ClaimedSchemesAskFirstWithACancelThenOpenPrompt) {
    const QString udid = bootedDevice();
    QTemporaryDir build;
    ok("xcrun", {"simctl", "install", udid, makeFixtureApp(build.path())});
    ok("xcrun", {"simctl", "openurl", udid, "fixture://garden"});

    const QJsonArray tree = describe(udid);
    EXPECT_EQ(tree.at(0)["AXLabel"].toString(), "SpringBoard");
    const QJsonObject sheet = findNode(tree, "type", "Sheet");
    ASSERT_FALSE(sheet.isEmpty());
    // The app's display name stands in curly quotes, written as escapes so that they do not depend
    // on how the source is encoded.
    EXPECT_TRUE(sheet["AXLabel"].toString().contains("\u201CFixture\u201D"));
    QList<QJsonObject> buttons;
    // Counts the buttons whose frame lies inside the sheet, in the order of the tree. That order
    // matters: the first one is tapped as Cancel below.
    walk(sheet["children"].toArray(), [&](const QJsonObject& n) {
        if (n["type"].toString() == "Button" && rectOf(sheet).contains(rectOf(n))) buttons << n;
    });
    ASSERT_EQ(buttons.size(), 2);
    EXPECT_EQ(buttons[0]["AXLabel"].toString(), "Cancel");
    EXPECT_EQ(buttons[1]["AXLabel"].toString(), "Open");

    ok("xcrun", {"simctl", "io", udid, "screenshot", "--type=png", home() + "/prompt.png"});
    // The prompt is drawn at the device's full size. The reader takes the size from the image's
    // header without decoding the picture.
    EXPECT_EQ(QImageReader(home() + "/prompt.png").size(), QSize(1320, 2868));

    // Cancel has to take the prompt away, so a new read of the screen finds no sheet.
    tap(udid, rectOf(buttons[0]).center());
    EXPECT_TRUE(findNode(describe(udid), "type", "Sheet").isEmpty());
}

TEST_F(Tool, LinkRoutingFollowsTheBrowserAndUnknownSchemes) {
    const QString udid = bootedDevice();
    QTemporaryDir build;
    ok("xcrun", {"simctl", "install", udid, makeFixtureApp(build.path())});
    // The fixture claims this scheme and would bring up the prompt; with the switch set, the
    // browser takes the link and is in front at once.
    ok("xcrun", {"simctl", "openurl", udid, "fixture://garden"}, {{"LUMENO_STANDIN_BROWSER_STEALS", "1"}});
    EXPECT_EQ(describe(udid).at(0)["AXLabel"].toString(), "Safari");
    // A scheme that no app claims is an error that names the scheme, and does not fall back to the
    // browser as an unclaimed web link does.
    const ToolRun unknown = simctl({"openurl", udid, "nobody://here"});
    EXPECT_NE(unknown.status, 0);
    EXPECT_TRUE(unknown.errText().contains("nobody")) << unknown.errText().toStdString();
}

}  // namespace
}  // namespace standin::test
