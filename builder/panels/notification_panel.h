// CNotificationPanel (dialog 132): the notice the SEA shows before it
// extracts anything, the "ndlg" chunk. The creator writes and formats the
// message in a rich-text editor, names the dialog's title, the line beside
// its buttons and the two button labels, sets its size and previews it:
// Preview shows the very dialog the stub shows.
#pragma once

#include "builder/framework/panel.h"
#include "settings/chunks.h"
#include "ui/rich_text_editor.h"

class CNotificationPanel : public CPanel {
public:
    std::uint32_t GetTag() override;
    bool WriteChunk(settings::payload_writer& out) override;
    void ReadProfile(CProfileReader& profile) override;
    void WriteProfile(CProfileWriter& profile) override;
    // A size out of range: its message, then the field.
    bool ShowRefusal(const assembly::refusal& refusal) override;

private:
    void OnInit() override;
    void FillFaceList();
    // The dialog's settings as the SEA would read them: the button labels
    // cut where the stub cuts them.
    settings::notification_settings Notice() const;
    void Preview();
    // A field's number: optional "-" and decimal digits; an empty field is 0.
    long Number(int id) const;

    CWindowObject m_include;
    CWindowObject m_faces;
    CWindowObject m_sizes;
    CWindowObject m_width;
    CWindowObject m_height;
    CWindowObject m_preview;
    CRichTextEditor m_editor;
};
