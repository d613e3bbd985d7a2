// CGeneralPanel (dialog 130): the archive, where the SEA goes, and the "prop"
// chunk: the SEA's dialog title, its expansion path and the two flags.
#pragma once

#include <string>

#include "builder/framework/browse_button.h"
#include "builder/framework/panel.h"

class CGeneralPanel : public CPanel {
public:
    std::uint32_t GetTag() override;
    bool WriteChunk(settings::payload_writer& out) override;
    void ReadProfile(CProfileReader& profile) override;
    void WriteProfile(CProfileWriter& profile) override;
    // The archive, the SEA target and "Replace existing SEA".
    void FillRequest(assembly::request& request) override;

private:
    std::string ArchivePath() const;
    void OnInit() override;
    void UpdateCreateButton();
    void ChooseExpansionFolder();

    CWindowObject m_archiveField;
    CBrowseButton m_archiveBrowse;
    CBrowseButton m_expansionBrowse;
    CWindowObject m_tokenButtons[3];
};
