// Profiles: saved panel settings in a small text file in the profile folder
// (application data\Varrow Systems\Tolvex). This is the machinery; each
// panel writes and reads its own keys through CProfileWriter and
// CProfileReader, so a new panel adds keys without changing this code.
//
// A file is the header line, then per panel "PANEL_ID=" and its tag, the
// panel's key lines and "PANEL_END"; every line ends with CR LF.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "assembly/profile_text.h"

// A profile is text in the system's ANSI page; a value it cannot hold
// (another character, or more than 255 characters) is left out and listed
// in Lost(), so the creator can be told instead of finding a changed text.
class CProfileWriter {
public:
    // A text key: written only when the control's text is not empty.
    void Text(int key, HWND control);
    // A text key from ANSI text (cut at 255 characters, as ever).
    void TextValue(int key, const std::string& value);
    // A text key from a UTF-8 path.
    void PathValue(int key, const std::string& path);
    // A check key: always written.
    void Check(int key, bool checked);
    // A block: start key, the text (trailing zero bytes dropped), end key.
    void Block(int startKey, int endKey, const std::string& text);
    // A line of the panel's own making (recipient lines).
    void Line(const std::string& line);

    const std::string& Data() const { return m_data; }
    // The keys (without "=") whose values were left out.
    const std::vector<std::string>& Lost() const { return m_lost; }

private:
    std::string m_data;
    std::vector<std::string> m_lost;
};

// The reader the panels get: the text reader of assembly/profile_text.h over the
// string table's keys, and the value readers that fill controls.
class CProfileReader : public CProfileText {
public:
    explicit CProfileReader(std::string data);

    using CProfileText::ReadTextValue;
    // The value put into a control: a combo box selects the row of that text
    // (ignoring case); anything else, or no such row, takes it as its text.
    void ReadTextValue(HWND control);
    // CHECKED or UNCHECKED as the next key; any other key is shown as wrong.
    void ReadCheckValue(HWND checkBox);
};

// A key that maps one to one onto a control of a panel: a text key onto
// an edit field or list, a check key onto a check box. Panels list theirs
// in a table and let these two functions do the work.
struct CProfileField {
    int key;
    int control;
    bool check;
};

// Writes the fields in table order.
void WriteFields(CProfileWriter& profile, HWND panel, std::initializer_list<CProfileField> fields);
// Reads the value of key when it is one of the fields; false otherwise.
bool ReadField(CProfileReader& profile, HWND panel, int key, std::initializer_list<CProfileField> fields);

// The string of a key's table entry.
std::string ProfileKey(int key);

// The profile folder (UTF-8), created when missing; empty when unavailable.
std::string ProfileFolder();
// The profile last saved or loaded.
extern std::string g_currentProfilePath;

// The whole file (UTF-8 path), or nothing when it cannot be read whole.
std::optional<std::string> ReadWholeFile(const std::string& path);

// Paths are UTF-8. lost, when given, receives the keys left out.
bool WriteProfileFile(const std::string& path, std::vector<std::string>* lost = nullptr);
// True when the file had the header line and was read.
bool ReadProfileFile(const std::string& path);

void SaveProfile();  // File > Save Configuration... (dialog 140)
void LoadProfile();  // File > Load Configuration... (dialog 141)
// The -profile argument: a full path, or the name of a saved profile. A
// profile that cannot be found or read is named in a message; false then
// (true also when there is no argument).
bool LoadProfileArgument(const std::string& argument);
