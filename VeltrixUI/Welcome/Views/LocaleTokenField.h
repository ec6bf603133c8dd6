#pragma once
// The new-project sheet's locale codes as tokens: a comma or a space ends the
// token being typed, Backspace at the start of the typing takes the last
// token back, and a click on a token removes it. The tokens read back (the
// one being typed with them, blanks trimmed, empty ones dropped, nothing else
// checked) are written only on the user's edits and only when they differ
// from the model's list; a list changed elsewhere replaces the tokens unless
// the user is typing in the field.

#include <QFrame>

#include <functional>
#include <string>
#include <vector>

class QLineEdit;
class QToolButton;

namespace veltrix::ui {

class LocaleTokenField : public QFrame {
    Q_OBJECT
public:
    using Read = std::function<std::vector<std::string>()>;
    using Write = std::function<void(std::vector<std::string>)>;

    static constexpr const char* placeholder = "en-US, de-DE";

    LocaleTokenField(Read read, Write write, QWidget* parent = nullptr);

    // The list may have changed elsewhere: shown unless it equals the tokens or the user is typing.
    void update();
    // The tokens as they read back now.
    std::vector<std::string> tokens() const;
    // Pieces as typed: blanks other than line breaks trimmed, empty ones dropped.
    static std::vector<std::string> readBack(const QStringList& pieces);

    QLineEdit* editor() const { return editor_; }
    const std::vector<QToolButton*>& chips() const { return chips_; }
    bool isEditing() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void showTokens(const std::vector<std::string>& tokens);
    void addChip(const QString& token);
    void typed(const QString& text);
    // Reads the tokens back and writes them when they differ.
    void take();
    // Places the tokens and the editor in lines; the height they take at `width`.
    int lay(int width, bool place) const;

    Read read_;
    Write write_;
    QLineEdit* editor_;
    std::vector<QToolButton*> chips_;
};

}  // namespace veltrix::ui
