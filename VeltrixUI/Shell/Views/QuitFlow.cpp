/*
 * Commits typing, collects the unfinished work of the open projects, and either quits at once or
 * opens a question whose finished signal decides later, so request() returns before the answer is
 * known.
 */
#include "VeltrixUI/Shell/Views/QuitFlow.h"

#include "VeltrixUI/Shell/OpenProjects.h"
#include "VeltrixUI/Shell/QuitQuestion.h"
#include "VeltrixUI/Support/TypingInProgress.h"
#include "VeltrixUI/Support/Views/AlertBox.h"

#include <QApplication>
#include <QMessageBox>

namespace veltrix::ui {

QuitFlow::QuitFlow(OpenProjects& projects, std::function<void()> quit, QObject* parent)
    : QObject(parent), projects_(projects), quit_(std::move(quit)) {}

void QuitFlow::request() {
    if (question_) return;
    TypingInProgress::commit();
    const auto collected = QuitQuestion::unfinished(projects_.models());
    const auto question = QuitQuestion::alert(collected);
    if (!question) {
        if (quit_) quit_();
        return;
    }
    const AlertContent content = question->content();
    question_ = AlertBox::open(QApplication::activeWindow(), content, "quitQuestion");
    // The box is captured separately because question_ is cleared first, which lets a new request
    // ask again. Closing without an answer leaves the application running.
    connect(question_, &QDialog::finished, this, [this, box = question_.data(), content, collected] {
        question_ = nullptr;
        const auto index = AlertBox::answer(box);
        if (!index) return;
        if (QuitQuestion::answer(content.buttons[*index].title, collected) == QuitQuestion::Outcome::quit && quit_)
            quit_();
    });
}

}  // namespace veltrix::ui
