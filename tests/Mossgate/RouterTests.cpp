#include "Mossgate/MossgateApp/Router.h"

#include "QtPrinters.h"

#include <gtest/gtest.h>

using namespace mossgate;

namespace {

struct Expected {
    const char* link;
    Tab tab;
    std::vector<QString> garden;  // plant ids on the Garden stack afterwards
    bool journalEmptied;
};

// Every case starts from the Shop tab with Fig pushed on Garden and an entry
// pushed on Journal, so "unchanged" and "emptied" can be told apart.
Navigation start() {
    Navigation n;
    n.tab = Tab::shop;
    n.gardenPath = {*Garden::plant("fig")};
    n.journalPath = {Garden::journal().front()};
    return n;
}

}  // namespace

TEST(Router, HostsDecideTabAndStacks) {
    const Expected cases[] = {
        {"mossgate://today", Tab::today, {"fig"}, false},
        {"mossgate://garden", Tab::garden, {}, false},
        {"mossgate://plant/monty", Tab::garden, {"monty"}, false},
        {"mossgate://plant/anything/monty", Tab::garden, {"monty"}, false},
        {"mossgate://plant/monty/", Tab::garden, {"monty"}, false},
        {"mossgate://plant/rose", Tab::garden, {}, false},
        {"mossgate://plant/Monty", Tab::garden, {}, false},
        {"mossgate://plant", Tab::garden, {}, false},
        {"mossgate://schedule", Tab::schedule, {"fig"}, false},
        {"mossgate://journal", Tab::journal, {"fig"}, true},
        {"mossgate://shop?x=1#top", Tab::shop, {"fig"}, false},
        {"other-scheme://plant/luna", Tab::garden, {"luna"}, false},
        {"mossgate://user@today:8080/x", Tab::today, {"fig"}, false},
        // Hosts that name no screen, and links without a host, change nothing.
        {"mossgate://Today", Tab::shop, {"fig"}, false},
        {"mossgate://settings", Tab::shop, {"fig"}, false},
        {"mossgate:today", Tab::shop, {"fig"}, false},
        {"mossgate:///today", Tab::shop, {"fig"}, false},
        {"not a link", Tab::shop, {"fig"}, false},
        {"", Tab::shop, {"fig"}, false},
    };
    for (const Expected& c : cases) {
        SCOPED_TRACE(c.link);
        Navigation n = start();
        open(QString::fromUtf8(c.link), n);
        EXPECT_EQ(n.tab, c.tab);
        std::vector<QString> ids;
        for (const Plant& p : n.gardenPath) ids.push_back(p.id);
        EXPECT_EQ(ids, c.garden);
        EXPECT_EQ(n.journalPath.empty(), c.journalEmptied);
    }
}

TEST(Router, LinksApplyInArrivalOrder) {
    Navigation n;
    open(QStringLiteral("mossgate://plant/monty"), n);
    open(QStringLiteral("mossgate://journal"), n);
    EXPECT_EQ(n.tab, Tab::journal);
    ASSERT_EQ(n.gardenPath.size(), 1u);
    EXPECT_EQ(n.gardenPath[0].id, "monty");
    open(QStringLiteral("mossgate://garden"), n);
    EXPECT_TRUE(n.gardenPath.empty());
}
