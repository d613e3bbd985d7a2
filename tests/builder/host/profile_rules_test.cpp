// The profile reader's rules on the host, with the builder's own keys (its
// string table, read from the resource script): which key the search finds,
// what a value takes with it, and hand-edited lines.
#include <gtest/gtest.h>

#include "assembly/profile_text.h"
#include "builder/resources/resource.h"
#include "tests/support/profile_keys.h"

namespace {

// The table is built once from the builder's resource script under TOLVEX_SOURCE_DIR and kept in a
// function-local static, so every test and every walk shares the same key list.
const std::vector<CProfileKey>& keys() {
    static const std::vector<CProfileKey> table = test_support::builder_profile_keys(TOLVEX_SOURCE_DIR);
    return table;
}

// The keys NextKey finds in order, each text key with its value
// ("KEY=value"), the others by their text, up to the end of the data.
std::vector<std::string> walk(const std::string& data, const std::vector<int>& text_keys) {
    // Each NextKey call returns the id of the next key found in the data, and 0 at its end, which
    // stops the loop.
    CProfileText reader(data, keys());
    std::vector<std::string> found;
    for (int key; (key = reader.NextKey()) != 0;) {
        // The id is mapped back to its text through the same table the reader was given.
        std::string seen = std::find_if(keys().begin(), keys().end(), [key](auto& k) { return k.id == key; })->text;
        // Only keys listed in text_keys have their value read. For the others the reader searches
        // on through the value, which the third case of WhichKeyTheSearchFinds depends on.
        if (std::find(text_keys.begin(), text_keys.end(), key) != text_keys.end())
            seen += "|" + reader.ReadTextValue();
        found.push_back(seen);
    }
    return found;
}

using list = std::vector<std::string>;

TEST(ProfileRules, TheKeysAreTheBuildersOwn) {
    // The table starts with the profile's header text and holds at least 34 entries. The height
    // key is checked by name because its text has a space where the other keys have underscores.
    ASSERT_GE(keys().size(), 34u);
    EXPECT_EQ(keys().front().text, "Tolvex Profile, 1.0.0");
    const auto height = std::find_if(keys().begin(), keys().end(),
                                     [](auto& k) { return k.id == IDS_NOTIFICATION_HEIGHT; });
    ASSERT_NE(height, keys().end());
    EXPECT_EQ(height->text, "NOTIFICATION HEIGHT=");
}

TEST(ProfileRules, WhichKeyTheSearchFinds) {
    const struct {
        const char* why;
        std::string data;
        std::vector<int> text_keys;
        list found;
    } cases[] = {
        {"the earliest key wins over a lower-numbered one inside it: UNCHECKED, not the CHECKED in it",
         "REPLACE_EXISTING_SEA=UNCHECKED\r\n", {}, {"REPLACE_EXISTING_SEA=", "UNCHECKED"}},
        {"a value that is read keeps the PANEL_END in it; the section goes on",
         "DIALOG_TITLE=Setup PANEL_END now\r\nEXPANSION_PATH=C:\\x\r\nPANEL_END\r\n",
         {IDS_DIALOG_TITLE, IDS_EXPANSION_PATH},
         {"DIALOG_TITLE=|Setup PANEL_END now", "EXPANSION_PATH=|C:\\x", "PANEL_END"}},
        {"a value that is passed over is searched: its PANEL_END is found first",
         "DIALOG_TITLE=Setup PANEL_END now\r\nEXPANSION_PATH=C:\\x\r\nPANEL_END\r\n", {IDS_EXPANSION_PATH},
         {"DIALOG_TITLE=", "PANEL_END", "EXPANSION_PATH=|C:\\x", "PANEL_END"}},
        {"the height key is spelled with a space", "NOTIFICATION HEIGHT=300\r\nPANEL_END\r\n",
         {IDS_NOTIFICATION_HEIGHT}, {"NOTIFICATION HEIGHT=|300", "PANEL_END"}},
        {"with an underscore it is no key, and its value is passed over",
         "NOTIFICATION_HEIGHT=300\r\nPANEL_END\r\n", {IDS_NOTIFICATION_HEIGHT}, {"PANEL_END"}},
        {"keys are case-sensitive", "panel_end\r\nPanel_End\r\n", {}, {}},
        {"a value stops at a control character and at 255 characters",
         "DIALOG_TITLE=" + std::string(300, 'v') + "\tPANEL_END", {IDS_DIALOG_TITLE},
         {"DIALOG_TITLE=|" + std::string(255, 'v'), "PANEL_END"}},
    };
    // Trace of cases two and three: when both values are read, the "PANEL_END" inside
    // DIALOG_TITLE's value is consumed with it. When only EXPANSION_PATH is read, the search runs
    // into DIALOG_TITLE's value and reports that PANEL_END first. In the last case the read stops
    // at 255 of the 300 v's, and the PANEL_END behind the tab is still found.
    for (const auto& c : cases)
        EXPECT_EQ(walk(c.data, c.text_keys), c.found) << c.why;
}

// "KEY=" (401) and "KEY=LONG" (402) both match at offset 1 of "xKEY=LONG". The lower number wins
// and the search resumes behind the shorter match, so "LONG" is reported as 403 and 402 never is.
// In the reversed table the longer key holds 401, wins, and consumes everything, leaving 0.
TEST(ProfileRules, OnATieTheLowerNumberWins) {
    // No two of the builder's keys start alike; the rule holds for any table.
    const std::vector<CProfileKey> table = {{401, "KEY="}, {402, "KEY=LONG"}, {403, "LONG"}};
    CProfileText reader("xKEY=LONG", table);
    EXPECT_EQ(reader.NextKey(), 401);
    EXPECT_EQ(reader.NextKey(), 403) << "the search goes on behind the shorter key";
    EXPECT_EQ(reader.NextKey(), 0);
    const std::vector<CProfileKey> reversed = {{401, "KEY=LONG"}, {402, "KEY="}};
    CProfileText second("KEY=LONG", reversed);
    EXPECT_EQ(second.NextKey(), 401);
    EXPECT_EQ(second.NextKey(), 0);
}

TEST(ProfileRules, RecipientLines) {
    const struct {
        const char* why;
        std::string data;
        std::optional<std::vector<std::string>> recipient;
        int next_key;
    } cases[] = {
        {"three groups", "EMAIL_TO=<0><Pat Smith><pat@example.com>\r\nPANEL_END\r\n",
         std::vector<std::string>{"0", "Pat Smith", "pat@example.com"}, IDS_PANEL_END},
        {"an empty name", "EMAIL_TO=<1><><lee@example.com>\r\nPANEL_END\r\n",
         std::vector<std::string>{"1", "", "lee@example.com"}, IDS_PANEL_END},
        {"no closing >: no recipient, and the next key is still found",
         "EMAIL_TO=<0><Pat Smith><pat@example.com\r\nEMAIL_SUBJECT=Hi\r\nPANEL_END\r\n", std::nullopt,
         IDS_EMAIL_SUBJECT},
        {"a group must start right behind the key", "EMAIL_TO= <0><Pat><pat@example.com>\r\nPANEL_END\r\n",
         std::nullopt, IDS_PANEL_END},
    };
    for (const auto& c : cases) {
        CProfileText reader(c.data, keys());
        // Each case starts at EMAIL_TO; ReadRecipient gives the three <...> groups that follow the
        // key directly, or nullopt.
        ASSERT_EQ(reader.NextKey(), IDS_EMAIL_TO) << c.why;
        EXPECT_EQ(reader.ReadRecipient(), c.recipient) << c.why;
        // A failed recipient still leaves the reader where the next key can be found: in the
        // unclosed case that is EMAIL_SUBJECT on the following line.
        EXPECT_EQ(reader.NextKey(), c.next_key) << c.why;
    }
}

TEST(ProfileRules, BlocksNeedTheirLineEndsAndEndKey) {
    const struct {
        const char* why;
        std::string data;
        std::optional<std::string> block;
    } cases[] = {
        {"a block over two lines", "NOTIFICATION_MESSAGE_START\r\none\r\ntwo\r\nNOTIFICATION_MESSAGE_END\r\n",
         "one\r\ntwo"},
        {"an empty block is none", "NOTIFICATION_MESSAGE_START\r\n\r\nNOTIFICATION_MESSAGE_END\r\n", std::nullopt},
        {"no line end after the start key", "NOTIFICATION_MESSAGE_START one\r\nNOTIFICATION_MESSAGE_END\r\n",
         std::nullopt},
        {"no end key", "NOTIFICATION_MESSAGE_START\r\none\r\n", std::nullopt},
    };
    for (const auto& c : cases) {
        CProfileText reader(c.data, keys());
        ASSERT_EQ(reader.NextKey(), IDS_NOTIFICATION_MESSAGE_START) << c.why;
        // ReadBlock needs a line end straight after the start key and the given end key somewhere
        // after it. It returns the text between them without the final line end ("one\r\ntwo"),
        // and an empty block yields nullopt.
        EXPECT_EQ(reader.ReadBlock(IDS_NOTIFICATION_MESSAGE_END), c.block) << c.why;
    }
}

}  // namespace
