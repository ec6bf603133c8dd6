#pragma once
// Entry points of the tools the program stands in for. Each takes the
// arguments after the tool's own name and returns the exit status; failures
// are thrown as ToolError.

#include <QByteArray>
#include <QStringList>

namespace standin {

int simctl(const QStringList& args);
int xcrun(const QStringList& args);
int xcodeSelect(const QStringList& args);
int ditto(const QStringList& args);
int codesign(const QStringList& args);
int axe(const QStringList& args);

// Runs the whole command again in the drawing build of the program, which
// holds the GUI library this one starts faster without.
[[noreturn]] void handOverToDrawing();

void writeOut(const QByteArray& bytes);
void writeErr(const QByteArray& bytes);
inline void writeOut(const QString& text) { writeOut(text.toUtf8()); }

}  // namespace standin
