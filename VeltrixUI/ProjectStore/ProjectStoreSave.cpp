// Placeholders until the journalled save and revert land here.

#include "VeltrixUI/ProjectStore/ProjectStore.h"

namespace veltrix::ui {

ProjectStore::SavedTemplates ProjectStore::save(const Documents&) { return {}; }
bool ProjectStore::templateFilesMove() const { return false; }
void ProjectStore::revert() {}

}  // namespace veltrix::ui
