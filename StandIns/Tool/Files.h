#pragma once

#include <QString>

namespace standin {

// Copies a folder's whole contents into dst (created with its parents),
// keeping symbolic links as links and permissions as they are; files already
// at dst are replaced. Returns an empty text or the sentence of the failure.
QString copyTree(const QString& src, const QString& dst);

}  // namespace standin
