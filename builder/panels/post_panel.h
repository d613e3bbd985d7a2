// CPostPanel (dialog 134): what the SEA does after a successful extraction,
// the "post" chunk: open one of the expanded files, run one command, or run
// several command lines. The two text fields share one place; the selected
// operation decides which one shows, and the hidden one keeps its text.
#pragma once

#include "builder/framework/panel.h"

class CPostPanel : public CPanel {
public:
    std::uint32_t GetTag() override;
    bool WriteChunk(settings::payload_writer& out) override;
    void ReadProfile(CProfileReader& profile) override;
    void WriteProfile(CProfileWriter& profile) override;

private:
    void OnInit() override;
    // Shows the field of the selected operation and hides the other; with
    // focus, the shown field takes the focus with its text selected.
    void SwitchField(bool focus = true);
    int Operation() const;
    int ShownField() const;

    CWindowObject m_include;
    CWindowObject m_operation;
};
