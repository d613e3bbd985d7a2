// CEmailPanel (dialog 133): the e-mail the SEA sends, or offers to send,
// when a recipient runs it, the "emal" chunk: requested or required, before
// or after extraction, the recipients (CRecipientGrid), subject, message
// and whether the recipient is offered a copy. Writing the chunk records
// the recipients in the address book.
#pragma once

#include "builder/framework/panel.h"
#include "builder/panels/recipient_grid.h"

class CEmailPanel : public CPanel {
public:
    std::uint32_t GetTag() override;
    bool WriteChunk(settings::payload_writer& out) override;
    void ReadProfile(CProfileReader& profile) override;
    void WriteProfile(CProfileWriter& profile) override;

private:
    void OnInit() override;

    CWindowObject m_include;
    CBackTab m_add;
    CWindowObject m_remove;
    CRecipientGrid m_grid;
};
