/*
 * Checks how a project, its templates and its export folders become sidebar rows, and how a list
 * model takes over a changed set of rows. The Rows helper holds the inputs; a test edits them and
 * calls build() again to get the sections that follow. The first tests read those sections
 * directly, by position. The later ones hand them to SidebarListModel::apply() and count the
 * signals, so spies have to be cleared between the setup and the step under test. Set badges are
 * tested on their own and through the rows that carry them.
 */
#include "VeltrixUI/ProjectStore/Working.h"
#include "VeltrixUI/ProjectWindow/SidebarListModel.h"
#include "VeltrixUI/RunControl/RunStanding.h"
#include "tests/VeltrixUI/ProjectStore/TestStore.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace veltrix;
using namespace veltrix::ui;
using veltrix::ui::testing::frame;
using veltrix::ui::testing::sampleProject;
using veltrix::ui::testing::setOf;

namespace {

using Look = SidebarRow::Look;

// The three counts are set independently and nothing here adds them up, so a test may pass an
// exceptions count that differs from failed plus needsReview, as standing(1, 0, 2) does.
RunStanding standing(int failed, int needsReview, int exceptions) {
    RunStanding s;
    s.counts.failed = failed;
    s.counts.needsReview = needsReview;
    s.counts.exceptions = exceptions;
    return s;
}

// Inputs for one build, with the sample project as the starting point. build() passes pointers to
// these members, so the Rows object has to outlive any use of the source.
struct Rows {
    Project project = sampleProject();
    std::vector<TemplateEntry> templates;
    std::vector<std::string> exports;
    std::optional<ContentRoute> renaming;
    std::map<std::string, SetBadge> badges;
    // Names of the sets whose badge was asked for, in call order. It grows over all builds and is
    // not cleared, so a test has to compare it before it builds a second time.
    std::vector<std::string> asked;

    // With loaded false the project pointer is null, while templates and exports are still passed.
    std::vector<SidebarSectionRows> build(bool loaded = true) {
        return SidebarRows::build(
            {loaded ? &project : nullptr, &templates, &exports, renaming, [this](const std::string& set) {
                 asked.push_back(set);
                 // operator[] adds an empty badge for a set the test gave none, so such a set
                 // simply has nothing to show.
                 return badges[set];
             }});
    }
    // Keeps the order of the rows, so comparing the result checks sorting as well as content.
    static std::vector<std::string> names(const SidebarSectionRows& section) {
        std::vector<std::string> out;
        for (const auto& row : section.rows) out.push_back(row.name);
        return out;
    }
};

}  // namespace

// Other tests here address sections by number, such as 2 for Exports and 6 for Flows; this one
// fixes what those numbers mean.
TEST(SidebarRows, SevenSectionsInOrderWithTheirTitlesSymbolsAndAddKinds) {
    Rows rows;
    const auto sections = rows.build();
    struct Expected {
        SidebarSection section;
        QString title;
        std::optional<EditableKind> add;
        QString symbol;
    };
    const std::vector<Expected> expected{
        {SidebarSection::sets, "Sets", EditableKind::set, "square.grid.3x3"},
        {SidebarSection::templates, "Templates", EditableKind::templateFile, "rectangle.on.rectangle"},
        {SidebarSection::exports, "Exports", std::nullopt, "square.and.arrow.up"},
        {SidebarSection::devices, "Devices", std::nullopt, "iphone.gen3"},
        {SidebarSection::profiles, "Profiles", EditableKind::profile, "slider.horizontal.3"},
        {SidebarSection::states, "Capture States", EditableKind::state, "externaldrive"},
        {SidebarSection::flows, "Flows", EditableKind::flow, "arrow.triangle.turn.up.right.diamond"},
    };
    // Stops the test on a mismatch, because the loop indexes both lists with the same i.
    ASSERT_EQ(sections.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].title.toStdString());
        EXPECT_EQ(sections[i].section, expected[i].section);
        EXPECT_EQ(sections[i].title, expected[i].title);
        EXPECT_EQ(sections[i].addKind, expected[i].add);
        for (const auto& row : sections[i].rows) EXPECT_EQ(row.symbol, expected[i].symbol);
        // A section without rows passes the loop above without a single check, so the symbol is
        // also asked for by section.
        EXPECT_EQ(SidebarRows::symbol(expected[i].section), expected[i].symbol);
    }
}

TEST(SidebarRows, NamesAreSortedByCharacterCodeAndCarryTheirRoutesAndKeys) {
    Rows rows;
    rows.project.sets.clear();
    // Inserted out of order on purpose: by character code Z (90) comes before a (97) and b (98),
    // which gives Zed, alpha, beta. An order that ignores case would put Zed last.
    for (const char* name : {"beta", "Zed", "alpha"}) rows.project.sets[name] = setOf({frame("home")});
    rows.project.flows["Intro"] = {FlowStep::launch()};
    const QUuid id = QUuid::createUuid();
    // Not in alphabetical order, like the exports below, so sorting either list by mistake would
    // show.
    rows.templates = {{id, "listing"}, {QUuid::createUuid(), "b-first"}};
    rows.exports = {"shop", "app"};
    const auto sections = rows.build();

    EXPECT_EQ(Rows::names(sections[0]), (std::vector<std::string>{"Zed", "alpha", "beta"}));
    EXPECT_EQ(sections[0].rows[0].route, ContentRoute::set("Zed"));
    EXPECT_EQ(sections[0].rows[0].look, Look::set);
    EXPECT_EQ(sections[0].rows[0].key, "set:Zed");
    // Templates in the store's order, known by their identity.
    EXPECT_EQ(Rows::names(sections[1]), (std::vector<std::string>{"listing", "b-first"}));
    // The key is built from the id, not the name, so it stays the same when the template is
    // renamed. Sets and flows have their name in the key instead.
    EXPECT_EQ(sections[1].rows[0].key, "template:" + id.toString(QUuid::WithoutBraces).toStdString());
    EXPECT_EQ(sections[1].rows[0].route, ContentRoute::templateNamed("listing"));
    EXPECT_EQ(Rows::names(sections[2]), (std::vector<std::string>{"shop", "app"}));
    EXPECT_EQ(sections[2].rows[0].look, Look::label);
    EXPECT_EQ(sections[2].rows[0].route, ContentRoute::exportNamed("shop"));
    EXPECT_EQ(sections[3].rows[0].route, ContentRoute::devices("phone"));
    EXPECT_EQ(sections[3].rows[0].look, Look::label);
    EXPECT_EQ(sections[4].rows[0].route, ContentRoute::profile("clean"));
    EXPECT_EQ(sections[5].rows[0].route, ContentRoute::state("cart"));
    EXPECT_EQ(sections[5].rows[0].kind, EditableKind::state);
    // The capital I (73) sorts before m (109), so the added flow lands ahead of the sample's own.
    EXPECT_EQ(Rows::names(sections[6]), (std::vector<std::string>{"Intro", "main"}));
    EXPECT_EQ(sections[6].rows[1].key, "flow:main");
    EXPECT_EQ(sections[6].rows[1].look, Look::item);
}

TEST(SidebarRows, WithoutExportsAPlaceholderWithoutARoute) {
    Rows rows;
    const auto exports = rows.build()[2].rows;
    ASSERT_EQ(exports.size(), 1u);
    EXPECT_EQ(exports[0].look, Look::placeholder);
    EXPECT_EQ(exports[0].name, "No exports yet");
    EXPECT_EQ(exports[0].route, std::nullopt);
}

TEST(SidebarRows, WithoutAProjectOnlyTemplatesAndExportsList) {
    Rows rows;
    rows.templates = {{QUuid::createUuid(), "listing"}};
    const auto sections = rows.build(false);
    // The sections themselves are still there, up to index 6; they just have no rows. Sets,
    // devices, profiles, states and flows all come from the project.
    for (std::size_t i : {0u, 3u, 4u, 5u, 6u}) EXPECT_TRUE(sections[i].rows.empty()) << i;
    EXPECT_EQ(sections[1].rows.size(), 1u);
    // The export list is empty here, so this one row is the placeholder, which does not depend on
    // a project.
    EXPECT_EQ(sections[2].rows.size(), 1u);
}

TEST(SidebarRows, TheRowInRenameBecomesAnEditableItem) {
    Rows rows;
    // A badge that is not empty, so that finding none on the row during the rename proves it was
    // hidden and not merely absent.
    rows.badges["a"] = SetBadge::of(false, standing(1, 0, 2));
    rows.renaming = ContentRoute::set("a");
    auto sets = rows.build()[0].rows;
    EXPECT_EQ(sets[0].look, Look::item);
    EXPECT_TRUE(sets[0].renaming);
    EXPECT_TRUE(sets[0].badge.isEmpty());
    EXPECT_EQ(sets[0].key, "set:a");  // the same row, so its editor stays on it
    EXPECT_FALSE(sets[1].renaming);
    // Every set's controller is asked for, the renamed one too.
    EXPECT_EQ(rows.asked, (std::vector<std::string>{"a", "b"}));

    // With the rename moved to a flow, set a gets its badge back: hiding it lasts only as long as
    // the row is being edited.
    rows.renaming = ContentRoute::flow("main");
    EXPECT_TRUE(rows.build()[6].rows[0].renaming);
    EXPECT_EQ(rows.build()[0].rows[0].badge, rows.badges["a"]);
}

// A section of names is found unchanged without building it, and never
// while one of its names is in rename or the names differ.
TEST(SidebarRows, ASectionOfNamesShowsTheProjectsNamesWithoutBeingBuilt) {
    Rows rows;
    rows.project.flows["second"] = {FlowStep::launch()};
    const auto built = rows.build();
    // Makes a new source on each call, so it picks up the current value of rows.renaming. The
    // badge lookup is left empty, and the build further down runs without one.
    const auto source = [&] { return SidebarSource{&rows.project, &rows.templates, &rows.exports, rows.renaming, {}}; };
    // Uses the enumerator's value as an index, which holds as long as the enum and the built
    // sections have the same order.
    const auto section = [&](SidebarSection s) -> const std::vector<SidebarRow>& {
        return built[static_cast<std::size_t>(s)].rows;
    };
    for (SidebarSection s :
         {SidebarSection::devices, SidebarSection::profiles, SidebarSection::states, SidebarSection::flows})
        EXPECT_TRUE(SidebarRows::shows(section(s), s, source())) << SidebarRows::title(s).toStdString();
    // Answers false although nothing has changed. Names alone do not settle these rows: sets carry
    // badges, templates are keyed by id, and an empty export list shows a placeholder.
    for (SidebarSection s : {SidebarSection::sets, SidebarSection::templates, SidebarSection::exports})
        EXPECT_FALSE(SidebarRows::shows(section(s), s, source())) << SidebarRows::title(s).toStdString();

    rows.project.flows.erase("second");
    // One flow goes and another comes, so the count stays at two; comparing sizes alone would miss
    // the change.
    rows.project.flows["third"] = {FlowStep::launch()};
    EXPECT_FALSE(SidebarRows::shows(section(SidebarSection::flows), SidebarSection::flows, source()));
    EXPECT_TRUE(SidebarRows::shows(section(SidebarSection::states), SidebarSection::states, source()));
    rows.renaming = ContentRoute::state("cart");
    EXPECT_FALSE(SidebarRows::shows(section(SidebarSection::states), SidebarSection::states, source()));
    EXPECT_TRUE(SidebarRows::shows(section(SidebarSection::profiles), SidebarSection::profiles, source()));

    // Left out, a section comes back without rows, and the model keeps its own.
    SidebarListModel model;
    model.apply(built);
    SidebarSource leaving = source();
    leaving.leftOut = {SidebarSection::flows};
    const auto rebuilt = SidebarRows::build(leaving);
    EXPECT_TRUE(rebuilt[static_cast<std::size_t>(SidebarSection::flows)].rows.empty());
    // Both calls get the same leftOut. build() returns the section empty, and apply() has to know
    // that this does not mean its rows are gone.
    model.apply(rebuilt, leaving.leftOut);
    // These are the two rows of the first apply(), main and second, even though the project now
    // has third in place of second.
    EXPECT_EQ(model.rowCount(model.sectionIndex(SidebarSection::flows)), 2);
}

TEST(SetBadges, SpinnerWhileRunningElseTheWorstStatusAndItsCount) {
    struct Case {
        bool running;
        RunStanding standing;
        SetBadge badge;
        QString toolTip, accessible;
    };
    // Running wins over any status and drops the count. Otherwise the worst status decides, not
    // the most frequent one: with 1 failed and 2 to review the badge says Failed. The number comes
    // from exceptions, here 3.
    const std::vector<Case> cases{
        {true, standing(2, 1, 3), {true, std::nullopt, 0}, "", ""},
        {false, standing(1, 2, 3), {false, CellState::Status::failed, 3}, "Failed", "3 to look at, worst is Failed"},
        {false,
         standing(0, 2, 2),
         {false, CellState::Status::needsReview, 2},
         "Needs Review",
         "2 to look at, worst is Needs Review"},
        {false, standing(0, 0, 0), {}, "", ""},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        const SetBadge badge = SetBadge::of(cases[i].running, cases[i].standing);
        EXPECT_EQ(badge, cases[i].badge);
        EXPECT_EQ(badge.toolTip(), cases[i].toolTip);
        EXPECT_EQ(badge.accessibleText(), cases[i].accessible);
        // A badge is empty when it neither spins nor has a status, as in the last case.
        EXPECT_EQ(badge.isEmpty(), !cases[i].running && !cases[i].badge.worst);
    }
}

TEST(SidebarRows, AddTitles) {
    // Set and template titles end in an ellipsis, the other three do not.
    const std::vector<std::pair<EditableKind, QString>> cases{
        {EditableKind::set, "New Set\u2026"},       {EditableKind::templateFile, "New Template\u2026"},
        {EditableKind::flow, "New Flow"},           {EditableKind::profile, "New Profile"},
        {EditableKind::state, "New Capture State"},
    };
    for (const auto& [kind, title] : cases) EXPECT_EQ(SidebarRows::addTitle(kind), title);
}

// The item model: row identity across changes.

namespace {

// The model is declared first, so it is built before the tester and the spies that point to it and
// destroyed after them. The tester watches every change and aborts the run if the model breaks the
// item model contract.
struct ListModelTest : ::testing::Test {
    SidebarListModel model;
    QAbstractItemModelTester tester{&model, QAbstractItemModelTester::FailureReportingMode::Fatal};
    QSignalSpy resets{&model, &QAbstractItemModel::modelReset};
    QSignalSpy inserted{&model, &QAbstractItemModel::rowsInserted};
    QSignalSpy removed{&model, &QAbstractItemModel::rowsRemoved};
    QSignalSpy moved{&model, &QAbstractItemModel::rowsMoved};
    QSignalSpy changed{&model, &QAbstractItemModel::dataChanged};
    Rows rows;

    // Counts add up over successive apply() calls, so this goes right before the step whose
    // signals are checked.
    void clearSpies() {
        for (QSignalSpy* spy : {&resets, &inserted, &removed, &moved, &changed}) spy->clear();
    }
    std::vector<std::string> keys(SidebarSection section) const {
        std::vector<std::string> out;
        const QModelIndex parent = model.sectionIndex(section);
        for (int i = 0; i < model.rowCount(parent); ++i)
            out.push_back(model.data(model.index(i, 0, parent), SidebarListModel::KeyRole).toString().toStdString());
        return out;
    }
};

}  // namespace

TEST_F(ListModelTest, ChangesArriveAsInsertsRemovesMovesAndSingleRowChanges) {
    model.apply(rows.build());
    EXPECT_EQ(keys(SidebarSection::sets), (std::vector<std::string>{"set:a", "set:b"}));
    clearSpies();

    // The same rows again: nothing at all.
    model.apply(rows.build());
    EXPECT_EQ(inserted.count() + removed.count() + moved.count() + changed.count(), 0);

    // A rename of a template keeps its row; a new set is one insert.
    const QUuid id = QUuid::createUuid();
    rows.templates = {{id, "listing"}, {QUuid::createUuid(), "other"}};
    model.apply(rows.build());
    clearSpies();
    // A persistent index follows its row through a move but turns invalid when the row is removed,
    // so it tells a real move from a removal followed by an insert.
    const QPersistentModelIndex listing = model.index(0, 0, model.sectionIndex(SidebarSection::templates));
    // Swaps the two templates and renames the first in one go. The id stays, so the row goes from
    // 0 to 1 and carries the new name.
    rows.templates = {{rows.templates[1]}, {id, "zebra"}};
    // Sorts ahead of set a, because A is 65 and a is 97, so the insert happens at the front and
    // not at the end.
    rows.project.sets["Aa"] = setOf({frame("home")});
    model.apply(rows.build());
    EXPECT_EQ(moved.count(), 1);
    EXPECT_EQ(inserted.count(), 1);
    EXPECT_EQ(removed.count(), 0);
    EXPECT_EQ(listing.row(), 1);
    EXPECT_EQ(listing.data().toString(), "zebra");
    EXPECT_EQ(keys(SidebarSection::sets), (std::vector<std::string>{"set:Aa", "set:a", "set:b"}));

    // The first export folder replaces the placeholder; a badge changes one row.
    clearSpies();
    rows.exports = {"shop"};
    rows.badges["b"] = SetBadge::of(false, standing(1, 0, 1));
    model.apply(rows.build());
    EXPECT_EQ(keys(SidebarSection::exports), (std::vector<std::string>{"export:shop"}));
    EXPECT_EQ(removed.count(), 1);
    // Stops here on a wrong count, since the next line reads the first recorded signal. Its
    // argument 0 is the top left index of the change.
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed[0][0].value<QModelIndex>(), model.indexOf(ContentRoute::set("b")));
    EXPECT_EQ(model.data(model.indexOf(ContentRoute::set("b")), Qt::ToolTipRole).toString(), "Failed");
    EXPECT_EQ(resets.count(), 0);
}

TEST_F(ListModelTest, OnlyRowsWithRoutesAreSelectableAndOnlyTheRenamedOneEditable) {
    rows.renaming = ContentRoute::profile("clean");
    model.apply(rows.build());
    const auto flagsOf = [&](const QModelIndex& index) { return model.flags(index); };
    EXPECT_FALSE(flagsOf(model.sectionIndex(SidebarSection::sets)) & Qt::ItemIsSelectable);
    // The export list is empty, so row 0 is the placeholder, and a row without a route cannot be
    // selected.
    EXPECT_FALSE(flagsOf(model.index(0, 0, model.sectionIndex(SidebarSection::exports))) & Qt::ItemIsSelectable);
    EXPECT_TRUE(flagsOf(model.indexOf(ContentRoute::set("a"))) & Qt::ItemIsSelectable);
    EXPECT_FALSE(flagsOf(model.indexOf(ContentRoute::set("a"))) & Qt::ItemIsEditable);
    EXPECT_TRUE(flagsOf(model.indexOf(ContentRoute::profile("clean"))) & Qt::ItemIsEditable);
    // A route without a row gives an invalid index, not a neighbouring row.
    EXPECT_FALSE(model.indexOf(ContentRoute::set("gone")).isValid());
    EXPECT_EQ(model.row(model.indexOf(ContentRoute::devices("phone")))->name, "phone");
}
