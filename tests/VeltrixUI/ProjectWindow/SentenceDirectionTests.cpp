// Sentences that hold a right-to-left name: the name is isolated, and the
// labels that show such sentences read left to right, as the application does.

#include "VeltrixUI/ProjectStore/ItemNames.h"
#include "VeltrixUI/ProjectWindow/CloseQuestion.h"
#include "VeltrixUI/Support/Bidi.h"
#include "VeltrixUI/Support/PlainProblem.h"
#include "VeltrixUI/Support/Views/AlertBox.h"
#include "VeltrixUI/Support/Views/SentenceLabel.h"
#include "VeltrixUI/Support/Views/WrappedLabel.h"

#include <QLabel>
#include <QMessageBox>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace veltrix::ui {
namespace {

const std::string hebrew = "\u05D7\u05E0\u05D5\u05EA";    // a set name in Hebrew
const std::string arabic = "\u0645\u062A\u062C\u0631-2";  // and in Arabic, with a digit
const QString fsi = QChar(0x2068);
const QString pdi = QChar(0x2069);

TEST(Bidi, OnlyNamesThatCanTurnASentenceAreIsolated) {
    EXPECT_EQ(Bidi::isolated(std::string("app-store")), "app-store");
    EXPECT_EQ(Bidi::isolated(std::string("caf\u00E9 \u203A home")), "caf\u00E9 \u203A home");
    EXPECT_EQ(Bidi::isolated(hebrew), "\u2068" + hebrew + "\u2069");
    EXPECT_EQ(Bidi::isolated(QString::fromStdString(arabic)), fsi + QString::fromStdString(arabic) + pdi);
}

// Each sentence that names a right-to-left set holds the name isolated, so
// the sentence's own direction is its first English word's.
TEST(Bidi, SentencesWithARightToLeftNameStayLeftToRight) {
    const std::vector<std::pair<const char*, std::string>> sentences{
        {"rename refused", *ItemNames::problem(hebrew, EditableKind::set, {}, std::nullopt)},
        {"name taken", *ItemNames::problem(arabic, EditableKind::set, {arabic}, std::nullopt)},
        {"set name rule", PlainProblem::text({Problem::Kind::setNameCharacters, "sets." + hebrew, {hebrew}})},
        {"set field",
         PlainProblem::text({Problem::Kind::setListEmpty, "sets." + hebrew + ".locales", {hebrew, "locales"}})},
        {"frame flow",
         PlainProblem::text(
             {Problem::Kind::frameFlowMissing, "sets." + hebrew + ".frames[0].flow", {hebrew, "0", arabic}})},
        {"close question", CloseQuestion::ask(hebrew, false, true, {})->question},
    };
    for (const auto& [name, sentence] : sentences) {
        SCOPED_TRACE(name);
        const QString text = QString::fromStdString(sentence);
        EXPECT_TRUE(text.contains(fsi) && text.contains(pdi)) << sentence;
        EXPECT_FALSE(text.isRightToLeft()) << sentence;
    }
}

// The first column, from the left, whose pixels differ from the background.
int inkFromLeft(QWidget* widget) {
    const QImage image = widget->grab().toImage();
    const QRgb background = image.pixel(0, 0);
    for (int x = 0; x < image.width(); ++x)
        for (int y = 0; y < image.height(); ++y)
            if (image.pixel(x, y) != background) return x;
    return image.width();
}

// A sentence that begins with a Hebrew name (as an engine's message may),
// without the isolates: the label still starts it at the left.
TEST(SentenceLabel, LabelsOfSentencesReadInTheApplicationsDirection) {
    const QString sentence = QString::fromStdString(hebrew) + " already has a frame called \u201Chome\u201D.";
    ASSERT_TRUE(sentence.isRightToLeft());
    QWidget window;
    window.resize(700, 200);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    const auto placed = [&](QLabel* label) {
        label->setParent(&window);
        label->setGeometry(0, 0, 600, 60);
        label->show();
        return inkFromLeft(label);
    };
    // As Qt places it by itself: at the right.
    EXPECT_GT(placed(new QLabel(sentence)), 100);

    auto* plain = new QLabel(sentence);
    SentenceLabel::follow(plain);
    EXPECT_LT(placed(plain), 10) << "a plain label";

    auto* selectable = new QLabel;
    selectable->setTextInteractionFlags(Qt::TextSelectableByMouse);
    selectable->setText(sentence);
    SentenceLabel::follow(selectable);
    EXPECT_LT(placed(selectable), 10) << "a selectable label";
    selectable->setText(sentence + " Again.");
    EXPECT_LT(placed(selectable), 10) << "a selectable label, its text changed";

    EXPECT_LT(placed(new WrappedLabel(sentence)), 10) << "a problem line";

    QMessageBox* box = AlertBox::open(&window, AlertContent::notice("Couldn't Rename", sentence.toStdString()));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(box));
    QLabel* message = nullptr;
    for (QLabel* label : box->findChildren<QLabel*>())
        if (label->text() == sentence) message = label;
    ASSERT_NE(message, nullptr);
    message->resize(std::max(message->width(), 380), message->height());
    EXPECT_LT(inkFromLeft(message), 10) << "an alert";
    box->done(0);
}

}  // namespace
}  // namespace veltrix::ui
