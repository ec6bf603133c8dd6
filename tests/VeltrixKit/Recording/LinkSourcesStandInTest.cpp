#include "VeltrixKit/Recording/FlowRecorder.h"
#include "tests/support/BuildPaths.h"
#include "tests/support/StandInHome.h"

#include <plist/plist.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

using namespace veltrix;

namespace {

const std::string testApp = veltrix::testing::buildPath("/tests/apps/TestApp.app");

// The test app again, its Info.plist binary with schemes of every kind, and entitlements beside it.
std::filesystem::path appWithLinks(const std::filesystem::path& folder, const std::string& entitlements) {
    const std::filesystem::path app = folder / "TestApp.app";
    std::filesystem::copy(testApp, app, std::filesystem::copy_options::recursive);
    // Each node set or appended below belongs to its container from then on, so freeing info at
    // the end frees the whole tree. The bytes from plist_to_bin are a separate allocation with
    // their own free.
    plist_t info = plist_new_dict();
    plist_dict_set_item(info, "CFBundleIdentifier", plist_new_string("dev.veltrix.testapp"));
    plist_dict_set_item(info, "CFBundleExecutable", plist_new_string("TestApp"));
    plist_dict_set_item(info, "CFBundleName", plist_new_string("TestApp"));
    plist_t schemes = plist_new_array();
    // Only testapp and FB4242 are expected back. Capitals make the difference for fb4242, but they
    // don't keep HTTPS in.
    for (const char* scheme : {"testapp", "fb4242", "dev.veltrix.testapp", "HTTPS", "FB4242"})
        plist_array_append_item(schemes, plist_new_string(scheme));
    plist_t type = plist_new_dict();
    plist_dict_set_item(type, "CFBundleURLSchemes", schemes);
    plist_t types = plist_new_array();
    plist_array_append_item(types, type);
    plist_dict_set_item(info, "CFBundleURLTypes", types);
    char* bytes = nullptr;
    uint32_t length = 0;
    plist_to_bin(info, &bytes, &length);
    std::ofstream(app / "Info.plist", std::ios::binary).write(bytes, length);
    std::free(bytes);
    plist_free(info);
    std::ofstream(app / "standin.entitlements") << entitlements;
    return app;
}

// Two of the four entries give a domain: garden.example.com, with ?mode=developer cut off, and
// shop.example.com. The wildcard and the webcredentials entry give none.
const char* entitlements = R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict><key>com.apple.developer.associated-domains</key><array>
<string>applinks:garden.example.com?mode=developer</string><string>applinks:*.example.com</string>
<string>webcredentials:garden.example.com</string><string>applinks:shop.example.com</string>
</array></dict></plist>)";

struct Sources : ::testing::Test {
    void SetUp() override {
        if (!veltrix::testing::StandInHome::available(testApp)) GTEST_SKIP() << "needs the stand-ins and the test app";
        mac.boot("Link sources", testApp);
        bundle.project.app.bundleID = "dev.veltrix.testapp";
        bundle.project.flows["open"] = {FlowStep::launch(LaunchStep{{"-link", "testapp://known"}, {}})};
    }
    LinkGuesser::Sources read() {
        FlowRecorder recorder(bundle, Cell{}, mac.simctl, nullptr);
        // The device is set by hand, so linkSources() works here without a prepare() first.
        recorder.device = SimulatorDevice{mac.udid, "Link sources", "Booted", "iOS 18.2", std::nullopt};
        return recorder.linkSources();
    }
    veltrix::testing::StandInHome mac;
    ProjectBundle bundle;
};

}  // namespace

TEST_F(Sources, SchemesAndDomainsOfTheInstalledApp) {
    mac.simctl.install(mac.udid, appWithLinks(mac.home.path().toStdString(), entitlements).string());
    EXPECT_EQ(read(), (LinkGuesser::Sources{
                          {"testapp://known"}, {"testapp", "FB4242"}, {"garden.example.com", "shop.example.com"}}));
}

TEST_F(Sources, OnlyKnownLinksWithoutAppOrSignature) {
    mac.simctl.install(mac.udid, appWithLinks(mac.home.path().toStdString(), "not a property list").string());
    EXPECT_EQ(read(), (LinkGuesser::Sources{{"testapp://known"}, {"testapp", "FB4242"}, {}}));
    // With no such app installed the schemes go too, while the known link stays because it comes
    // from the project's own flow.
    bundle.project.app.bundleID = "dev.veltrix.absent";
    EXPECT_EQ(read(), (LinkGuesser::Sources{{"testapp://known"}, {}, {}}));
}
