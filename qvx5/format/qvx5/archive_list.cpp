// Listing: the archive walk reporting each entry instead of extracting it.
// A file of its own, so that a stub, which never lists, does not carry it.
#include "qvx5/format/qvx5/archive.h"

#include "foundation/un/exception.h"

namespace format::qvx5 {

namespace {

const char* method_name(std::uint8_t method) {
    switch (method) {
    case method_stored: return "stored";
    case method_isp: return "isp";
    case method_quorvel: return "quorvel";
    default: return "unknown";
    }
}

}  // namespace

// An entry extraction would refuse is listed with its refusal, under the
// path it has in the archive.
class archive::lister final : public visitor {
public:
    using visitor::visitor;
    yo::path inside() override {
        try {
            return owner_.inside();
        } catch (const format::exception& e) {
            refusal_ = e.what();
            return owner_.relative_;
        }
    }
    void folder(entry& folder, const yo::path& inside) override {
        yo::directory item(inside);
        owner_.notify().folder(item);
        owner_.notify().entry({0, 0, "", time_from_date(folder.header.modified_date), std::move(refusal_)});
        refusal_.clear();
    }
    void file(entry& file, const yo::path& inside) override {
        yo::file item(inside);
        owner_.notify().file(item);
        const fork_info& data = file.header.fork_information();
        if (refusal_.empty() && data.uncompressed_size != 0) {
            try {
                item_reader(data, owner_.password_, owner_.decoders_).prepare();
            } catch (const format::exception& e) {
                refusal_ = inside.join().system() + ": " + e.what();
            }
        }
        owner_.notify().entry({data.uncompressed_size, data.compressed_size, method_name(data.method),
                               time_from_date(file.header.modified_date), std::move(refusal_)});
        refusal_.clear();
    }
    const char* not_file_or_folder() const override { return "non-file and non-folder in qvx5 reader"; }

private:
    std::string refusal_;
};

void archive::list() {
    lister visit(*this);
    source_.use([&] { walk(visit); });
}

}  // namespace format::qvx5
