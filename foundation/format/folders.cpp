#include "foundation/format/folders.h"

#include "foundation/yo/item.h"

namespace format {

void create_directories(const yo::path& target, std::vector<yo::path>* created) {
    yo::path folder = target;
    while (!folder.empty() && folder.last().empty())
        folder.remove_last();
    if (folder.empty())
        return;
    yo::directory level(folder);
    // Whatever stands there already (a folder, or a file a later step will
    // fail on with its own message) is left alone.
    if (level.exists())
        return;
    create_directories(folder.parent(), created);
    level.create(false);
    if (created)
        created->push_back(folder);
}

}  // namespace format
