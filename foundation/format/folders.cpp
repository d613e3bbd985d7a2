// Folders are made with one copy of the path however deep it goes: the walk
// takes components off it up to the deepest level that is there and puts
// them back one by one as each level is made, so an entry of thousands of
// levels costs memory in proportion to its length.
#include "foundation/format/folders.h"

#include "foundation/format/entry_names.h"
#include "foundation/yo/item.h"
#include "foundation/yo/made_folders.h"

namespace format {

namespace {

// Whom to name when a level below the destination is a link; none for a
// destination, where any level may be one.
struct entry_levels {
    std::size_t destination_size;
    const std::string& shown_name;
    const char* where;
};

// Raises when a level of `folder`, which is there, is a link below the
// destination. A folder this run made ends the look: its own levels were
// looked at when it was made.
void refuse_links(yo::path folder, const entry_levels& entry) {
    while (folder.size() > entry.destination_size &&
           yo::made_folders::lookup(folder) != yo::made_folders::state::present) {
        if (yo::item(folder).is_link())
            refuse_entry_name(entry.shown_name, entry.where);
        folder.remove_last();
    }
}

void create_levels(const yo::path& target, std::vector<yo::path>* created, const entry_levels* entry) {
    yo::path folder = target;
    while (!folder.empty() && folder.last().empty())
        folder.remove_last();
    // Up to the deepest level that is there. Whatever stands there (a
    // folder, or a file a later step will fail on with its own message) is
    // left alone.
    std::vector<any::string> missing;  // innermost first
    while (!folder.empty() && !yo::directory(folder).exists()) {
        missing.push_back(folder.last());
        folder.remove_last();
    }
    if (entry)
        refuse_links(folder, *entry);
    while (!missing.empty()) {
        folder.append(missing.back());
        missing.pop_back();
        yo::directory(folder).create(false);
        if (created)
            created->push_back(folder);
    }
}

}  // namespace

void create_directories(const yo::path& target, std::vector<yo::path>* created) {
    create_levels(target, created, nullptr);
}

void create_entry_folders(const yo::path& target, std::size_t destination_size, const std::string& shown_name,
                          const char* where) {
    const entry_levels entry{destination_size, shown_name, where};
    create_levels(target, nullptr, &entry);
}

}  // namespace format
