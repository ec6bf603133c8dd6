/*
 * Edits a list of strings as removable buttons followed by one line edit, wrapped over as many
 * lines as the width needs. Typing, removing and Backspace change the buttons first, then call
 * take(), which compares tokens() with the model's list and writes them if they differ. Changes
 * from outside come in through update(), which rebuilds the buttons with showTokens(). lay() does
 * both the measuring and the placing, so the height reported to the parent layout matches the
 * lines on screen.
 */
#include "VeltrixUI/Welcome/Views/LocaleTokenField.h"

#include "VeltrixUI/Support/Palette.h"
#include "VeltrixUI/Values/TrimmedWhere.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QToolButton>

#include <algorithm>

namespace veltrix::ui {

namespace {

constexpr int margin = 4;
constexpr int gap = 4;
constexpr int editorLeast = 80;

bool isBlank(QChar c) { return c.isSpace() && c != '\n' && c != '\r' && c != QChar::LineSeparator; }

QString trimmed(const QString& piece) { return trimmedWhere(piece, isBlank); }

// A comma or a blank ends a token.
const QRegularExpression& separators() {
    static const QRegularExpression pattern(QStringLiteral("[,\\s]"));
    return pattern;
}

}  // namespace

LocaleTokenField::LocaleTokenField(Read read, Write write, QWidget* parent)
    : QFrame(parent), read_(std::move(read)), write_(std::move(write)), editor_(new QLineEdit(this)) {
    setObjectName("localeTokenField");
    setAccessibleName("Locales");
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Sunken);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
    setCursor(Qt::IBeamCursor);
    setFocusPolicy(Qt::StrongFocus);
    setFocusProxy(editor_);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);

    editor_->setObjectName("localeTokenEditor");
    editor_->setAccessibleName("Locales");
    editor_->setFrame(false);
    editor_->setPlaceholderText(placeholder);
    editor_->installEventFilter(this);
    connect(editor_, &QLineEdit::textEdited, this, &LocaleTokenField::typed);
    connect(editor_, &QLineEdit::editingFinished, this, [this] {
        // Editing ends: what was typed becomes a token, and the model's list shows again.
        const QString last = trimmed(editor_->text());
        if (!last.isEmpty()) {
            // Cleared before take(), because tokens() counts the editor's text as well and would
            // read the token twice.
            editor_->clear();
            addChip(last);
        }
        take();
        // Calls this class's update(), which hides QWidget::update(). After Return the editor
        // still has focus, so the model's list replaces the tokens only when focus has left.
        update();
    });
    showTokens(read_ ? read_() : std::vector<std::string>{});
}

bool LocaleTokenField::isEditing() const { return editor_->hasFocus(); }

std::vector<std::string> LocaleTokenField::readBack(const QStringList& pieces) {
    std::vector<std::string> tokens;
    for (const QString& piece : pieces) {
        const QString token = trimmed(piece);
        if (!token.isEmpty()) tokens.push_back(token.toStdString());
    }
    return tokens;
}

// Text still in the editor counts as the last token: chips en-US and de-DE with "fr" being typed
// read as en-US, de-DE, fr.
std::vector<std::string> LocaleTokenField::tokens() const {
    QStringList pieces;
    for (const QToolButton* chip : chips_) pieces << chip->text();
    pieces << editor_->text();
    return readBack(pieces);
}

void LocaleTokenField::update() {
    const std::vector<std::string> locales = read_ ? read_() : std::vector<std::string>{};
    // The equality test also ends the round trip of the field's own edits: once the model holds
    // what take() wrote, there is nothing to rebuild.
    if (locales == tokens() || isEditing()) return;
    showTokens(locales);
}

// Replaces everything without writing to the model, since clear() does not raise textEdited.
void LocaleTokenField::showTokens(const std::vector<std::string>& tokens) {
    for (QToolButton* chip : chips_) delete chip;
    chips_.clear();
    editor_->clear();
    for (const std::string& token : tokens) addChip(QString::fromStdString(token));
    if (tokens.empty()) lay(width(), true);
}

void LocaleTokenField::addChip(const QString& token) {
    auto* chip = new QToolButton(this);
    chip->setObjectName("localeToken");
    chip->setText(token);
    chip->setToolTip("Remove " + token);
    chip->setAutoRaise(false);
    chip->setCursor(Qt::ArrowCursor);
    // A click on a token must not take focus from the editor, which would end the editing.
    chip->setFocusPolicy(Qt::NoFocus);
    const QColor accent = palette().color(QPalette::Highlight);
    chip->setStyleSheet(QString("QToolButton { border: 1px solid rgba(%1, %2, %3, 90); border-radius: 4px;"
                                " background: rgba(%1, %2, %3, 40); padding: 0px 5px; }")
                            .arg(accent.red())
                            .arg(accent.green())
                            .arg(accent.blue()));
    connect(chip, &QToolButton::clicked, this, [this, chip] {
        // The chip leaves chips_ first, so neither lay() nor a rebuild reaches it; deleteLater()
        // waits because the button is still sending this signal.
        chips_.erase(std::find(chips_.begin(), chips_.end(), chip));
        chip->deleteLater();
        lay(width(), true);
        take();
    });
    // A child made after its parent is on screen stays hidden until shown.
    chip->show();
    chips_.push_back(chip);
    editor_->setPlaceholderText(QString());
    lay(width(), true);
    updateGeometry();
}

void LocaleTokenField::typed(const QString& text) {
    // With "en-US, de" the pieces are "en-US", "" and "de": the first becomes a token, the empty
    // one is dropped and "de" stays in the editor. setText() does not raise textEdited, so this
    // does not run again.
    if (text.contains(separators())) {
        // Every finished piece becomes a token; the last stays being typed.
        QStringList pieces = text.split(separators());
        const QString rest = pieces.takeLast();
        for (const std::string& token : readBack(pieces)) addChip(QString::fromStdString(token));
        editor_->setText(rest);
    }
    take();
}

void LocaleTokenField::take() {
    if (chips_.empty()) editor_->setPlaceholderText(placeholder);
    const std::vector<std::string> read = tokens();
    if (write_ && (!read_ || read != read_())) write_(read);
}

bool LocaleTokenField::eventFilter(QObject* watched, QEvent* event) {
    if (watched == editor_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Backspace && editor_->cursorPosition() == 0 && !editor_->hasSelectedText() &&
            !chips_.empty()) {
            // The last token comes back to be typed again.
            QToolButton* last = chips_.back();
            chips_.pop_back();
            const QString token = last->text();
            delete last;
            editor_->setText(token + editor_->text());
            // The cursor goes to the seam: bringing back de-DE before "x" gives "de-DEx" with the
            // cursor at 5. Returning true keeps this Backspace from deleting the token's last
            // character too.
            editor_->setCursorPosition(static_cast<int>(token.size()));
            lay(width(), true);
            take();
            return true;
        }
    }
    return QFrame::eventFilter(watched, event);
}

int LocaleTokenField::lay(int width, bool place) const {
    const int inner = std::max(width - 2 * margin, editorLeast);
    const int line = std::max(editor_->sizeHint().height(), chips_.empty() ? 0 : chips_.front()->sizeHint().height());
    int x = 0, y = 0;
    for (QToolButton* chip : chips_) {
        const QSize size = chip->sizeHint();
        if (x > 0 && x + size.width() > inner) {
            x = 0;
            y += line + gap;
        }
        if (place) chip->setGeometry(margin + x, margin + y + (line - size.height()) / 2, size.width(), size.height());
        x += size.width() + gap;
    }
    if (x > 0 && x + editorLeast > inner) {
        x = 0;
        y += line + gap;
    }
    if (place) editor_->setGeometry(margin + x, margin + y, inner - x, line);
    return y + line + 2 * margin;
}

int LocaleTokenField::heightForWidth(int width) const { return lay(width, false); }

QSize LocaleTokenField::sizeHint() const { return {240, lay(std::max(width(), 240), false)}; }

QSize LocaleTokenField::minimumSizeHint() const {
    return {editorLeast + 2 * margin, lay(std::max(width(), 240), false)};
}

void LocaleTokenField::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    lay(width(), true);
}

void LocaleTokenField::mousePressEvent(QMouseEvent* event) {
    editor_->setFocus(Qt::MouseFocusReason);
    QFrame::mousePressEvent(event);
}

}  // namespace veltrix::ui
