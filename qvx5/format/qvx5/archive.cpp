// The archive walk: the archive header, then the entries by their offsets,
// one folder level per entry object.
#include "qvx5/format/qvx5/archive.h"

#include "foundation/format/entry_names.h"
#include "foundation/format/folders.h"
#include "foundation/format/staged_file.h"
#include "foundation/stream/buffered_input.h"
#include "foundation/stream/fork_stream.h"
#include "foundation/stream/input_filters.h"
#include "foundation/stream/null_output.h"
#include "foundation/un/exception.h"
#include "qvx5/format/qvx5/decryption.h"

namespace format::qvx5 {

namespace {

constexpr const char* where = "format::qvx5::archive";
constexpr std::uint64_t progress_threshold = 32768;
// Headers are read through a buffer (one system read instead of one per
// field); most entries' headers fit.
constexpr std::uint32_t header_buffer = 1024;

// Bits that keep the system from replacing an existing file.
constexpr std::uint32_t blocking_attributes = yo::attribute::read_only | yo::attribute::hidden | yo::attribute::system;

}  // namespace

class archive::extractor final : public visitor {
public:
    extractor(archive& owner, yo::directory& destination) : visitor(owner), destination_(destination) {}
    // A wrong password stops here, before anything is made.
    void begin() override {
        if (!owner_.header_.has_password())
            return;
        if (owner_.password_.empty())
            owner_.notify().password(owner_.password_);
        check_password(owner_.password_, owner_.header_.password_check);
    }
    void folder(entry& folder, const yo::path& inside) override { owner_.make_folder(folder, inside, destination_); }
    // The password was settled in begin(): what a file raises is its own.
    void file(entry& file, const yo::path& inside) override {
        try {
            owner_.extract_file(file, inside, destination_);
        } catch (un::exception& e) {
            format::name_entry(e, inside.join().system());
            throw;
        }
    }
    void leave(entry& folder) override { owner_.finish_folder(folder); }
    const char* not_file_or_folder() const override {
        return "non-file and non-folder in big::qvx5::reader::decode_all()";
    }

private:
    yo::directory& destination_;
};

void archive::extract_all(yo::directory& destination) {
    extractor visit(*this, destination);
    source_.use([&] { walk(visit); });
}

void archive::walk(visitor& visit) {
    stream::input& in = source_.input();
    base_ = in.position();
    {
        stream::buffered_input buffered(in, header_buffer);
        header_.read(buffered, true);
    }
    visit.begin();
    relative_ = yo::path();
    levels_.clear();
    levels_.emplace_back();
    visited_.clear();
    read_entry(header_.first_entry, 0);

    std::size_t level = 0;
    while (levels_[level].offset != 0) {
        const item_header& header = levels_[level].header;
        if (std::holds_alternative<std::monostate>(header.info)) {
            throw un::exception(visit.not_file_or_folder(), "un");
        } else if (header.is_end_of_folder()) {
            // Its next entry is its folder's next (read_entry set it); at
            // the top there is no folder to go back to.
            if (level == 0)
                break;
            const std::uint32_t next = header.next;
            --level;
            visit.leave(levels_[level]);
            read_entry(next, level);
        } else if (header.is_folder()) {
            const std::uint32_t first_child = header.folder_information().first_child;
            visit.folder(levels_[level], visit.inside());
            if (levels_.size() == level + 1)
                levels_.emplace_back();
            levels_[++level] = entry{};
            read_entry(first_child, level);
        } else {
            visit.file(levels_[level], visit.inside());
            read_entry(header.next, level);
        }
    }
    // Folders whose chain ended without its marker are left here.
    for (std::size_t open = level; open-- > 0;)
        visit.leave(levels_[open]);
    source_.seeker().seek(base_ + header_.archive_size);
}

void archive::read_entry(std::uint32_t offset, std::size_t level) {
    entry& object = levels_[level];
    if (offset == 0) {
        object.offset = 0;
        return;
    }
    // No well-formed layout points there (chains end with 0); stopping
    // quietly would leave the entries after it unextracted.
    if (offset >= header_.archive_size)
        throw format::exception("damaged archive: an entry offset points beyond its end", where);
    if (object.named && !relative_.empty())
        relative_.remove_last();
    object.named = false;
    object.target = yo::path();
    // Every entry is reached through exactly one offset; a second visit is
    // a chain that loops (or joins another), which would never end.
    if (!visited_.insert(offset).second)
        throw format::exception("entry offsets revisit an entry", where);

    stream::input& in = source_.input();
    source_.seeker().seek(base_ + offset);
    std::uint64_t consumed;
    {
        stream::buffered_input buffered(in, header_buffer);
        consumed = object.header.read(buffered, true);
    }
    object.offset = offset;
    object.data = base_ + offset + consumed;
    item_header& header = object.header;
    if (header.is_end_of_folder()) {
        header.name = any::string();
        header.next = level > 0 ? levels_[level - 1].header.next : 0;
        return;
    }
    // A folder's name is one folder; a file's name may make folders with "/".
    std::wstring name = header.name.wide();
    const bool folder = header.is_folder();
    for (wchar_t& c : name) {
        if (c == L'\\' || (folder && c == L'/'))
            c = L'_';
    }
    relative_.append(any::string(std::move(name)));
    object.named = true;
}

namespace {

// "", "." and what Windows trims to them (trailing dots and blanks) name
// the folder the entry lies in, not an entry of its own: a walk would
// clear that folder's attributes and set its time, or write a file over it.
bool names_its_own_folder(const std::wstring& piece) {
    return piece.find_first_not_of(L". ") == std::wstring::npos;
}

}  // namespace

yo::path archive::inside() const {
    yo::path path(any::string(), L"/");
    bool own_folder = false;
    for (const any::string& component : relative_.components()) {
        const yo::path pieces(component, L"/");
        own_folder = own_folder || pieces.empty();
        for (const any::string& piece : pieces.components()) {
            own_folder = own_folder || names_its_own_folder(piece.wide());
            path.append(piece);
        }
    }
    if (own_folder)
        throw format::exception("unsafe entry name \"" + path.join().system() + "\"", where);
    format::check_entry_name(path, path.join().system(), where);
    return path;
}

namespace {

yo::path below(const yo::directory& destination, const yo::path& inside) {
    yo::path target = destination.path();
    for (const any::string& component : inside.components())
        target.append(component);
    format::check_target_path(target, inside.join().system(), where);
    return target;
}

void create_folders(const yo::path& folder, const yo::directory& destination, const yo::path& inside) {
    format::create_entry_folders(folder, destination.path().size(), inside.join().system(), where);
}

}  // namespace

void archive::make_folder(entry& folder, const yo::path& inside, yo::directory& destination) {
    const yo::path target = below(destination, inside);
    yo::directory item(target);
    notify().folder(item);  // the folder is made whatever the answer
    if (testing())
        return;
    create_folders(target, destination, inside);
    folder.target = target;
}

void archive::finish_folder(const entry& folder) {
    if (folder.target.empty())
        return;
    const yo::directory item(folder.target);
    item.set_times(std::nullopt, time_from_date(folder.header.modified_date), std::nullopt);
    restore_attributes(item, folder.header);
}

void archive::extract_file(const entry& file, const yo::path& inside, yo::directory& destination) {
    const item_header& header = file.header;
    yo::file item(below(destination, inside));
    if (!notify().file(item))
        return;
    const fork_info& data = header.fork_information();
    item_reader reader(data, password_, decoders_);
    if (testing()) {
        try {
            if (data.uncompressed_size != 0)
                reader.prepare();
            stream::null_output nothing;
            decode_fork(file, reader, nothing);
        } catch (const format::password_exception&) {
            throw;
        } catch (const un::exception& e) {
            notify().damaged(inside, e.message());
        }
        return;
    }
    // A fork that cannot be extracted is refused before a file the
    // recipient had is replaced by an empty one.
    if (data.uncompressed_size != 0)
        reader.prepare();
    create_folders(item.parent(), destination, inside);
    {
        format::staged_file staged(item.path(), keep_broken());
        {
            stream::fork_output out(staged.data());
            decode_fork(file, reader, out);
        }
        // Agreeing to replace a file includes one left read-only (or hidden)
        // by an earlier extraction, which the system would refuse to replace.
        // When the swap fails the old file stays, and so do its attributes.
        const auto attributes = item.attributes();
        const bool cleared = attributes && (*attributes & blocking_attributes) &&
                             item.set_attributes(yo::attribute::normal);
        try {
            staged.put_in_place();
        } catch (const un::exception&) {
            if (cleared)
                item.set_attributes(*attributes);
            throw;
        }
    }
    item.set_times(std::nullopt, time_from_date(header.modified_date), std::nullopt);
    restore_attributes(item, header);
}

void archive::decode_fork(const entry& file, item_reader& reader, stream::output& out) {
    const item_header& header = file.header;
    // Only the data fork is written; a Mac file's resource fork comes
    // first and is passed over.
    std::uint64_t start = file.data;
    if (header.has_mac_header() && header.mac().has_resource_fork())
        start += header.mac().resource_fork.compressed_size;
    source_.seeker().seek(start);
    if (header.fork_information().uncompressed_size != 0) {
        stream::counting_input counted(
            source_.input(), [this](std::uint64_t position) { notify().progress(position); }, start,
            progress_threshold);
        reader.extract(counted, out);
    }
}

// Failures are not reported: the data are out, and attributes are a detail
// the file system may not have.
void archive::restore_attributes(const yo::item& item, const item_header& header) {
    if (header.has_windows_header()) {
        const std::uint32_t attributes = header.windows().attributes;
        item.set_attributes(attributes != 0 ? attributes : yo::attribute::normal);
    }
    if (header.flags & flag_locked) {
        if (const auto attributes = item.attributes())
            item.set_attributes(*attributes | yo::attribute::read_only);
    }
}

}  // namespace format::qvx5
