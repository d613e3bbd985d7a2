// seatool info: where the settings block is, whether it verifies, every
// chunk with the fields the stub would read from it, and the archive's
// entries as its reader lists them.
#include <cstdio>
#include <optional>
#include <string>

#include "foundation/format/sea.h"
#include "foundation/un/exception.h"
#include "foundation/yo/item.h"
#include "qvx5/format/qvx5/archive.h"
#include "settings/chunks.h"
#include "tools/readers/open_reader.h"
#include "tools/seatool/seatool.h"

namespace seatool {

namespace {

// Reads the tag's bytes from the most significant down, so 0x41424344 gives "ABCD"; any byte
// outside printable ASCII shows as '?'.
std::string tag_text(std::uint32_t tag) {
    std::string text;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const char c = char(tag >> shift);
        text += c >= 0x20 && c < 0x7F ? c : '?';
    }
    return text;
}

// The field helpers indent four spaces and pad the name to 22 columns, so the values line up under
// the chunk's line.
void field(const char* name, const std::string& value) { std::printf("    %-22s \"%s\"\n", name, value.c_str()); }
void field(const char* name, std::uint64_t value) { std::printf("    %-22s %llu\n", name, (unsigned long long)value); }
void flag(const char* name, bool value) { std::printf("    %-22s %s\n", name, value ? "yes" : "no"); }
// A blob shows only its size, never its contents.
void blob(const char* name, const settings::blob& value) {
    std::printf("    %-22s %zu bytes\n", name, value.size());
}

void show_general(const settings::settings_block& block, const settings::chunk_entry& chunk) {
    settings::general_settings g;
    // A chunk that fails to parse shows only its chunk line from show_block, with no fields under
    // it.
    if (!settings::parse_general(block, chunk, g))
        return;
    field("dialog title", g.dialog_title);
    field("expansion path", g.expansion_path);
    flag("recipient may browse", g.allow_recipient_path);
    flag("create path", g.create_path);
}

void show_notification(const settings::settings_block& block, const settings::chunk_entry& chunk) {
    settings::notification_settings n;
    if (!settings::parse_notification(block, chunk, n))
        return;
    field("width", n.width);
    field("height", n.height);
    field("title", n.title);
    field("confirm text", n.confirm_text);
    field("proceed button", n.proceed_text);
    field("cancel button", n.cancel_text);
    field("font", n.font_name);
    field("font size", n.font_size);
    blob("plain text", n.plain_text);
    blob("rich text", n.rich_text);
}

void show_email(const settings::settings_block& block, const settings::chunk_entry& chunk) {
    settings::email_settings e;
    // The body is parsed only once the head has parsed.
    if (!settings::parse_email_head(block, chunk, e))
        return;
    settings::parse_email_body(block, chunk, e);
    field("request mode", e.request_mode);
    field("send timing", e.send_timing);
    flag("offer a copy", e.offer_copy);
    for (const auto& r : e.recipients) {
        // Any kind other than cc or bcc prints as "to".
        const char* kind = r.kind == settings::cc ? "cc" : r.kind == settings::bcc ? "bcc" : "to";
        std::printf("    %-22s %s \"%s\" <%s>\n", "recipient", kind, r.name.c_str(), r.address.c_str());
    }
    field("subject", e.subject);
    blob("message", e.message);
}

void show_post(const settings::settings_block& block, const settings::chunk_entry& chunk) {
    settings::post_settings p;
    if (!settings::parse_post(block, chunk, p))
        return;
    field("operation", p.operation);
    field("command", p.command_text);
    blob("command lines", p.command_lines);
}

// Prints each folder and file the reader reports by its joined path, and prints notices in
// parentheses. folder and file always return true.
class listing : public format::handler {
public:
    bool folder(yo::directory& item) override { return show("folder", item); }
    bool file(yo::file& item) override { return show("file  ", item); }
    void notice(const std::string& text) override { std::printf("  (%s)\n", text.c_str()); }

private:
    static bool show(const char* kind, const yo::item& item) {
        std::printf("  %s %s\n", kind, item.path().join().system().c_str());
        return true;
    }
};

// The archive's kind and entries (a reader's error passes on).
int list_archive(yo::file& sea) {
    // open_reader leaves the data fork at the archive's start, where the reader begins.
    format::opened_archive archive = format::open_reader(sea);
    const bool qvx5 = archive.sea.kind == format::archive_kind::qvx5;
    std::printf("%s archive at offset %llu\n", qvx5 ? "QVX5" : "ZIP", (unsigned long long)archive.sea.archive_start);
    listing handler;
    archive.reader->set_handler(handler);
    // Goes through the listing function that open_reader paired with the reader, so entries reach
    // `handler` without being extracted.
    archive.list();
    if (qvx5) {
        // The cast holds because the kind is qvx5, and for that kind open_as builds a
        // qvx5::archive.
        const auto& header = static_cast<format::qvx5::archive&>(*archive.reader).header();
        if (!header.comment_1.empty())
            std::printf("  comment \"%s\"\n", header.comment_1.c_str());
    }
    return 0;
}

// Where the block is, and its chunks; 1 when it does not verify.
int show_block(const std::string& file, yo::file& sea) {
    const format::sea_contents sea_file = format::open_sea_or_archive(sea.data());
    const auto& position = sea_file.block_position;
    // With no block position the file is a plain archive, and that counts as success.
    if (!position) {
        std::printf("%s: no settings block (a plain archive)\n", file.c_str());
        return 0;
    }
    const auto& block = sea_file.block;
    // A position with no block means the block was found but did not verify, so info returns 1
    // without listing the archive.
    if (!block) {
        std::printf("%s: settings block at offset %llu does not verify (checksum or size)\n", file.c_str(),
                    (unsigned long long)*position);
        return 1;
    }
    std::printf("%s: settings block at offset %llu, %u bytes, verifies\n", file.c_str(),
                (unsigned long long)block->position, block->size());
    format::fork_source bytes(sea.data());
    const std::uint64_t size = sea.data().size();
    const std::optional<std::uint64_t> signature = format::signature_start(bytes);
    // The archive ends at a code signature only when one starts at or after the archive's start,
    // otherwise at the end of the file. Example: size 10000, archive at 2000 and signature at 9000
    // give an archive of 7000 bytes and a signature of 1000 bytes.
    const std::uint64_t end = signature && *signature >= block->archive_start() ? *signature : size;
    std::printf("archive from offset %llu, %llu bytes\n", (unsigned long long)block->archive_start(),
                (unsigned long long)(end - block->archive_start()));
    if (signature)
        std::printf("signed: code signature at offset %llu, %llu bytes; the archive ends before it\n",
                    (unsigned long long)*signature, (unsigned long long)(size - *signature));
    // walk_chunks gives the chunk the stub would use for each tag, while list_chunks gives every
    // chunk in order. Comparing offsets picks out the used ones.
    const settings::chunk_directory chunks = settings::walk_chunks(*block);
    for (const settings::chunk_view& c : settings::list_chunks(*block)) {
        const settings::chunk_entry entry{c.offset, c.length};
        std::printf("  chunk \"%s\" at %u, %u bytes%s\n", tag_text(c.tag).c_str(), c.offset, c.length,
                    settings::in_force(entry) ? "" : " (off)");
        // Only the chunk the stub would use (the last of its tag) is parsed.
        auto is = [&](const settings::chunk_entry& used) { return used.offset == c.offset; };
        // Only these four tags have their fields shown; any other chunk gets just its line.
        if (c.tag == settings::tag_prop && is(chunks.prop))
            show_general(*block, chunks.prop);
        else if (c.tag == settings::tag_ndlg && is(chunks.ndlg))
            show_notification(*block, chunks.ndlg);
        else if (c.tag == settings::tag_emal && is(chunks.emal))
            show_email(*block, chunks.emal);
        else if (c.tag == settings::tag_post && is(chunks.post))
            show_post(*block, chunks.post);
    }
    return 0;
}

}  // namespace

int info(const std::string& file) {
    try {
        yo::file sea(host_path(file));
        sea.data().open();
        // A block that does not verify ends the command before the archive is read.
        if (show_block(file, sea) != 0)
            return 1;
        return list_archive(sea);
    } catch (const un::exception& e) {
        std::fflush(stdout);
        std::fprintf(stderr, "seatool: %s\n", error_text(e).c_str());
        return 1;
    }
}

}  // namespace seatool
