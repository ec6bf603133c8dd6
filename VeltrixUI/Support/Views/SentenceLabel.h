#pragma once
// Labels that show sentences read in the application's direction. Qt takes a
// plain label's alignment, and a selectable or rich label's paragraph
// direction, from the first strong letter of its text, so an English sentence
// that begins with a Hebrew name would turn right-aligned and reordered.

class QLabel;

namespace veltrix::ui::SentenceLabel {

// Call after the label's text is set (a selectable label's document is made
// with its text); again after it changes.
void follow(QLabel* label);

}  // namespace veltrix::ui::SentenceLabel
