// The Post-Extraction Processing panel: its controls, the checks Create
// starts with, and its profile keys.
#include "builder/panels/post_panel.h"

#include "builder/framework/profile.h"
#include "builder/resources/resource.h"
#include "settings/chunks.h"

namespace {

const CPanelRegistration registration(IDD_POST, [] { return static_cast<CPanel*>(new CPostPanel); });

// The rows of the operation list; a row's number is its operation.
const auto& kOperationRows = assembly::post_operation_rows;

}  // namespace

std::uint32_t CPostPanel::GetTag() { return settings::tag_post; }

void CPostPanel::OnInit() {
    SendDlgItemMessageA(Window(), IDC_POST_TEXT, EM_LIMITTEXT, 255, 0);
    m_include.Attach(Item(IDC_POST_INCLUDE), false);
    m_include.m_onCommand = [](CWindowObject& box) { EnableFollowing(box.Window()); };
    for (const char* row : kOperationRows)
        SendDlgItemMessageA(Window(), IDC_POST_OPERATION, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(row));
    SendDlgItemMessageA(Window(), IDC_POST_OPERATION, CB_SETCURSEL, settings::open_expanded_file, 0);
    m_operation.Attach(Item(IDC_POST_OPERATION), false);
    // A choice made in the open list is settled: its field takes the focus.
    // A closed list changes with each arrow key and keeps the focus, so the
    // creator can step on through the rows.
    m_operation.m_onCommand = [this](CWindowObject& list) {
        SwitchField(SendMessageA(list.Window(), CB_GETDROPPEDSTATE, 0, 0) != FALSE);
    };
    SwitchField();
    EnableFollowing(Item(IDC_POST_INCLUDE));
}

int CPostPanel::Operation() const {
    return int(SendDlgItemMessageA(Window(), IDC_POST_OPERATION, CB_GETCURSEL, 0, 0));
}

int CPostPanel::ShownField() const { return Operation() == settings::run_commands ? IDC_POST_LINES : IDC_POST_TEXT; }

void CPostPanel::SwitchField(bool focus) {
    const int shown = ShownField();
    const int hidden = shown == IDC_POST_LINES ? IDC_POST_TEXT : IDC_POST_LINES;
    ShowWindow(Item(hidden), SW_HIDE);
    ShowWindow(Item(shown), SW_SHOW);
    if (!focus)
        return;
    SetFocus(Item(shown));
    SendDlgItemMessageA(Window(), shown, EM_SETSEL, 0, -1);
}

bool CPostPanel::WriteChunk(settings::payload_writer& out) {
    assembly::post_values post;
    post.include = IsChecked(IDC_POST_INCLUDE);
    post.operation = Operation();
    if (post.operation == settings::run_commands)
        post.lines = WholeItemText(IDC_POST_LINES);
    else
        post.text = ItemText(IDC_POST_TEXT);
    return WriteOrRefuse(assembly::write_post_chunk(out, post));
}

void CPostPanel::ReadProfile(CProfileReader& profile) {
    for (int key; (key = profile.NextKey()) != 0 && key != IDS_PANEL_END;) {
        if (key == IDS_INCLUDE_POST) {
            profile.ReadCheckValue(Item(IDC_POST_INCLUDE));
            EnableFollowing(Item(IDC_POST_INCLUDE));
        } else if (key == IDS_POST_OPERATION) {
            profile.ReadTextValue(Item(IDC_POST_OPERATION));
        } else if (key == IDS_POST_TEXT_START) {
            // The block fills the field of the operation read before it.
            if (auto text = profile.ReadBlock(IDS_POST_TEXT_END))
                SetWindowTextA(Item(ShownField()), text->c_str());
        }
    }
    SwitchField();
}

void CPostPanel::WriteProfile(CProfileWriter& profile) {
    profile.Check(IDS_INCLUDE_POST, IsChecked(IDC_POST_INCLUDE));
    profile.Text(IDS_POST_OPERATION, Item(IDC_POST_OPERATION));
    // The text of the field that shows, when there is one.
    const std::string text = WholeItemText(ShownField());
    if (!text.empty())
        profile.Block(IDS_POST_TEXT_START, IDS_POST_TEXT_END, text);
}
