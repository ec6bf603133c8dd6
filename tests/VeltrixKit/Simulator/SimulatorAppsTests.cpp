#include "VeltrixKit/Simulator/SimulatorApps.h"
#include "tests/VeltrixKit/Simulator/PlistFiles.h"
#include "tests/VeltrixKit/Simulator/TempFolder.h"

#include <gtest/gtest.h>

using namespace veltrix;
using namespace veltrix::fixtures;

TEST(InstalledApp, ReadsVersionBuildAndTheNameTheHomeScreenShows) {
    TempFolder folder;
    struct Case {
        std::string body;
        InstalledApp expected;
    };
    std::vector<Case> cases{
        {key("CFBundleName", "Short"), {std::nullopt, std::nullopt, "Short"}},
        {key("CFBundleName", "Short") + key("CFBundleDisplayName", "Shown"), {std::nullopt, std::nullopt, "Shown"}},
        {key("CFBundleName", "Short") + "<key>CFBundleDisplayName</key><integer>3</integer>",
         {std::nullopt, std::nullopt, "Short"}},
        {"<key>CFBundleShortVersionString</key><real>1.5</real>" + key("CFBundleVersion", " 7 "),
         {std::nullopt, " 7 ", std::nullopt}},
        {"", {}},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        auto file = folder / (std::to_string(i) + ".plist");
        writePlist(file, cases[i].body);
        EXPECT_EQ(InstalledApp::fromPlist(file), cases[i].expected) << i;
    }
    std::ofstream(folder / "corrupt.plist") << "not a plist <<<";
    EXPECT_EQ(InstalledApp::fromPlist(folder / "corrupt.plist"), std::nullopt);
    EXPECT_EQ(InstalledApp::fromPlist(folder / "missing.plist"), std::nullopt);
}

TEST(SimulatorApps, FindsUserAppsByTheirContainerIdentifier) {
    TempFolder root;
    addUserApp(
        root.path(), "U", "c1", "com.example.notes",
        key("CFBundleShortVersionString", "2.0") + key("CFBundleVersion", "9") + key("CFBundleDisplayName", "Notes"));
    auto corrupt = addUserApp(root.path(), "U", "c2", "com.example.broken", "");
    std::ofstream(corrupt / "Info.plist") << "garbage";
    SimulatorApps apps{root.path()};

    EXPECT_EQ(apps.installed("com.example.notes", "U"), (InstalledApp{"2.0", "9", "Notes"}));
    EXPECT_EQ(apps.installed("com.example.broken", "U"), InstalledApp{});
    EXPECT_EQ(apps.installed("com.example.Notes", "U"), std::nullopt);
    EXPECT_EQ(apps.installed("com.example.notes", "other-udid"), std::nullopt);

    auto all = apps.userApps("U");
    EXPECT_EQ(all.size(), 2u);
    EXPECT_EQ(all["com.example.broken"], InstalledApp{});
    EXPECT_TRUE(apps.userApps("other-udid").empty());
}

TEST(SimulatorApps, AMatchingContainerWithoutAppEndsTheSearch) {
    TempFolder root;
    auto folder = root / "U/data/Containers/Bundle/Application/only-meta";
    writePlist(folder / ".com.apple.mobile_container_manager.metadata.plist", key("MCMMetadataIdentifier", "com.x"));
    SimulatorApps apps{root.path()};
    EXPECT_EQ(apps.installed("com.x", "U"), std::nullopt);
    EXPECT_TRUE(apps.userApps("U").empty());
}

TEST(SimulatorApps, SystemAppsComeFromTheRuntimeFirst) {
    TempFolder root;
    writePlist(root / "runtime/Applications/MobileSafari.app/Info.plist",
               key("CFBundleIdentifier", "com.apple.mobilesafari") + key("CFBundleName", "Safari"));
    addUserApp(root / "devices", "U", "c", "com.apple.mobilesafari", key("CFBundleName", "User copy"));
    SimulatorApps apps{root / "devices"};
    std::string runtime = (root / "runtime").string();

    EXPECT_EQ(apps.installed("com.apple.mobilesafari", "U", runtime)->name, "Safari");
    EXPECT_EQ(apps.installed("com.apple.mobilesafari", "U")->name, "User copy");
    EXPECT_EQ(apps.installed("com.apple.mobilesafari", "nobody", runtime)->name, "Safari");
    EXPECT_EQ(apps.installed("com.apple.mobilesafari", "nobody"), std::nullopt);
    // A user app is never looked for in the runtime.
    writePlist(root / "runtime/Applications/Other.app/Info.plist", key("CFBundleIdentifier", "org.other"));
    EXPECT_EQ(apps.installed("org.other", "nobody", runtime), std::nullopt);
    EXPECT_EQ(apps.userApps("U").size(), 1u);
}
