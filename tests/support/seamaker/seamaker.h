// seamaker: assembles a SEA (stub program + settings block + archive) the
// way the builder does, through the settings library, for tests: any
// settings, also ones the builder's panels would refuse, in one call on
// either build, without driving the builder's windows.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "settings/chunks.h"

namespace seamaker {

using bytes = std::vector<std::uint8_t>;

struct chunk {
    std::uint32_t tag;
    bytes payload;
};

// The "prop" payload of a General panel with these settings; throws
// std::invalid_argument for a text over 255 bytes.
bytes general_payload(const settings::general_settings& general);
// How a switched-off panel writes its chunk: the single byte 0.
bytes disabled_payload();

// A settings block holding the chunks in the given order, with checksum
// and size filled in and scrambled with the key.
bytes make_block(const std::vector<chunk>& chunks, const settings::key& k = settings::settings_key());

// The block the builder writes for a SEA without notification, e-mail or
// post-processing: prop, then icon, ndlg, emal and post switched off.
bytes standard_block(const settings::general_settings& general);

// stub + block + archive, laid end to end.
bytes assemble(const bytes& stub, const bytes& block, const bytes& archive);

// Whole-file helpers; throw std::runtime_error naming the path.
bytes read_file(const std::string& path);
void write_file(const std::string& path, const bytes& data);

}  // namespace seamaker
