#pragma once
// The one way an alert is shown: a QMessageBox made from an AlertContent, at
// least `minimumWidth` wide so a short sentence stays on one line, with its
// kind's symbol, Return and Escape on the buttons its rule names, and its
// sentences in the application's direction. Window-modal over `window`
// (application-modal without one), opened, never exec'd, deleted on close.

#include "VeltrixUI/Support/AlertContent.h"

#include <QString>

#include <cstddef>
#include <optional>

class QAbstractButton;
class QMessageBox;
class QWidget;

namespace veltrix::ui::AlertBox {

inline constexpr int minimumWidth = 420;

// Opens the alert; its `finished` signal tells when it has gone, and
// `answer` which button closed it. `details`, where given, is behind Show
// Details…: the files and the system's own words that the sentences leave out.
QMessageBox* open(QWidget* window, const AlertContent& content, const QString& objectName = {},
                  const QString& details = {});

// Which of the content's buttons closed `box`, by its index: the one clicked,
// else (Escape, the window's close, done()) the content's escape button.
std::optional<std::size_t> answer(const QMessageBox* box);
// The index among the content's buttons of one of the alert's buttons.
std::optional<std::size_t> indexOf(const QAbstractButton* button);

}  // namespace veltrix::ui::AlertBox
