#pragma once
// The Compare Release sheet: a panel fixed at 1000 × 670 over its model.
// The reference picker, the keyed row list beside the selected row's
// comparison, the review toggle, the error line, the note and the footer.
// Pictures are read whole off the main thread each time a pane is built;
// Quick Look on either side steps between the row's two pictures.

#include "VeltrixUI/Exports/ReleaseReviewTexts.h"
#include "VeltrixUI/Support/QuickLookSource.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>

class QComboBox;
class QLabel;
class QListView;
class QPushButton;
class QSplitter;
class QStackedWidget;

namespace veltrix::ui {

class EmptyState;
class ReleasePictureSide;
class ReleaseReviewModel;
class ReleaseRowList;
class SpinnerView;

class ReleaseReviewSheet : public QWidget {
    Q_OBJECT
public:
    // Makes the preview window over `source`, a child of `parent`; none: no preview window.
    using PreviewWindow = std::function<QWidget*(QuickLookSource& source, QWidget* parent)>;
    static constexpr int width = 1000;
    static constexpr int height = 670;

    // `close` ends the sheet.
    ReleaseReviewSheet(std::unique_ptr<ReleaseReviewModel> model, std::function<void()> close,
                       PreviewWindow makePreview = {}, QWidget* parent = nullptr);
    ~ReleaseReviewSheet() override;

    ReleaseReviewModel& model() const { return *model_; }
    QuickLookSource& quickLook() { return quickLook_; }
    // The preview window, once Quick Look has been asked for.
    QWidget* preview() const { return preview_; }
    ReleasePictureSide* referenceSide() const { return reference_; }
    ReleasePictureSide* currentSide() const { return current_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void build();
    QWidget* buildPane();
    void showReferences();
    void showRows();
    void showSelection();
    void showPane();
    void showLoading();
    void showError();
    void openQuickLook(const std::filesystem::path& picture);

    std::unique_ptr<ReleaseReviewModel> model_;
    std::function<void()> close_;
    PreviewWindow makePreview_;
    QuickLookList quickLook_;
    QWidget* preview_ = nullptr;
    bool shown_ = false;
    // The row the pane was built for, with its token: a change rebuilds it and closes Quick Look.
    std::optional<std::pair<std::string, std::string>> paneFor_;
    std::optional<ReleaseReviewTexts::Pane> pane_;

    SpinnerView* spinner_ = nullptr;
    QPushButton* refresh_ = nullptr;
    QStackedWidget* body_ = nullptr;
    QComboBox* references_ = nullptr;
    QSplitter* split_ = nullptr;
    QListView* list_ = nullptr;
    ReleaseRowList* rows_ = nullptr;
    QStackedWidget* right_ = nullptr;
    ReleasePictureSide* reference_ = nullptr;
    ReleasePictureSide* current_ = nullptr;
    QLabel* explanation_ = nullptr;
    QLabel* statusSymbol_ = nullptr;
    QLabel* status_ = nullptr;
    QPushButton* toggle_ = nullptr;
    QLabel* error_ = nullptr;
    QLabel* footer_ = nullptr;
};

// One side of the comparison: title, version line, the picture (a spinner
// until its file is read) or its missing text, and its Quick Look button.
class ReleasePictureSide : public QWidget {
    Q_OBJECT
public:
    explicit ReleasePictureSide(QWidget* parent = nullptr);
    ~ReleasePictureSide() override;

    // Reads `side`'s picture again, off the main thread; `row` keys the read.
    void show(const ReleaseReviewTexts::Side& side, const std::string& row);
    bool isReading() const;
    // The picture read; none while reading or when missing.
    const QImage* picture() const;
    QPushButton* quickLookButton() const { return quickLook_; }
    QString missingText() const;

signals:
    void quickLookAsked(const std::filesystem::path& picture);

private:
    class Picture;
    struct Reads;
    void land(const std::string& key, QImage image, QImage fitted);

    QLabel* title_ = nullptr;
    QLabel* version_ = nullptr;
    QStackedWidget* stack_ = nullptr;
    SpinnerView* spinner_ = nullptr;
    Picture* picture_ = nullptr;
    EmptyState* missing_ = nullptr;
    QPushButton* quickLook_ = nullptr;
    std::optional<std::filesystem::path> file_;
    std::string key_;
    QString missingText_;
    std::unique_ptr<Reads> reads_;
};

}  // namespace veltrix::ui
