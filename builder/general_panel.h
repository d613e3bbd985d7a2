// CGeneralPanel (dialog 130): the archive, where the SEA goes, and the "prop"
// chunk: the SEA's dialog title, its expansion path and the two flags.
#pragma once

#include <string>

#include "builder/browse_button.h"
#include "builder/panel.h"

// Where Create puts the finished SEA: the rows of the SEA target list.
enum SeaTarget { PromptForName = 0, Desktop = 1, ArchiveFolder = 2, ConvertArchive = 3 };

// The three tokens the stub resolves on the recipient's machine.
constexpr const char* kDesktopToken = "<Recipient's Desktop>";
constexpr const char* kTempToken = "<Recipient's Temp Folder>";
constexpr const char* kSeaFolderToken = "<Folder containing SEA>";

// At least three characters, and either a token (any letter case) followed
// by the end, "/" or "\", or a drive letter, ":" and "/" or "\".
bool IsValidExpansionPath(const std::string& path);

class CGeneralPanel : public CPanel {
public:
    LRESULT HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) override;
    std::uint32_t GetTag() override;
    bool WriteChunk(settings::payload_writer& out) override;
    void ReadProfile(CProfileReader& profile) override;
    void WriteProfile(CProfileWriter& profile) override;

    // What Create reads besides the chunk.
    std::string ArchivePath() const { return ItemText(1004); }
    SeaTarget Target() const;
    bool ReplaceExisting() const;

private:
    void OnInit();
    void UpdateCreateButton();
    void ChooseExpansionFolder();

    CWindowObject m_archiveField;
    CBrowseButton m_archiveBrowse;
    CBrowseButton m_expansionBrowse;
    CWindowObject m_tokenButtons[3];
};
