// Fuzzes the profile reader as the builder drives it (a profile is text
// people edit by hand): the key search over the builder's own keys, and
// after each key the value reader that key's panel would use.
#include <cstddef>
#include <cstdint>
#include <string>

#include "builder/resources/resource.h"
#include "tests/support/profile_keys.h"

namespace {

const std::vector<CProfileKey>& keys() {
    static const std::vector<CProfileKey> table = test_support::builder_profile_keys(TOLVEX_SOURCE_DIR);
    return table;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    CProfileText reader(std::string(reinterpret_cast<const char*>(data), size), keys());
    for (int key; (key = reader.NextKey()) != 0;) {
        switch (key) {
        case IDS_PANEL_ID:
            reader.ReadTag();
            break;
        case IDS_NOTIFICATION_MESSAGE_START:
            reader.ReadBlock(IDS_NOTIFICATION_MESSAGE_END);
            break;
        case IDS_EMAIL_MSG_START:
            reader.ReadBlock(IDS_EMAIL_MSG_END);
            break;
        case IDS_POST_TEXT_START:
            reader.ReadBlock(IDS_POST_TEXT_END);
            break;
        case IDS_EMAIL_TO:
            reader.ReadRecipient();
            break;
        default:
            reader.ReadTextValue();
        }
    }
    return 0;
}
