// New Template's proposal and problem, the source chooser's rows and
// verdict, and the showing menu's texts.

#include "VeltrixUI/ProjectStore/TemplateDocument.h"
#include "VeltrixUI/TemplateDesign/NewTemplateModel.h"
#include "VeltrixUI/TemplateDesign/ShowingMenuTexts.h"
#include "VeltrixUI/TemplateDesign/SourceChoice.h"
#include "VeltrixUI/TemplateDesign/TemplateEditorModel.h"
#include "tests/VeltrixUI/ProjectWindow/WindowFixture.h"

namespace veltrix::ui::testing {
namespace {

// Checks the logic behind the template forms without clicking through widgets: the tests write a
// project and templates to disk, reopen the store so that it reads them, and then question the
// models directly. A new template's proposal and the source chooser's rows depend on what the
// reopened store holds, so write and reopen must come before a form or an editor is made. The
// showing menu's texts are worked out from plain values and need no fixture.
class TemplateSourcesTest : public WindowFixture {};

TEST_F(TemplateSourcesTest, NewTemplateProposesAFreeNameAndSaysWhyItCannotCreate) {
    // Differs from the proposed home-listing only in case, which is enough to count as taken.
    writeTemplate("Home-Listing", std::nullopt);
    Project p = sampleProject();
    p.sets["home"] = p.sets["b"];
    write(p);
    reopen();
    struct Case {
        std::optional<std::string> current;
        std::string source;
        std::string name;
        std::optional<std::string> problem;
    };
    // For home, home-listing is taken, so the proposal gets the suffix -2. With no current set the
    // first one, a, is used. A current set that isn't in the project is kept as the source and
    // still gives a name, but the form reports a problem until another is chosen.
    for (const Case& c :
         {Case{"home", "home", "home-listing-2", std::nullopt}, Case{std::nullopt, "a", "a-listing", std::nullopt},
          Case{"gone", "gone", "gone-listing", "Choose a capture set for this template\u2019s screenshots."}}) {
        NewTemplateModel form(*store, *store, c.current);
        EXPECT_EQ(form.source(), c.source);
        EXPECT_EQ(form.name(), c.name);
        EXPECT_EQ(form.problem(), c.problem);
    }
    NewTemplateModel form(*store, *store, "home");
    EXPECT_EQ(form.sets(), (std::vector<std::string>{"a", "b", "home"}));
    form.setName("HOME-LISTING");
    // Compared with the store's own answer, so the form and the store can't drift apart in
    // wording. Two absent problems would be equal as well, hence the check that follows.
    EXPECT_EQ(form.problem(), store->nameProblem(EditableKind::templateFile, "HOME-LISTING"));
    EXPECT_TRUE(form.problem());
    form.setName("");
    EXPECT_TRUE(form.problem());
    form.setName("fine");
    // Once a name has been typed, a change of source must not replace it with a new proposal.
    form.setSource("b");
    EXPECT_EQ(form.name(), "fine") << "picking a set keeps the name";
    EXPECT_FALSE(form.problem());
}

// With no set to start from the source is empty and the name falls back to a fixed one. The form
// opens all the same but can't create anything yet.
TEST_F(TemplateSourcesTest, AProjectWithoutSetsProposesAnUntitledTemplate) {
    Project p = sampleProject();
    p.sets.clear();
    write(p);
    reopen();
    NewTemplateModel form(*store, *store, std::nullopt);
    EXPECT_EQ(form.source(), "");
    EXPECT_EQ(form.name(), "untitled-template");
    EXPECT_EQ(form.problem(), "Choose a capture set for this template\u2019s screenshots.");
}

TEST_F(TemplateSourcesTest, TheChooserMarksAMissingSourceAndEnablesOnlyAChange) {
    writeTemplate("listing", "a");
    reopen();
    TemplateEditorModel& editor = openEditor("listing");
    using Row = SourceChoice::Row;
    // A source that the project lacks gets a row of its own at the top. Only its label carries the
    // mark; the value beside it stays the plain name.
    EXPECT_EQ(SourceChoice::rows("gone", store->project()),
              (std::vector<Row>{{"gone (missing)", "gone"}, {"a", "a"}, {"b", "b"}}));
    EXPECT_EQ(SourceChoice::rows("", store->project()).front(), (Row{"Choose a set", ""}));
    // A known source adds no extra row, leaving just a and b.
    EXPECT_EQ(SourceChoice::rows("a", store->project()).size(), 2u);

    EXPECT_FALSE(SourceChoice::of(editor, "a").useEnabled) << "shown and recorded already";
    EXPECT_TRUE(SourceChoice::of(editor, "b").useEnabled);
    const SourceChoice missing = SourceChoice::of(editor, "gone");
    EXPECT_FALSE(missing.useEnabled);
    EXPECT_EQ(SourceChoice::verdictTitle(missing), "This source doesn\u2019t fit this template.");
    EXPECT_EQ(SourceChoice::verdictTitle(SourceChoice::of(editor, "b")),
              "This set has the screens and device settings the template needs.");
    // While the listing is being written even a fitting set can't be used. The flag is put back so
    // that the checks below aren't affected by it.
    editor.setWritingAll(true);
    EXPECT_FALSE(SourceChoice::of(editor, "b").useEnabled);
    editor.setWritingAll(false);

    // The recorded source is another set: picking the shown one records it.
    Template content = editor.document()->content();
    // Now the template records no source while the editor still shows a, so choosing a is a real
    // change, though it was refused above.
    content.sourceSet = std::nullopt;
    editor.document()->setContent(content);
    EXPECT_TRUE(SourceChoice::of(editor, "a").useEnabled);
    EXPECT_EQ(SourceChoice::rowSetName(editor), "a");
    EXPECT_FALSE(SourceChoice::rowProblem(editor));
    // Showing a set that the project lacks is enough to give the row a problem, with the
    // template's content untouched.
    editor.setSetName("gone");
    EXPECT_TRUE(SourceChoice::rowProblem(editor));
}

TEST(ShowingMenuTextsOf, NamesTheVariantAndShortensLongNamesByGraphemes) {
    CaptureSet light;
    light.appearances = {veltrix::Appearance::light};
    CaptureSet both;
    both.appearances = {veltrix::Appearance::light, veltrix::Appearance::dark};
    // A set with a single appearance leaves it out of the title, as there is nothing to tell
    // apart. With two, the appearance is added at the end.
    const auto lightTexts =
        ShowingMenuTexts::of("app-store", &light, "iphone-6.9", "en-US", veltrix::Appearance::light);
    EXPECT_EQ(lightTexts.title, QString::fromUtf8("iphone-6.9 · en-US"));
    EXPECT_EQ(lightTexts.help, QString::fromUtf8("app-store: iphone-6.9 · en-US"));
    EXPECT_EQ(lightTexts.accessibleValue, QString::fromUtf8("app-store, iphone-6.9 · en-US"));
    EXPECT_EQ(ShowingMenuTexts::of("s", &both, "d", "l", veltrix::Appearance::dark).title,
              QString::fromUtf8("d · l · dark"));
    // A null set gives the fixed texts, and the name, device and language passed in are ignored.
    const auto none = ShowingMenuTexts::of("gone", nullptr, "d", "l", veltrix::Appearance::light);
    EXPECT_EQ(none.title, "No Set");
    EXPECT_EQ(none.accessibleValue, "No Set");
    EXPECT_EQ(none.help, "Choose a set to show");

    const QString twentyFour = "abcdefghijklmnopqrstuvwx";
    EXPECT_EQ(ShowingMenuTexts::shortened(twentyFour), twentyFour);
    // Up to 24 characters stay whole. At 25, the first 12 and the last 11 are kept around the
    // ellipsis, which makes 24 again; here m and n drop out.
    EXPECT_EQ(ShowingMenuTexts::shortened(twentyFour + "y"), QString::fromUtf8("abcdefghijkl…opqrstuvwxy"));
    // A letter with a combining accent is one character of two code points.
    QString accented;
    for (int i = 0; i < 25; ++i) accented += QString::fromUtf8("e\u0301");
    // Each accented letter takes two code units, so the 12 kept at the front are 24 units and the
    // 11 at the back are 22. Counting units instead could cut a letter from its accent.
    EXPECT_EQ(ShowingMenuTexts::shortened(accented), accented.left(24) + QString::fromUtf8("…") + accented.right(22));
    // 48 units are only 24 characters, so the text fits and comes back unchanged.
    EXPECT_EQ(ShowingMenuTexts::shortened(accented.left(48)), accented.left(48));
}

}  // namespace
}  // namespace veltrix::ui::testing
