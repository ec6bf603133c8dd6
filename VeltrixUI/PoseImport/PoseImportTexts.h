#pragma once
// Every sentence of the Import Poses sheet, its rows, its corner check and
// the two alerts, and how corner numbers are written and read.

#include "VeltrixKit/Core/UserLocale.h"
#include "VeltrixKit/Render/Import/PoseImporter.h"
#include "VeltrixKit/Render/Poses/PoseLibrary.h"
#include "VeltrixUI/PoseImport/PoseImportFlow.h"

#include <QLocale>
#include <QString>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace veltrix::ui::PoseImportTexts {

inline constexpr const char* title = "Import Poses";
inline constexpr const char* nothingFound = "Nothing here can be a pose.";
inline constexpr const char* doubtNote = "Not sure this is the screen. Check the picture before importing it.";
inline constexpr const char* explanation =
    "The blue line is the screen's outline; the red dots are its corners, the first one filled.";
inline constexpr const char* useCornersFound = "Use the Corners Found";

// "Looking for poses in Frames.zip…", or "… in 3 items…".
std::string scanning(const std::vector<std::filesystem::path>& sources);
// "1 Pose", "2 Poses".
std::string posesHeader(std::size_t rows);
std::string notImported(std::size_t skipped);
std::string importButton(std::size_t chosen);
std::string destinationName(PoseDestination destination);
std::string destinationFooter(PoseDestination destination);

// The replace question.
std::string replaceTitle(const std::vector<std::string>& names);
std::string replaceMessage(const std::vector<std::string>& names, PoseDestination destination);

// The alert that ends an import.
std::string resultTitle(const PoseImportFlow::Question& question);
std::string resultMessage(const PoseImportFlow::Question& question);

// A row: "label · screen 1180 × 2556 · island or camera over the screen".
std::string summary(const PoseCandidate& candidate);
std::string replaceNote(PoseDestination destination);
// What a new pose of a library's or built-in name stands in for: "Takes the
// place of the built-in one for this project."
std::string takesPlaceNote(PoseDestination destination, PoseLibrary::Source of);
std::string checkLabel(bool confident);
std::string cornerLabel(std::size_t corner);

// At most two fraction digits, no grouping; "1179", "120.46" or "120,46".
QString corner(double value, const QLocale& locale = userLocale());
// A finite number in that locale's format, else none.
std::optional<double> readCorner(const QString& text, const QLocale& locale = userLocale());

}  // namespace veltrix::ui::PoseImportTexts
