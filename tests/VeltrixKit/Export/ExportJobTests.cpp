// One export as both front ends run it: what the check tells, the writing
// from a check that checks again, and the folder a destination names.

#include "ExportFixture.h"

#include "VeltrixKit/Core/SafePaths.h"
#include "VeltrixKit/Project/VeltrixError.h"
#include "VeltrixKit/Records/RunLease.h"
#include "VeltrixKit/Records/SetUse.h"
#include "tests/support/OwnedBy.h"

#include <gtest/gtest.h>

#include <fstream>

#include <unistd.h>

namespace veltrix::exporttest {
namespace {

std::string thrown(const std::exception_ptr& failure) {
    if (!failure) return "";
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        return error.what();
    }
}

TEST(ExportJobTest, TheCheckTellsWhatStopsAnExport) {
    struct Case {
        std::string name;
        std::function<void(const ExportFixture&, ExportJob&)> edit;
        ExportJob::Pictures pictures;
        std::size_t items;
        std::vector<std::string> problems;
        bool missing;
        std::string failure;  // the start of what the listing threw
    };
    const std::string alpha = "en-US/phone-01-home.png: has an alpha channel";
    const auto seeThrough = [](const ExportFixture& f, ExportJob&) {
        writePNG(f.outputRoot() / ExportFixture::relative("en-US", "phone", "light", 0, "home"), 1320, 2868, 0, true);
    };
    // Work of another process that the export waits for, held for the case's check.
    std::optional<RunLease> run;
    std::optional<FolderLock> render;
    const std::string rendering = "store.t is being rendered now; try again when it's finished.";
    const std::vector<Case> cases{
        {"exportable", {}, ExportJob::Pictures::checked, 8, {}, false, ""},
        {"a run of the set at work",
         [&](const ExportFixture& f, ExportJob&) { run.emplace(RunLease::take("store", f.outputRoot())); },
         ExportJob::Pictures::checked,
         0,
         {"store is being captured now; try again when it's finished."},
         false,
         "Export stopped; nothing was written:\n  - store is being captured now; try again when it's finished."},
        {"a render of the template at work",
         [&](const ExportFixture& f, ExportJob& job) {
             put(f.root / "templates/t.json", R"({"schemaVersion": 1, "canvas": {"phone": [1320, 2868]}})");
             job.templateFile = f.root / "templates/t.json";
             fs::create_directories(f.outputRoot() / "store.t");
             render.emplace(f.outputRoot() / "store.t");
         },
         ExportJob::Pictures::checked,
         0,
         {rendering},
         false,
         "Export stopped; nothing was written:\n  - " + rendering},
        {"several appearances",
         [](const ExportFixture&, ExportJob& job) { job.appearance.reset(); },
         ExportJob::Pictures::checked,
         0,
         {"set store has several appearances; pick one with --appearance"},
         false,
         "Export stopped; nothing was written:\n  - set store has several appearances"},
        {"a see-through picture", seeThrough, ExportJob::Pictures::checked, 0, {alpha}, false, ""},
        {"the pictures left to the writing", seeThrough, ExportJob::Pictures::leftToWriting, 8, {}, false, ""},
        {"never rendered",
         [](const ExportFixture& f, ExportJob& job) {
             put(f.root / "templates/t.json", R"({"schemaVersion": 1, "canvas": {"phone": [1320, 2868]}})");
             job.templateFile = f.root / "templates/t.json";
         },
         ExportJob::Pictures::checked,
         0,
         {},
         true,
         "Nothing has been rendered with this template yet."},
    };
    for (const Case& c : cases) {
        ExportFixture f;
        ExportJob job = f.job();
        if (c.edit) c.edit(f, job);
        const ExportJob::Check check = job.check({}, c.pictures);
        EXPECT_EQ(check.items.size(), c.items) << c.name;
        EXPECT_EQ(check.problems, c.problems) << c.name;
        EXPECT_EQ(check.missing, c.missing) << c.name;
        EXPECT_FALSE(check.incomplete || check.rendersAreOld) << c.name;
        EXPECT_EQ(thrown(check.listingFailure).substr(0, c.failure.size()), c.failure) << c.name;
        EXPECT_EQ(!!check.listingFailure, !c.failure.empty()) << c.name;
        EXPECT_TRUE(check.preflight) << c.name << ": " << thrown(check.preflightFailure);
        run.reset();
        render.reset();
    }
}

// A framed folder rendered by a newer build is named, as render names it.
TEST(ExportJobTest, ANewerRenderManifestIsNamed) {
    ExportFixture f;
    ExportJob job = f.job();
    put(f.root / "templates/t.json", R"({"schemaVersion": 1, "canvas": {"phone": [1320, 2868]}})");
    job.templateFile = f.root / "templates/t.json";
    const fs::path manifest = f.outputRoot() / "store.t/manifest.json";
    fs::create_directories(manifest.parent_path());
    put(manifest, R"({"schemaVersion": 99, "set": "store", "template": "templates/t.json", "frames": []})");
    const ExportJob::Check check = job.check();
    EXPECT_TRUE(check.items.empty());
    const std::string failure = thrown(check.listingFailure);
    EXPECT_NE(failure.find(manifest.string() + " was written by a newer Veltrix (schemaVersion 99"), std::string::npos)
        << failure;
}

// Under sudo, what an export writes stays the owner's of the folders it
// goes in: the exported folder and all in it, and the lock it took.
TEST(ExportJobTest, WhatAnExportWritesIsTheFoldersOwners) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root writes for another user";
    using namespace veltrix::testing;
    ExportFixture f;
    for (const fs::path& folder : {f.root, f.outputRoot()})
        ASSERT_EQ(::chown(folder.c_str(), strangerUser, strangerGroup), 0);
    ExportJob job = f.job();
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);  // a new folder, then one written before
        EXPECT_EQ(job.write(job.check(), f.destination()).written.size(), 8u);
        EXPECT_EQ(notOwnedBy(f.destination(), strangerUser, strangerGroup), std::vector<std::string>{});
    }
    EXPECT_TRUE(
        ownedBy(SetUse::lockFile(SetUse::Work::exporting, "store", f.outputRoot()), strangerUser, strangerGroup));
}

// A folder the export refuses (not empty, not an export's) keeps its owners:
// what root did not write there is not root's to hand out.
TEST(ExportJobTest, AFolderItRefusesKeepsItsOwners) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root writes for another user";
    using namespace veltrix::testing;
    ExportFixture f;
    for (const fs::path& folder : {f.root, f.outputRoot()})
        ASSERT_EQ(::chown(folder.c_str(), strangerUser, strangerGroup), 0);
    fs::create_directories(f.destination() / "notes");
    std::ofstream(f.destination() / "notes" / "mine.txt") << "the folder's own";
    ASSERT_EQ(::chown(f.destination().c_str(), strangerUser, strangerGroup), 0);
    ExportJob job = f.job();
    EXPECT_THROW(job.write(job.check(), f.destination()), VeltrixError);
    EXPECT_TRUE(ownedBy(f.destination() / "notes", 0, 0));
    EXPECT_TRUE(ownedBy(f.destination() / "notes" / "mine.txt", 0, 0));
}

TEST(ExportJobTest, WritesFromTheCheckAndChecksAgainFirst) {
    ExportFixture f;
    ExportJob job = f.job();
    int rechecks = 0;
    job.beforeRecheck = [&] { ++rechecks; };
    const ExportJob::Check check = job.check();
    ASSERT_EQ(check.items.size(), 8u);
    const auto summary = job.write(check, f.destination());
    EXPECT_EQ(summary.written.size(), 8u);
    EXPECT_EQ(rechecks, 2);
    EXPECT_EQ(bytes(f.destination() / "en-US/phone-01-home.png"), bytes(check.items.front().source));

    // A capture taken again after the check: nothing is written.
    const ExportJob::Check earlier = job.check();
    const auto before = tree(f.destination());
    f.editRecord("store/en-US/phone/light/home", [](CellRecord& r) { r.capturedAt = r.capturedAt.addSecs(60); });
    EXPECT_THROW(job.write(earlier, f.destination()), ExportWriter::ListingChanged);
    EXPECT_EQ(tree(f.destination()), before);

    // A check that found a problem is never written: the listing's, or the pictures'.
    ExportJob several = f.job(std::nullopt, std::nullopt);
    const ExportJob::Check refused = several.check();
    EXPECT_THROW(several.write(refused, f.root / "other"), VeltrixError);
    writePNG(f.outputRoot() / ExportFixture::relative("en-US", "phone", "light", 0, "home"), 1320, 2868, 0, true);
    const ExportJob::Check seeThrough = job.check();
    ASSERT_EQ(seeThrough.problems.size(), 1u);
    EXPECT_THROW(job.write(seeThrough, f.root / "other"), VeltrixError);
    EXPECT_FALSE(fs::exists(f.root / "other"));
}

// The command line and the sheet name the same folder for a destination,
// and the writer makes no folder on the way that the path only passes through.
TEST(ExportJobTest, TheDestinationIsTheFolderItNames) {
    ExportFixture f;
    struct Case {
        fs::path destination;
        fs::path folder;
    };
    const std::vector<Case> cases{
        {"shots", fs::current_path() / "shots"},
        {"shots/", fs::current_path() / "shots"},
        {f.root / "a/../b/./", f.root / "b"},
        {f.root / "." / "c" / ".", f.root / "c"},
        {"/", "/"},
    };
    for (const Case& c : cases) EXPECT_EQ(ExportJob::folder(c.destination), c.folder) << c.destination;

    ExportJob job = f.job();
    const auto summary = job.write(job.check(), f.root / "new/../out/");
    EXPECT_EQ(summary.written.size(), 8u);
    EXPECT_TRUE(fs::exists(f.root / "out" / ExportMarker::fileName));
    EXPECT_FALSE(fs::exists(f.root / "new"));
}

}  // namespace
}  // namespace veltrix::exporttest
