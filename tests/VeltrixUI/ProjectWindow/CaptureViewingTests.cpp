// Looking at captures through the window model: the viewer's steps and
// filmstrip, variants, Quick Look, problems in reading order, tile steps and
// the menu items they enable, over pictures on disk in a test folder.

#include "VeltrixUI/ProjectWindow/ProjectWindowModel.h"
#include "tests/VeltrixUI/ProjectWindow/WindowFixture.h"

#include "VeltrixUI/RunControl/RunController.h"

#include <gtest/gtest.h>

namespace veltrix::ui::testing {
namespace {

namespace fs = std::filesystem;
using Status = CellState::Status;

// Set "grid": frames A, B, C; columns en-US light, de-DE light, en-US dark, de-DE dark.
class CaptureViewing : public WindowFixtureOf<ProjectWindowModel> {
protected:
    // Three frames in two languages and two appearances on the one device give 12 cells, the count
    // the reading order test relies on. The project is written before reopening so that the store
    // and the model load it from disk.
    CaptureViewing() {
        Project p = sampleProject();
        CaptureSet grid = setOf({frame("A"), frame("B"), frame("C")});
        grid.locales = {"en-US", "de-DE"};
        grid.appearances = {veltrix::Appearance::light, veltrix::Appearance::dark};
        p.sets["grid"] = grid;
        p.devices["phone"].udid = "UDID-1";
        write(p);
        reopen();
        model->setRoute(ContentRoute::set("grid"));
    }
    // Builds a cell's id as set, language, device, appearance, frame. With the defaults, frame A
    // is "grid/en-US/phone/light/A".
    static std::string id(const std::string& frame, const std::string& locale = "en-US",
                          const std::string& appearance = "light") {
        return "grid/" + locale + "/phone/" + appearance + "/" + frame;
    }
    fs::path output() const { return folder() / Project::defaultOutput; }
    // The cell's record names `relative` (its own file by default), written unless `onDisk` is false.
    void picture(const std::string& cellID, bool onDisk = true, Status status = Status::captured,
                 std::optional<std::string> relative = std::nullopt) {
        const std::string file = relative.value_or(cellID + ".png");
        // The content is just the text "png", so these tests depend on a picture being judged by
        // its record and its file, not by decoding it.
        if (onDisk) writeFile((fs::path(Project::defaultOutput) / file).string(), "png");
        CellRecord record;
        record.outputs.push_back({std::string(CellRecord::Output::screenshotKind), file, 1, 1});
        state(cellID, status, record);
    }
    void state(const std::string& cellID, Status status, std::optional<CellRecord> record = std::nullopt) {
        CellState state;
        state.result = status;
        state.record = std::move(record);
        // Writes straight into the cell's box, as if a run had left the result there. A test that
        // reads totals over the set calls count() afterwards.
        store->runController("grid").box(cellID).setState(state);
    }
    // The run's standing counted again from the boxes.
    void count() {
        store->runController("grid").refreshOutOfDate("grid", *store->project(), store->facts(),
                                                      QDateTime::currentDateTimeUtc());
    }
    // A fresh store and window on the set, with no pictures on disk.
    void restart() {
        // The files go before the reopening, so the new store can't pick up pictures from the
        // previous case.
        fs::remove_all(output());
        reopen();
        model->setRoute(ContentRoute::set("grid"));
    }
    // Puts the page on the path directly, whether or not the cell has a picture. Tests use this to
    // start from a capture that the viewer's own steps would pass over.
    void view(const std::string& cellID) { model->setPath({DetailPage::capture({cellID})}); }
    std::optional<std::string> viewed() const {
        return model->path().empty() ? std::nullopt : model->path().back().cell();
    }
    static std::vector<std::string> ids(const std::vector<Cell>& cells) {
        std::vector<std::string> ids;
        for (const Cell& cell : cells) ids.push_back(cell.id());
        return ids;
    }
    // Where picture() writes by default. It does not hold for a cell whose record was given
    // another relative path.
    fs::path file(const std::string& cellID) const { return output() / (cellID + ".png"); }
};

// A step moves along one row or one column of the grid and skips cells without a picture. From A,
// down with only C on disk lands on C even though B has a record; with a picture only in the next
// column, down stays on A.
TEST_F(CaptureViewing, ArrowsStepToTheNextCaptureWithAPictureWithoutWrapping) {
    struct Case {
        const char* what;
        std::string from;
        MoveDirection direction;
        std::vector<std::string> withPictures;  // besides `from`
        std::vector<std::string> recordOnly;    // named but not on disk
        std::optional<std::string> shows;       // none: stays
    };
    const Case cases[] = {
        {"down to the next frame", id("A"), MoveDirection::down, {id("B"), id("C")}, {}, id("B")},
        {"down over a frame without a picture", id("A"), MoveDirection::down, {id("C")}, {id("B")}, id("C")},
        {"down with nothing below", id("A"), MoveDirection::down, {id("A", "de-DE")}, {id("B")}, std::nullopt},
        {"right to the next column", id("A"), MoveDirection::right, {id("A", "de-DE")}, {}, id("A", "de-DE")},
        {"right across the appearances",
         id("A", "de-DE"),
         MoveDirection::right,
         {id("A", "de-DE", "dark")},
         {},
         id("A", "de-DE", "dark")},
        {"left from the first column", id("A"), MoveDirection::left, {id("A", "de-DE")}, {}, std::nullopt},
        {"up from the first frame", id("A"), MoveDirection::up, {id("B")}, {}, std::nullopt},
        {"right from the last column", id("B", "de-DE", "dark"), MoveDirection::right, {id("B")}, {}, std::nullopt},
        {"down from the last frame", id("C"), MoveDirection::down, {id("A")}, {}, std::nullopt},
        {"up to the first frame", id("C"), MoveDirection::up, {id("A")}, {}, id("A")},
    };
    for (const Case& c : cases) {
        restart();
        // The starting cell gets a picture too, so a step that stays is explained by its
        // neighbours and not by the start.
        picture(c.from);
        for (const auto& cell : c.withPictures) picture(cell);
        for (const auto& cell : c.recordOnly) picture(cell, false);
        // Two cells are selected on purpose. A step that moves must replace the whole selection
        // with the capture now shown, not add to it.
        model->setSelection({{"grid", {c.from, id("B", "de-DE")}}});
        view(c.from);
        model->stepViewer(c.direction);
        // A case without a target expects the path to be exactly what it was, still one page long.
        const std::string now = c.shows.value_or(c.from);
        EXPECT_EQ(model->path(), std::vector<DetailPage>{DetailPage::capture({now})}) << c.what;
        if (c.shows) {
            EXPECT_EQ(model->selection().at("grid"), std::set<std::string>{now}) << c.what;
        }
    }
}

TEST_F(CaptureViewing, AFailureScreenshotIsAPictureAndAFailureWithoutOneIsPassedOver) {
    picture(id("A"));
    CellRecord failed;
    failed.status = CellRecord::Status::failed;
    failed.failureScreenshot = "failures/B.png";
    // The folder is spelled out here, while the expectation below builds it from the default
    // output folder. The two must name the same place for the file to be found.
    writeFile("captures/failures/B.png", "png");
    state(id("B"), Status::failed, failed);
    // This failure has an empty record, so it names no file at all. The second step down therefore
    // finds nothing after B and stays there.
    state(id("C"), Status::failed, CellRecord{});
    EXPECT_EQ(model->imageFile(*model->cell(id("B"))), output() / "failures/B.png");
    view(id("A"));
    model->stepViewer(MoveDirection::down);
    EXPECT_EQ(viewed(), id("B"));
    model->stepViewer(MoveDirection::down);
    EXPECT_EQ(viewed(), id("B"));
}

TEST_F(CaptureViewing, TheFilmstripHoldsTheRowAndTheNextRowsPictures) {
    for (const auto& cell : {id("A"), id("A", "en-US", "dark"), id("B", "de-DE"), id("C"), id("C", "de-DE")})
        picture(cell);
    // The strip is asked for a cell that has no picture itself. Row A gives its two pictures with
    // that cell between them in column order, then row B adds its single picture. Row C has
    // pictures too but lies two rows down, so it stays out.
    EXPECT_EQ(ids(model->filmstrip(*model->cell(id("A", "de-DE")))),
              (std::vector<std::string>{id("A"), id("A", "de-DE"), id("A", "en-US", "dark"), id("B", "de-DE")}));
    // The last frame has no next row; the cell is there even without its file.
    EXPECT_EQ(ids(model->filmstrip(*model->cell(id("C", "de-DE", "dark")))),
              (std::vector<std::string>{id("C"), id("C", "de-DE"), id("C", "de-DE", "dark")}));
}

TEST_F(CaptureViewing, TheViewerClosesWhenItsCaptureLosesItsPicture) {
    picture(id("A"));
    view(id("A"));
    model->closeViewerIfItsCaptureIsGone();
    EXPECT_EQ(viewed(), id("A"));
    // Only the file goes; the record still names it. The viewer must look at the disk to notice.
    fs::remove(file(id("A")));
    model->closeViewerIfItsCaptureIsGone();
    EXPECT_TRUE(model->path().empty());
    // An id whose frame is not in the set: there is no cell to look up, and that closes the viewer
    // as well.
    view("grid/en-US/phone/light/gone");
    model->closeViewerIfItsCaptureIsGone();
    EXPECT_TRUE(model->path().empty());
    // An export page shows no capture, so the check leaves it on the path. Closing the viewer
    // outright removes it.
    model->setPath({DetailPage::exportFile(QUrl::fromLocalFile("/x.png"))});
    model->closeViewerIfItsCaptureIsGone();
    EXPECT_EQ(model->path().size(), 1u);
    model->closeViewer();
    EXPECT_TRUE(model->path().empty());
}

TEST_F(CaptureViewing, NeighboursVariantsAndWhatTheMenusEnable) {
    picture(id("B"));
    picture(id("B", "en-US", "dark"));
    // The record names a file that isn't there, so this cell counts as one without a picture.
    picture(id("B", "de-DE", "dark"), false);
    EXPECT_FALSE(model->variants(VariantAxis::locale));  // nothing viewed
    EXPECT_TRUE(model->viewedNeighbours(VariantAxis::locale).empty());
    view(id("B"));
    // Neighbours are keyed by their value along the axis and include cells without a picture, here
    // de-DE. Which of them can be shown is a separate question, answered by showable().
    const auto locales = model->viewedNeighbours(VariantAxis::locale);
    ASSERT_EQ(locales.size(), 2u);
    EXPECT_EQ(locales.at("en-US").id(), id("B"));
    EXPECT_EQ(locales.at("de-DE").id(), id("B", "de-DE"));
    EXPECT_EQ(model->viewedNeighbours(VariantAxis::device).size(), 1u);
    // The last member, the showable values, is left empty here. The model's facts() fill it in for
    // the menus, as checked further down.
    EXPECT_EQ(model->variants(VariantAxis::appearance), (WindowFacts::Variants{{"light", "dark"}, "light", {}}));
    EXPECT_EQ(model->variants(VariantAxis::locale), (WindowFacts::Variants{{"en-US", "de-DE"}, "en-US", {}}));
    EXPECT_EQ(model->showable(VariantAxis::locale), std::set<std::string>{"en-US"});  // de-DE has no picture
    EXPECT_EQ(model->showable(VariantAxis::appearance), (std::set<std::string>{"light", "dark"}));

    model->show(VariantAxis::locale, "de-DE");  // no picture: stays
    EXPECT_EQ(viewed(), id("B"));
    // Values match by exact spelling, so "Dark" is no option and the viewer stays where it is.
    model->show(VariantAxis::appearance, "Dark");
    EXPECT_EQ(viewed(), id("B"));
    model->show(VariantAxis::appearance, "dark");
    EXPECT_EQ(viewed(), id("B", "en-US", "dark"));
    EXPECT_EQ(model->selection().at("grid"), std::set<std::string>{id("B", "en-US", "dark")});
    EXPECT_EQ(model->variants(VariantAxis::appearance)->selected, "dark");

    // The menus: each axis offers its options, those with a picture enabled.
    MenuState menus;
    // The facts are a snapshot. They have to be taken again after the path changes, or the menus
    // would go on describing the capture viewed before.
    menus.window = model->facts();
    // The axis's own number is its index in the array, so the order of the enum and of the array
    // must agree.
    const auto& appearance = menus.window->variants[static_cast<std::size_t>(VariantAxis::appearance)];
    ASSERT_TRUE(appearance);
    EXPECT_EQ(appearance->showable, (std::set<std::string>{"light", "dark"}));
    // A pattern to search by: an item is picked out by its command, axis and value together.
    MenuItem like;
    like.command = MenuCommand::variant;
    like.axis = VariantAxis::locale;
    like.value = "de-DE";
    const auto deDE = Menus::find(menus, like);
    ASSERT_TRUE(deDE);
    EXPECT_FALSE(deDE->enabled);
    like.value = "en-US";
    like.axis = VariantAxis::locale;
    // With nothing viewed the item is missing altogether, which differs from the de-DE item above:
    // that one exists but is disabled.
    model->setPath({});
    menus.window = model->facts();
    EXPECT_FALSE(Menus::find(menus, like));
}

TEST_F(CaptureViewing, AVariantsOptionsKeepTheSetsOrderAndOneAppearanceIsItsOwnNeighbour) {
    // The set now lists dark first, and the options must follow it instead of a fixed
    // light-then-dark order.
    change([](Project& p) { p.sets["grid"].appearances = {veltrix::Appearance::dark, veltrix::Appearance::light}; });
    view(id("A"));
    EXPECT_EQ(model->variants(VariantAxis::appearance)->options, (std::vector<std::string>{"dark", "light"}));
    // In light only, the capture is its only neighbour along the appearances.
    change([](Project& p) { p.sets["grid"].appearances = {veltrix::Appearance::light}; });
    const auto appearances = model->viewedNeighbours(VariantAxis::appearance);
    ASSERT_EQ(appearances.size(), 1u);
    EXPECT_EQ(appearances.at("light").id(), id("A"));
}

TEST_F(CaptureViewing, AppearancesOfATemplatePreviewAreOnlyLightOrDark) {
    Template content;
    content.sourceSet = "grid";
    // Written before the reopening, so that the store finds the template when it loads.
    writeFile("templates/listing.json", content.encoded().toStdString());
    reopen();
    TemplateEditorModel& editor = openEditor("listing");
    model->setRoute(ContentRoute::templateNamed("listing"));
    ASSERT_EQ(model->openTemplate(), &editor);
    ASSERT_TRUE(model->variants(VariantAxis::locale));
    // No capture has a picture here, yet both languages can be shown: a template preview does not
    // need one, unlike the viewer.
    EXPECT_EQ(model->showable(VariantAxis::locale), (std::set<std::string>{"en-US", "de-DE"}));
    // An unknown spelling must leave the preview as it is, not fall back to some appearance. The
    // editor starts in light, so the later change to "dark" shows that the exact value does get
    // through.
    model->show(VariantAxis::appearance, "Dark");
    EXPECT_EQ(editor.appearance(), veltrix::Appearance::light);
    model->show(VariantAxis::appearance, "dark");
    EXPECT_EQ(editor.appearance(), veltrix::Appearance::dark);
    model->show(VariantAxis::locale, "de-DE");
    EXPECT_EQ(editor.locale(), "de-DE");
    EXPECT_EQ(model->variants(VariantAxis::locale)->selected, "de-DE");
}

TEST_F(CaptureViewing, QuickLookTakesItsListOnceAndRefreshingOnlyNarrowsIt) {
    // In matrix order: a device's appearances, their locales, their frames.
    const std::vector<std::string> five = {id("A"), id("B"), id("C"), id("A", "de-DE"), id("A", "en-US", "dark")};
    for (const auto& cell : five) picture(cell);
    // Without a record there is no file to show, so toggling on this selection opens nothing.
    state(id("A", "de-DE", "dark"), Status::failed);  // no record
    model->setSelection({{"grid", {id("A", "de-DE", "dark")}}});
    model->toggleQuickLook();
    EXPECT_FALSE(model->quickLook());

    // The selection decides which picture is shown first, but the list takes in every picture of
    // the set: B opens, and all five can be stepped through.
    model->setSelection({{"grid", {id("B")}}});
    model->toggleQuickLook();
    EXPECT_EQ(model->quickLook(), file(id("B")));
    std::vector<fs::path> all;
    for (const auto& cell : five) all.push_back(file(cell));
    EXPECT_EQ(model->quickLookItems(), all);

    // Switching the shown picture keeps the list; a new picture on disk does not join it.
    picture(id("C", "de-DE"));
    model->setQuickLook(file(id("C")));
    EXPECT_EQ(model->quickLookItems(), all);

    // One record now names another file: the four others keep their order.
    picture(id("B"), true, Status::captured, "elsewhere.png");
    model->refreshQuickLook();
    EXPECT_EQ(model->quickLookItems(), (std::vector<fs::path>{all[0], all[2], all[3], all[4]}));

    model->toggleQuickLook();
    EXPECT_FALSE(model->quickLook());
    EXPECT_TRUE(model->quickLookItems().empty());
    model->refreshQuickLook();
    EXPECT_TRUE(model->quickLookItems().empty());
    model->toggleQuickLook();
    // A fresh list of six: the five cells from the start, with B now at its other file, plus C in
    // de-DE, which was added while the old list was open.
    EXPECT_EQ(model->quickLookItems().size(), 6u);  // taken again
}

TEST_F(CaptureViewing, PicturesLeavingTheOutputFolderAreNoPictures) {
    writeFile("canary.png", "png");
    // Nothing has been written to the output folder yet, and a link can't be created in a folder
    // that does not exist.
    fs::create_directories(output());
    // The link lies inside the output folder but leads to its parent, so "link/canary.png" looks
    // local and is not.
    fs::create_symlink(folder(), output() / "link");
    picture(id("A"));
    // Each record from here on leaves the folder in its own way: by going up, by an absolute path,
    // through a linked folder and through a linked file. The target file exists each time, so a
    // plain check for existence would accept them all.
    picture(id("B"), false, Status::captured, "../canary.png");
    picture(id("C"), false, Status::captured, (folder() / "canary.png").string());
    picture(id("A", "de-DE"), false, Status::captured, "link/canary.png");
    fs::create_symlink(folder() / "canary.png", output() / "linked.png");
    picture(id("B", "de-DE"), false, Status::captured, "linked.png");
    // Read as text, "link/.." cancels out and leaves A's real picture. On disk the link is
    // followed first, so ".." is the parent of the test folder. The path must not be shortened
    // before its links are resolved.
    picture(id("B", "en-US", "dark"), false, Status::captured, "link/../" + id("A") + ".png");
    for (const auto& cell : {id("B"), id("C"), id("A", "de-DE"), id("B", "de-DE"), id("B", "en-US", "dark")}) {
        EXPECT_FALSE(model->imageFile(*model->cell(cell))) << cell;
        EXPECT_FALSE(model->hasPicture(*model->cell(cell))) << cell;
    }
    // The strip leaves them out too, though it checks a whole row at once.
    EXPECT_EQ(ids(model->filmstrip(*model->cell(id("A")))), std::vector<std::string>{id("A")});
    // Four cells are selected and only A yields a path. The others are dropped silently and don't
    // spoil the result.
    model->setSelection({{"grid", {id("A"), id("B"), id("C"), id("A", "de-DE")}}});
    EXPECT_EQ(model->selectedPictures(), std::vector<fs::path>{file(id("A"))});
    model->setSelection({{"grid", {id("B")}}});
    model->toggleQuickLook();
    EXPECT_FALSE(model->quickLook());
    model->setSelection({{"grid", {id("A")}}});
    model->toggleQuickLook();
    EXPECT_EQ(model->quickLookItems(), std::vector<fs::path>{file(id("A"))});
}

TEST_F(CaptureViewing, ReadingOrderRunsAlongEachFrameInColumnOrder) {
    const auto order = ids(model->cellsInReadingOrder());
    // Three frames times four columns. The first four ids are frame A's, so the fifth is B in the
    // first column. Quick Look's list differs: it runs down the frames within a column.
    ASSERT_EQ(order.size(), 12u);
    EXPECT_EQ(std::vector<std::string>(order.begin(), order.begin() + 5),
              (std::vector<std::string>{id("A"), id("A", "de-DE"), id("A", "en-US", "dark"), id("A", "de-DE", "dark"),
                                        id("B")}));
    // A flow has no grid, so the order is empty and not the one left over from the set.
    model->setRoute(ContentRoute::flow("main"));
    EXPECT_TRUE(model->cellsInReadingOrder().empty());
}

TEST_F(CaptureViewing, ProblemsAreFoundInReadingOrderAndWrap) {
    // Taken once, before the cases restart the window. The ids depend only on the project on disk,
    // which a restart leaves alone.
    const auto order = ids(model->cellsInReadingOrder());
    struct Case {
        const char* what;
        std::vector<int> problems;   // positions in reading order, from 1
        std::optional<int> current;  // none: nothing selected
        std::optional<int> forward;  // none: no problem
        std::optional<int> backward;
    };
    const Case cases[] = {
        {"on the last problem", {2, 5}, 5, 2, 2},
        {"between the two", {2, 5}, 3, 5, 2},
        {"on the only problem", {4}, 4, 4, 4},
        {"nothing current", {2, 5}, std::nullopt, 2, 5},
        {"no problem", {}, 3, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        restart();
        const Status kinds[] = {Status::failed, Status::signedOut, Status::unsettled, Status::needsReview};
        int kind = 0;
        for (int at : c.problems) state(order[at - 1], kinds[kind++ % 4]);
        // Position 1 is out of date and position 6 is queued, and neither counts as a problem.
        // Going forward from 5 with problems at 2 and 5, the search passes 6, wraps, passes 1 and
        // stops at 2.
        state(order[0], Status::outOfDate);
        state(order[5], Status::queued);
        if (c.current) model->setSelection({{"grid", {order[*c.current - 1]}}});
        // Positions and cells both become optional ids, so that "no problem" compares like any
        // other answer.
        const auto name = [&](std::optional<int> at) { return at ? std::optional(order[*at - 1]) : std::nullopt; };
        const auto found = [](std::optional<Cell> cell) { return cell ? std::optional(cell->id()) : std::nullopt; };
        // Both directions are asked from the same selection, so problem() must only find a cell
        // and not move to it.
        EXPECT_EQ(found(model->problem(true)), name(c.forward)) << c.what;
        EXPECT_EQ(found(model->problem(false)), name(c.backward)) << c.what;
    }
}

TEST_F(CaptureViewing, GoingToAProblemRevealsItOrOpensItInTheViewer) {
    const auto order = ids(model->cellsInReadingOrder());
    // In reading order, 0 is A in the first column with a picture and no problem, 3 is A in the
    // last column, failed without a picture, and 6 is B in en-US dark, failed with one.
    picture(order[0]);
    picture(order[6], true, Status::failed);
    state(order[3], Status::failed);
    int focused = 0;
    model->focusGrid = [&] { ++focused; };
    // Nothing is selected or viewed, so the search starts at the first cell and finds 3. In the
    // grid, going there means selecting the cell, asking for it to be scrolled into view and
    // giving the grid the keys.
    model->goToProblem(true);
    EXPECT_EQ(model->selection().at("grid"), std::set<std::string>{order[3]});
    ASSERT_TRUE(model->pendingReveal());
    EXPECT_EQ(model->pendingReveal()->cell, order[3]);
    EXPECT_EQ(focused, 1);

    view(order[0]);
    model->goToProblem(true);  // order[3] has no picture: the grid comes back
    EXPECT_TRUE(model->path().empty());
    // Starting from 3, the next problem has a picture, so the viewer stays open and moves to it.
    // The grid is not given the keys again, which is why the count is still 2.
    view(order[3]);
    model->goToProblem(true);
    EXPECT_EQ(viewed(), order[6]);
    EXPECT_EQ(focused, 2);

    model->setRoute(ContentRoute::flow("main"));
    // Without cells there is no problem to go to, and the command must not lead back to the set.
    model->goToProblem(true);
    EXPECT_EQ(model->route(), ContentRoute::flow("main"));
}

TEST_F(CaptureViewing, TileStepsAreFactorsOfAQuarterWithinTheirBounds) {
    // The steps start from 260: 260 × 1.25 = 325, then 406.25, then 507.8, which is held at 480. A
    // further step stays there.
    const double ins[] = {325, 406.25, 480, 480};
    for (double height : ins) {
        model->zoomIn();
        EXPECT_DOUBLE_EQ(model->tileHeight().at("grid"), height);
    }
    model->zoomActualSize();
    // Going out divides by the same factor, so steps in and out cancel: 260 / 1.25 = 208, not 195.
    // The fourth step would give 106.5 and is held at 120.
    const double outs[] = {208, 166.4, 133.12, 120, 120};
    for (double height : outs) {
        model->zoomOut();
        EXPECT_DOUBLE_EQ(model->tileHeight().at("grid"), height);
    }
    // A height between the steps is scaled from where it is and then held: 460 becomes 575, cut to
    // 480, and 130 becomes 104, raised to 120.
    model->setTileHeight({{"grid", 460}});
    model->zoomIn();
    EXPECT_DOUBLE_EQ(model->tileHeight().at("grid"), 480);
    model->setTileHeight({{"grid", 130}});
    model->zoomOut();
    EXPECT_DOUBLE_EQ(model->tileHeight().at("grid"), 120);
}

TEST_F(CaptureViewing, TheGridsMenuItemsFollowItsPicturesSelectionAndProblems) {
    // Takes new facts on each call, so it sees what the case has just arranged. A missing item
    // fails the test by itself; otherwise it would pass for a disabled one in the lists of items
    // that are off.
    const auto enabled = [&](MenuCommand command) {
        MenuState menus;
        menus.window = model->facts();
        MenuItem like;
        like.command = command;
        const auto found = Menus::find(menus, like);
        EXPECT_TRUE(found) << int(command);
        return found && found->enabled;
    };
    struct Case {
        const char* what;
        // Run only after the restart. Arranging while the table is built would put the states into
        // a window that the restart throws away.
        std::function<void()> arrange;
        std::vector<MenuCommand> on;
        std::vector<MenuCommand> off;
    };
    const Case cases[] = {
        {"an untouched set",
         [] {},
         {MenuCommand::zoomIn, MenuCommand::zoomOut, MenuCommand::actualSize, MenuCommand::zoomToFit},
         {MenuCommand::copyPath, MenuCommand::deselectAll, MenuCommand::nextProblem, MenuCommand::previousProblem}},
        {"a selected capture without its file",
         [&] {
             picture(id("A"), false);
             model->setSelection({{"grid", {id("A")}}});
         },
         {MenuCommand::deselectAll},
         {MenuCommand::copyPath}},
        {"a selected capture",
         [&] {
             picture(id("A"));
             model->setSelection({{"grid", {id("A")}}});
         },
         {MenuCommand::deselectAll, MenuCommand::copyPath},
         {MenuCommand::nextProblem}},
        {"the viewer on a capture",
         [&] {
             picture(id("A"));
             view(id("A"));
         },
         {MenuCommand::copyPath},
         {MenuCommand::deselectAll}},
        {"a failed capture",
         [&] {
             state(id("B"), Status::failed);
             // The problem items go by the run's totals, so these have to be counted after the box
             // is set.
             count();
         },
         {MenuCommand::nextProblem, MenuCommand::previousProblem},
         {}},
        {"only out of date",
         [&] {
             // Out of date is no problem to step to, so even after counting the item stays
             // disabled.
             state(id("B"), Status::outOfDate);
             count();
         },
         {},
         {MenuCommand::nextProblem}},
    };
    for (const Case& c : cases) {
        restart();
        c.arrange();
        for (MenuCommand command : c.on) EXPECT_TRUE(enabled(command)) << c.what << ": " << int(command);
        for (MenuCommand command : c.off) EXPECT_FALSE(enabled(command)) << c.what << ": " << int(command);
    }
}

TEST_F(CaptureViewing, AReportsContextNamesTheSlotsSimulatorAndTheApp) {
    // A copy of the cell, so it can still be asked about after its device has left the project.
    const Cell cell = *model->cell(id("A"));
    EXPECT_EQ(model->reportContext(cell), (CaptureReport::Context{"iPhone", "app"}));
    change([](Project& p) { p.devices["phone"].simulator.reset(); });
    // The name comes first. Without a simulator name the device's identifier stands in for it, and
    // without the device there is nothing to report.
    EXPECT_EQ(model->reportContext(cell).slotSimulator, "UDID-1");
    change([](Project& p) { p.devices.clear(); });
    EXPECT_EQ(model->reportContext(cell).slotSimulator, std::nullopt);
}

}  // namespace
}  // namespace veltrix::ui::testing
