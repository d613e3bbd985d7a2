// Writing the QVX5 records (the read side is ../headers.cpp). A record with
// a check value is laid out in memory with its check field zero, then the
// field is filled as the writer asks and the record goes out in one write.
#include <functional>
#include <type_traits>
#include <vector>

#include "foundation/stream/binary_output.h"
#include "foundation/stream/crc16.h"
#include "foundation/stream/vector_output.h"
#include "foundation/un/exception.h"
#include "qvx5/format/qvx5/headers.h"

namespace format::data {

void os_type::write_to(stream::output& target) const {
    std::string code = text.substr(0, 4);
    code.resize(4, ' ');
    target.write(code.data(), 4);
}

}  // namespace format::data

namespace format::qvx5 {

namespace {

constexpr auto big = stream::byte_order::big;
using bytes = std::vector<std::uint8_t>;

// The record's bytes as `fields` write them.
bytes lay_out(const std::function<void(stream::output&, stream::binary_output&)>& fields) {
    bytes record;
    stream::vector_output sink(record, 0);
    stream::binary_output out(sink, big);
    fields(sink, out);
    return record;
}

void put_check(bytes& record, std::size_t at, std::uint16_t value) {
    record[at] = std::uint8_t(value >> 8);
    record[at + 1] = std::uint8_t(value);
}

void emit(stream::output& target, const bytes& record) { target.write(record.data(), std::uint32_t(record.size())); }

// Fills the check field at `at` (zero so far) as the mode says and writes.
void emit_checked(stream::output& target, bytes record, std::size_t at, check_mode mode) {
    if (mode != check_mode::unchecked)
        put_check(record, at, stream::crc16::of(record.data(), record.size()));
    emit(target, record);
}

}  // namespace

void folder_info::write_to(stream::output& target) const {
    stream::binary_output out(target, big);
    out.write_u32(first_child);
    out.write_u32(field_1);
    out.write_u32(field_2);
    out.write_u16(field_3);
}

void fork_info::write_to(stream::output& target) const {
    if (key_data.size() > 255)
        throw format::exception("key data longer than 255 bytes", "format::qvx5::fork_info");
    stream::binary_output out(target, big);
    out.write_u32(uncompressed_size);
    out.write_u32(compressed_size);
    out.write_u16(check);
    out.write_u8(std::uint8_t(key_data.size()));
    out.write_u8(fork_byte);
    out.write_u8(method);
    out.write_u8(encryption);
    if (!key_data.empty())
        out.write(key_data.data(), std::uint32_t(key_data.size()));
}

void mac_header::write_to(stream::output& target, check_mode mode) const {
    const bytes record = lay_out([this](stream::output& sink, stream::binary_output& out) {
        out.write_u8(version);
        out.write_u8(mac_flags);
        out.write_u16(0);
        if (const auto* file = std::get_if<mac_file_information>(&finder_)) {
            file->finder.type.write_to(sink);
            file->finder.creator.write_to(sink);
            out.write_u16(file->finder.flags);
            out.write_u16(file->finder.location_v);
            out.write_u16(file->finder.location_h);
            out.write_zeros(2 + 8);
            out.write_u16(file->extended.field_1);
            out.write_u16(file->extended.field_2);
            out.write_u32(file->extended.field_3);
        } else {
            const mac_folder_information& folder = folder_information();
            for (std::uint16_t side : folder.finder.window)
                out.write_u16(side);
            out.write_u16(folder.finder.flags);
            out.write_u16(folder.finder.location_v);
            out.write_u16(folder.finder.location_h);
            out.write_zeros(2);
            out.write_u16(folder.extended.scroll_v);
            out.write_u16(folder.extended.scroll_h);
            out.write_zeros(4);
            out.write_u16(folder.extended.field_1);
            out.write_u16(folder.extended.field_2);
            out.write_u32(folder.extended.field_3);
        }
        if (has_resource_fork())
            resource_fork.write_to(sink);
    });
    emit_checked(target, record, 2, mode);
}

void dos_header::write_to(stream::output& target, check_mode mode) const {
    const bytes record = lay_out([this](stream::output&, stream::binary_output& out) {
        out.write_u8(version);
        out.write_u8(field_1);
        out.write_u16(0);
    });
    emit_checked(target, record, 2, mode);
}

void unix_header::write_to(stream::output& target, check_mode mode) const {
    const bytes record = lay_out([this](stream::output&, stream::binary_output& out) {
        out.write_u8(version);
        out.write_zeros(1);
        out.write_u16(0);
        out.write_u32(field_1);
        out.write_u32(field_2);
        out.write_u16(field_3);
    });
    emit_checked(target, record, 2, mode);
}

void windows_header::write_to(stream::output& target, check_mode mode) const {
    bytes record = lay_out([this](stream::output&, stream::binary_output& out) {
        out.write_u8(version);
        out.write_zeros(1);
        out.write_u16(0);
        out.write_u32(attributes);
        for (std::uint32_t field : fields)
            out.write_u32(field);
        out.write_zeros(8);
    });
    if (mode == check_mode::alternate) {
        put_check(record, 2, alternate_check(stream::crc16::of(record.data(), record.size())));
        emit(target, record);
    } else {
        emit_checked(target, record, 2, mode);
    }
}

void item_header::write_to(stream::output& target, check_mode item_check, check_mode system_check) const {
    if (raw_name.size() > 0xFFFF || comment_1.size() > 0xFFFF || comment_2.size() > 0xFFFF)
        throw format::exception("name or comment longer than 65535 bytes", "format::qvx5::item_header");
    const bytes record = lay_out([this](stream::output& sink, stream::binary_output& out) {
        out.write(magic.data(), 4);
        out.write_u8(system);
        out.write_u8(reserved);
        out.write_u16(std::uint16_t(size()));
        out.write_u16(flags);
        out.write_u32(first_date);
        out.write_u32(modified_date);
        out.write_u32(link_1);
        out.write_u32(next);
        out.write_u32(link_2);
        out.write_u16(std::uint16_t(raw_name.size()));
        out.write_u16(0);
        std::visit(
            [&sink](const auto& record) {
                if constexpr (!std::is_same_v<std::decay_t<decltype(record)>, std::monostate>)
                    record.write_to(sink);
            },
            info);
        out.write(raw_name.data(), std::uint32_t(raw_name.size()));
        if (flags & flag_comments) {
            out.write_u16(std::uint16_t(comment_1.size()));
            out.write_u16(std::uint16_t(comment_2.size()));
            out.write(comment_1.data(), std::uint32_t(comment_1.size()));
            out.write(comment_2.data(), std::uint32_t(comment_2.size()));
        }
    });
    emit_checked(target, record, 32, item_check);
    if (is_end_of_folder())
        return;
    std::visit(
        [&](const auto& header) {
            if constexpr (!std::is_same_v<std::decay_t<decltype(header)>, std::monostate>)
                header.write_to(target, system_check);
        },
        system_header);
}

void archive_header::write_to(stream::output& target) const {
    if (comment_1.size() > 0xFFFF || comment_2.size() > 0xFFFF || password_check.size() > 255 ||
        extra.size() > 0xFFFF)
        throw format::exception("an optional part is too long", "format::qvx5::archive_header");
    const auto fixed_text = [](stream::binary_output& out, const std::string& text, std::size_t width) {
        std::string field = text.substr(0, width);
        field.resize(width, '\0');
        out.write(field.data(), std::uint32_t(width));
    };
    bytes record = lay_out([&](stream::output&, stream::binary_output& out) {
        fixed_text(out, identification_1, 16);
        fixed_text(out, year, 4);
        fixed_text(out, identification_2, 62);
        out.write_u8(version);
        out.write_u8(flags);
        out.write_u32(archive_size);
        out.write_u32(first_entry);
        out.write_u16(count);
        out.write_u32(stated_size());
        out.write_u16(0);
        if (flags & archive_reserved) {
            for (std::uint16_t side : reserved.rectangle)
                out.write_u16(side);
            out.write_u16(reserved.field_1);
            out.write_u32(reserved.field_2);
        }
        if (flags & archive_comments) {
            out.write_u16(std::uint16_t(comment_1.size()));
            out.write_u16(std::uint16_t(comment_2.size()));
        }
        if (flags & archive_password) {
            out.write_u8(std::uint8_t(password_check.size()));
            out.write(password_check.data(), std::uint32_t(password_check.size()));
        }
        if (flags & archive_extra) {
            out.write_u16(std::uint16_t(extra.size()));
            for (const extra_record& r : extra) {
                out.write_u32(r.field_1);
                for (std::uint16_t side : r.rectangle)
                    out.write_u16(side);
                out.write_u8(r.flag);
                out.write_u8(r.field_2);
                out.write_u16(r.field_3);
                out.write_u16(r.field_4);
                out.write_u16(r.field_5);
            }
        }
        if (flags & archive_comments) {
            out.write(comment_1.data(), std::uint32_t(comment_1.size()));
            out.write(comment_2.data(), std::uint32_t(comment_2.size()));
        }
    });
    emit_checked(target, std::move(record), 98, check_mode::computed);
}

}  // namespace format::qvx5
