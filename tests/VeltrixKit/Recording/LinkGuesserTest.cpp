/*
 * Checks how links to a screen are guessed and how a chosen link becomes the opening steps of a
 * flow. Known links, URL schemes and web domains give the bases; tapped elements and a title give
 * words, which are joined into paths. Candidates puts each path behind each base, in order, up to
 * a limit. Further tests cover where the bases come from: property lists of the app and the links
 * already used in flows.
 */
#include "VeltrixKit/Recording/LinkGuesser.h"
#include "VeltrixKit/Simulator/Plist.h"

#include <gtest/gtest.h>

using namespace veltrix;
using Strings = std::vector<std::string>;

namespace {

// Wraps a fragment in a full property list. It throws when that doesn't parse, so a broken fixture
// can't pass for an empty result.
Plist plist(const std::string& body) {
    auto parsed = Plist::parse(R"(<?xml version="1.0" encoding="UTF-8"?><plist version="1.0">)" + body + "</plist>");
    if (!parsed) throw std::runtime_error("bad fixture");
    return std::move(*parsed);
}

FlowStep launch(Strings arguments) { return FlowStep::launch(LaunchStep{std::move(arguments), {}}); }

}  // namespace

TEST(LinkGuesser, WorkedExample) {
    const LinkGuesser::Sources sources{{"app://plants/fig"}, {"app", "appauth"}, {}};
    const std::vector<ElementQuery> taps{ElementQuery{.label = "Garden"},
                                         ElementQuery{.identifier = "plant-card-basil", .label = "Basil, thirsty"}};
    // The label counts up to its comma and puts basil first. The identifier loses its middle word
    // card and adds plant/basil.
    EXPECT_EQ(LinkGuesser::words(taps[1]), (Strings{"basil", "plant/basil"}));
    EXPECT_EQ(LinkGuesser::paths(taps, "Basil"), (Strings{"basil", "plant/basil", "garden/plant/basil"}));
    EXPECT_EQ(
        LinkGuesser::candidates(sources, taps, "Basil", LinkGuesser::limit),
        (Strings{"app://plants/basil", "app://plants/plant/basil", "app://plants/garden/plant/basil", "app://basil",
                 "app://plant/basil", "app://garden/plant/basil", "appauth://basil", "appauth://plant/basil"}));
    EXPECT_TRUE(LinkGuesser::candidates(sources, taps, "Basil", 0).empty());
}

TEST(LinkGuesser, Bases) {
    const std::vector<ElementQuery> tap{ElementQuery{.identifier = "fern"}};
    auto from = [&](Strings known) { return LinkGuesser::candidates({known, {}, {}}, tap, std::nullopt, 8); };
    // The link has a single part, so that part is the one replaced.
    EXPECT_EQ(from({"app://today"}), (Strings{"app://fern"}));
    EXPECT_EQ(from({"https://example.com/plants/fig", "https://example.com"}),
              (Strings{"https://example.com/plants/fern"}));
    EXPECT_TRUE(from({"not a link", "//host/path/x"}).empty());
    EXPECT_EQ(LinkGuesser::candidates({{}, {}, {"example.com"}}, tap, std::nullopt, 8),
              (Strings{"https://example.com/fern"}));
    EXPECT_TRUE(LinkGuesser::candidates({{"app://x"}, {}, {}}, {}, std::nullopt, 8).empty());
    // The title alone is enough for a path, while having neither taps nor a title gives no
    // candidates.
    EXPECT_EQ(LinkGuesser::candidates({{"app://x"}, {}, {}}, {}, "Big Fern", 8), (Strings{"app://big-fern"}));
}

TEST(LinkGuesser, Words) {
    EXPECT_EQ(LinkGuesser::slug("Crème Brûlée"), "creme-brulee");
    // Five words are too many for a slug, and a text without letters or digits leaves nothing to
    // make one from.
    EXPECT_EQ(LinkGuesser::slug("one two three four five"), std::nullopt);
    EXPECT_EQ(LinkGuesser::slug("!!"), std::nullopt);
    EXPECT_EQ(LinkGuesser::slug("Straße 5"), "strasse-5");
    EXPECT_EQ(LinkGuesser::words(ElementQuery{.identifier = "Fern"}), (Strings{"fern"}));
    // Doubled separators leave no empty parts behind. Without a label the longer path comes first.
    EXPECT_EQ(LinkGuesser::words(ElementQuery{.identifier = "plant--card__Fern"}), (Strings{"plant/fern", "fern"}));
    // An empty label still counts as the label, so labelContains is not looked at. It is used when
    // there is no label, as in the next line.
    EXPECT_EQ(LinkGuesser::words(ElementQuery{.label = "", .labelContains = "Fern"}), Strings{});
    EXPECT_EQ(LinkGuesser::words(ElementQuery{.labelContains = "Big Fern"}), Strings{"big-fern"});
}

TEST(LinkGuesser, SchemesAndDomains) {
    const Plist info = plist(
        "<dict><key>CFBundleURLTypes</key><array>"
        "<dict><key>CFBundleURLSchemes</key><array><string>app</string><string>fb1234</string>"
        "<string>com.example.app</string><string>HTTP</string><string>FB1234</string></array></dict>"
        "<dict><key>CFBundleURLSchemes</key><string>odd</string></dict>"
        "<dict><key>CFBundleURLSchemes</key><array><string>app</string></array></dict>"
        "</array></dict>");
    // The match on fb1234 minds case, so FB1234 stays, but HTTP is dropped although it is in
    // capitals. The dotted bundle name and the entry that is not an array are left out too.
    // Duplicates are kept.
    EXPECT_EQ(LinkGuesser::ownSchemes(info.root()), (Strings{"app", "FB1234", "app"}));
    const Plist entitlements = plist(
        "<dict><key>com.apple.developer.associated-domains</key><array>"
        "<string>applinks:example.com?mode=developer</string><string>applinks:*.example.com</string>"
        "<string>webcredentials:example.com</string><string>applinks:shop.example.com</string>"
        "<string>applinks:</string></array></dict>");
    // The query after the domain is cut off. Wildcards, empty domains and services other than
    // applinks give nothing.
    EXPECT_EQ(LinkGuesser::linkDomains(entitlements.root()), (Strings{"example.com", "shop.example.com"}));
    EXPECT_TRUE(LinkGuesser::ownSchemes(plist("<array/>").root()).empty());
}

TEST(LinkGuesser, FlowLinks) {
    const LinkGuesser::Flows flows{
        {"b", {launch({"-open", "app://b", "-link", "app://x"}), FlowStep::openURL("app://c")}},
        {"a", {launch({"-link", "app://a", "-flag", "plain"}), FlowStep::tap({})}},
        {"c", {FlowStep::tap({})}},
    };
    // The links come in the order of the flow names, so those of a lead although b is written
    // first, and within a flow in the order of its steps.
    EXPECT_EQ(LinkGuesser::knownLinks(flows), (Strings{"app://a", "app://b", "app://x", "app://c"}));
    EXPECT_EQ(LinkGuesser::inferredLaunchArgument(flows), "-link");  // two against one
    const LinkGuesser::Flows tie{{"a", {launch({"-open", "app://1", "-link", "app://2"})}}};
    // Both arguments carry one link, and -link wins although -open stands first.
    EXPECT_EQ(LinkGuesser::inferredLaunchArgument(tie), "-link");
    EXPECT_EQ(LinkGuesser::inferredLaunchArgument({{"c", {FlowStep::tap({})}}}), std::nullopt);
}

TEST(LinkGuesser, OpeningSteps) {
    const LaunchStep start{{"-a", "1", "-link", "app://old", "-b"}, {{"K", "V"}}};
    EXPECT_EQ(LinkGuesser::steps("app://new", start, std::nullopt),
              (std::vector<FlowStep>{FlowStep::launch(start), FlowStep::openURL("app://new")}));
    // The old -link and its value are taken out and the new pair goes at the end. The other
    // arguments and the environment stay.
    EXPECT_EQ(LinkGuesser::steps("app://new", start, "-link"),
              (std::vector<FlowStep>{FlowStep::launch({{"-a", "1", "-b", "-link", "app://new"}, {{"K", "V"}}})}));
    // The last -link has no value after it, so it is not a pair to replace and stays where it is.
    EXPECT_EQ(LinkGuesser::steps("app://new", LaunchStep{{"-x", "-link"}, {}}, "-link"),
              (std::vector<FlowStep>{FlowStep::launch({{"-x", "-link", "-link", "app://new"}, {}})}));
    EXPECT_TRUE(LinkGuesser::isWebLink("https://example.com"));
    EXPECT_FALSE(LinkGuesser::isWebLink("app://x"));
}
