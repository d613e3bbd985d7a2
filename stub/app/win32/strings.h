// The stub's texts from its string table, loaded on demand into a ring of
// six buffers: a loaded text stays valid until six more have been loaded.
#pragma once

namespace wendlock::self {

// The text of string `id`, or "" when the table has none.
const char* load_string(unsigned id);

}  // namespace wendlock::self
