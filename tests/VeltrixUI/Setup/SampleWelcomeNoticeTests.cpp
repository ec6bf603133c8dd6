// The notice over the installed sample's template: there only in the sample,
// gone once closed, back in a newly built page.

#include "VeltrixUI/ProjectWindow/Views/DetailFactories.h"
#include "VeltrixUI/Setup/Views/SampleWelcomeNotice.h"
#include "VeltrixUI/Support/Views/BannerStack.h"
#include "tests/VeltrixUI/ProjectWindow/WindowFixture.h"

#include <QLabel>
#include <QTest>
#include <QToolButton>

namespace veltrix::ui::testing {
namespace {

namespace fs = std::filesystem;

class SampleNotice : public WindowFixture {
protected:
    SampleNotice() {
        writeTemplate("listing", "a");
        reopen();
    }
    // The notice of a freshly built page of that route, if it has one.
    SampleWelcomeNotice* noticeOn(const ContentRoute& route) {
        page.reset(DetailFactories::shared().page(DetailRoles::of(*model, *store), route));
        return page->findChild<SampleWelcomeNotice*>();
    }
    std::unique_ptr<QWidget> page;
};

TEST_F(SampleNotice, ShowsOverTheInstalledSamplesTemplatesOnly) {
    const auto listing = ContentRoute::templateNamed("listing");
    setSampleFolder(*model, [] { return fs::path("/nonexistent/Sample Project"); });
    EXPECT_FALSE(noticeOn(listing));
    // The same folder reached another way is the sample too.
    fs::create_directory_symlink(folder(), folder().parent_path() / (folder().filename().string() + "-link"));
    const fs::path link = folder().parent_path() / (folder().filename().string() + "-link");
    setSampleFolder(*model, [link] { return link; });
    ASSERT_TRUE(noticeOn(listing));
    EXPECT_FALSE(noticeOn(ContentRoute::templateNamed("missing")));
    EXPECT_FALSE(noticeOn(ContentRoute::set("a")));
    fs::remove(link);
}

TEST_F(SampleNotice, ClosingItLastsAsLongAsThePage) {
    setSampleFolder(*model, [this] { return folder(); });
    SampleWelcomeNotice* notice = noticeOn(ContentRoute::templateNamed("listing"));
    ASSERT_TRUE(notice);
    page->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get()));
    EXPECT_EQ(notice->banners()->shownIds(), std::vector<QString>{"sample"});
    auto* title = notice->findChild<QLabel*>("bannerTitle");
    ASSERT_TRUE(title);
    EXPECT_EQ(title->text(), "Make this listing your own");
    QTest::mouseClick(notice->findChild<QToolButton*>("bannerDismiss"), Qt::LeftButton);
    EXPECT_TRUE(notice->isDismissed());
    EXPECT_TRUE(QTest::qWaitFor([&] { return notice->banners()->shownIds().empty(); }));
    EXPECT_FALSE(noticeOn(ContentRoute::templateNamed("listing"))->isDismissed());
}

}  // namespace
}  // namespace veltrix::ui::testing
