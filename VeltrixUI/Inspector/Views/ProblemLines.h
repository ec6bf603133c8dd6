#pragma once
// The project check's sentences about one part of a set, under that part:
// a warning symbol and the sentence, a line each, in the failed status colour.
// No lines, no room taken.

#include <QStringList>
#include <QWidget>

#include <string>
#include <vector>

class QVBoxLayout;

namespace veltrix::ui {

class ProblemLines : public QWidget {
    Q_OBJECT
public:
    explicit ProblemLines(QWidget* parent = nullptr);

    // Lines the same as shown change nothing.
    void setLines(const std::vector<std::string>& lines);
    const QStringList& lines() const { return lines_; }

private:
    QStringList lines_;
    QVBoxLayout* layout_;
};

}  // namespace veltrix::ui
