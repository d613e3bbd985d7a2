// The Notification Dialog panel: its controls and their initial contents,
// the minimum-size checks when a size field is left, Preview, the chunk and
// the profile keys.
#include "builder/panels/notification_panel.h"

#include <cstdlib>
#include <string>

#include "builder/framework/owner.h"
#include "builder/framework/profile.h"
#include "builder/resources/resource.h"
#include "ui/notification_dialog.h"

namespace {

// Registers the factory for dialog IDD_NOTIFICATION during static initialization.
const CPanelRegistration registration(IDD_NOTIFICATION,
                                      [] { return static_cast<CPanel*>(new CNotificationPanel); });

// The point sizes offered. Each row also carries its number as item data.
constexpr int kSizes[] = {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24};
constexpr long kMinimumWidth = assembly::notice_minimum_width;
constexpr long kMinimumHeight = assembly::notice_minimum_height;
constexpr int kLabelLimit = 32;  // characters a button label may have

const auto& kProceedRows = assembly::notice_proceed_rows;
const auto& kCancelRows = assembly::notice_cancel_rows;

// The include flag and the message block are not listed here; ReadProfile and WriteProfile handle
// them by their own keys.
constexpr std::initializer_list<CProfileField> kProfileFields = {
    {IDS_NOTIFICATION_TITLE, IDC_NOTIFY_TITLE, false},
    {IDS_NOTIFICATION_CONFIRM_TEXT, IDC_NOTIFY_CONFIRM, false},
    {IDS_NOTIFICATION_PROCEED_TEXT, IDC_NOTIFY_PROCEED, false},
    {IDS_NOTIFICATION_CANCEL_TEXT, IDC_NOTIFY_CANCEL, false},
    {IDS_NOTIFICATION_WIDTH, IDC_NOTIFY_WIDTH, false},
    {IDS_NOTIFICATION_HEIGHT, IDC_NOTIFY_HEIGHT, false},
};

// Enumeration reports a family once per character set and style. This callback adds only ANSI
// faces, and only when the exact name is not yet listed (searching from -1 covers the whole list).
// Returning 1 continues the enumeration.
int CALLBACK AddFace(const LOGFONTA* font, const TEXTMETRICA*, DWORD, LPARAM list) {
    HWND faces = reinterpret_cast<HWND>(list);
    const auto face = reinterpret_cast<LPARAM>(font->lfFaceName);
    if (font->lfCharSet == ANSI_CHARSET && SendMessageA(faces, CB_FINDSTRINGEXACT, WPARAM(-1), face) == CB_ERR)
        SendMessageA(faces, CB_ADDSTRING, 0, face);
    return 1;
}

void AddRows(HWND list, std::initializer_list<const char*> rows) {
    for (const char* row : rows)
        SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(row));
    // The first row starts out selected.
    SendMessageA(list, CB_SETCURSEL, 0, 0);
}

// Shows a size message, when there is one, then brings the field back with
// its text selected; false then.
bool ShowSizeMessage(HWND field, const std::string& message) {
    // An empty message means the value is acceptable.
    if (message.empty())
        return true;
    MessageBoxA(nullptr, message.c_str(), "Text Dialog Notice", MB_OK);
    // Posted rather than sent, so the field is brought back only after the current focus-loss
    // handling has returned.
    PostMessageA(g_mainWindow, WM_SHOW_CONTROL, reinterpret_cast<WPARAM>(field), 0);
    return false;
}

// The same for the field's value when it is out of range.
bool CheckSize(HWND field, long value, long minimum, long refuseBelow, const char* dimension) {
    // Both callers pass the same value as minimum and refuseBelow.
    return ShowSizeMessage(field, assembly::notice_size_message(value, minimum, refuseBelow, dimension));
}

// Copies the bytes unchanged into a string, one char per byte.
std::string AsText(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

}  // namespace

std::uint32_t CNotificationPanel::GetTag() { return settings::tag_ndlg; }

void CNotificationPanel::OnInit() {
    m_include.Attach(Item(IDC_NOTIFY_INCLUDE), false);
    // Toggling the box enables or disables the controls that follow it.
    m_include.m_onCommand = [](CWindowObject& box) { EnableFollowing(box.Window()); };

    // The default message is set only when the editor was created.
    if (m_editor.Create(Item(IDC_NOTIFY_MESSAGE)))
        m_editor.SetText(assembly::initial_notice_message);

    // The face list is filled before the editor is given it.
    FillFaceList();
    m_faces.Attach(Item(IDC_NOTIFY_FACE), false);
    m_editor.SetFaceList(m_faces);
    for (int points : kSizes) {
        const std::string row = std::to_string(points);
        const LRESULT index = SendDlgItemMessageA(Window(), IDC_NOTIFY_SIZE, CB_ADDSTRING, 0,
                                                  reinterpret_cast<LPARAM>(row.c_str()));
        // CB_ADDSTRING returns the index of the new row, and the point size is stored at that
        // index.
        SendDlgItemMessageA(Window(), IDC_NOTIFY_SIZE, CB_SETITEMDATA, WPARAM(index), points);
    }
    m_sizes.Attach(Item(IDC_NOTIFY_SIZE), false);
    m_editor.SetSizeList(m_sizes);
    m_editor.CreateStyleButtons(Window());
    if (!m_editor.IsRich())
        m_editor.UpdateFromSelection();  // the lists still show a row

    // The size fields start at 500 by 300 before their focus-loss checks are attached.
    SetItemText(IDC_NOTIFY_WIDTH, "500");
    SetItemText(IDC_NOTIFY_HEIGHT, "300");
    m_width.Attach(Item(IDC_NOTIFY_WIDTH), true);
    // A closing builder (hidden first) takes the focus away too: no message then.
    m_width.m_onFocusLost = [this](CWindowObject& field) {
        // Only while the main window is visible.
        if (IsWindowVisible(g_mainWindow))
            CheckSize(field.Window(), Number(IDC_NOTIFY_WIDTH), kMinimumWidth, kMinimumWidth, "width");
    };
    m_height.Attach(Item(IDC_NOTIFY_HEIGHT), true);
    m_height.m_onFocusLost = [this](CWindowObject& field) {
        if (IsWindowVisible(g_mainWindow))
            CheckSize(field.Window(), Number(IDC_NOTIFY_HEIGHT), kMinimumHeight, kMinimumHeight, "height");
    };

    m_preview.Attach(Item(IDC_NOTIFY_PREVIEW), false);
    m_preview.m_onCommand = [this](CWindowObject&) { Preview(); };

    SetItemText(IDC_NOTIFY_TITLE, "Please read the following before extracting!");
    SetItemText(IDC_NOTIFY_CONFIRM, "Click OK to proceed with extraction.");
    // Three proceed labels and two cancel labels are offered, each list starting at its first row.
    AddRows(Item(IDC_NOTIFY_PROCEED), {kProceedRows[0], kProceedRows[1], kProceedRows[2]});
    AddRows(Item(IDC_NOTIFY_CANCEL), {kCancelRows[0], kCancelRows[1]});
    // Caps what can be typed into the combo boxes' edit parts at kLabelLimit.
    SendDlgItemMessageA(Window(), IDC_NOTIFY_PROCEED, CB_LIMITTEXT, kLabelLimit, 0);
    SendDlgItemMessageA(Window(), IDC_NOTIFY_CANCEL, CB_LIMITTEXT, kLabelLimit, 0);

    // Applies the include box's initial state to the controls after it.
    EnableFollowing(Item(IDC_NOTIFY_INCLUDE));
}

void CNotificationPanel::FillFaceList() {
    HDC dc = GetDC(Window());
    LOGFONTA wanted{};
    wanted.lfCharSet = ANSI_CHARSET;
    // Asks only for ANSI character sets; AddFace filters again on lfCharSet.
    EnumFontFamiliesExA(dc, &wanted, AddFace, reinterpret_cast<LPARAM>(Item(IDC_NOTIFY_FACE)), 0);
    ReleaseDC(Window(), dc);
}

// strtol stops at the first non-digit and gives 0 for non-numeric text. For example, "500px" gives
// 500 and "abc" gives 0.
long CNotificationPanel::Number(int id) const { return std::strtol(ItemText(id).c_str(), nullptr, 10); }

settings::notification_settings CNotificationPanel::Notice() const {
    settings::notification_settings notice;
    notice.width = std::uint32_t(Number(IDC_NOTIFY_WIDTH));
    notice.height = std::uint32_t(Number(IDC_NOTIFY_HEIGHT));
    notice.title = ItemText(IDC_NOTIFY_TITLE);
    notice.confirm_text = ItemText(IDC_NOTIFY_CONFIRM);
    notice.proceed_text = ItemText(IDC_NOTIFY_PROCEED);
    notice.cancel_text = ItemText(IDC_NOTIFY_CANCEL);
    notice.font_name = ItemText(IDC_NOTIFY_FACE);
    // The size is parsed from the combo box's text, not its item data, so a typed size such as
    // "13" counts too.
    notice.font_size = std::uint16_t(std::strtoul(ItemText(IDC_NOTIFY_SIZE).c_str(), nullptr, 10));
    notice.plain_text = m_editor.GetText(CRichTextEditor::plain_text);
    notice.rich_text = m_editor.GetText(CRichTextEditor::rich_text);
    return notice;
}

void CNotificationPanel::Preview() {
    settings::notification_settings notice = Notice();
    // The stub keeps this much of a button label.
    for (std::string* label : {&notice.proceed_text, &notice.cancel_text})
        if (label->size() >= settings::short_text_capacity)
            label->resize(settings::short_text_capacity - 1);
    // The notice is previewed with the main window's font.
    const auto font = reinterpret_cast<HFONT>(SendMessageA(g_mainWindow, WM_GETFONT, 0, 0));
    ShowNotification(notice, g_mainWindow, font);
}

bool CNotificationPanel::WriteChunk(settings::payload_writer& out) {
    assembly::notification_values values;
    values.include = IsChecked(IDC_NOTIFY_INCLUDE);
    // Width and height are passed even when the notice is off. The full notice is read only when
    // it is included.
    values.width = Number(IDC_NOTIFY_WIDTH);
    values.height = Number(IDC_NOTIFY_HEIGHT);
    if (values.include)
        values.notice = Notice();
    return WriteOrRefuse(assembly::write_notification_chunk(out, values));
}

bool CNotificationPanel::ShowRefusal(const assembly::refusal& refusal) {
    if (refusal.field == assembly::refusal::panel)
        return CPanel::ShowRefusal(refusal);
    // Any refusal field other than notice_width maps to the height field.
    const int field = refusal.field == assembly::refusal::notice_width ? IDC_NOTIFY_WIDTH : IDC_NOTIFY_HEIGHT;
    // The refusal text goes through the same message-and-refocus path as the focus-loss checks.
    return ShowSizeMessage(Item(field), refusal.text);
}

void CNotificationPanel::ReadProfile(CProfileReader& profile) {
    for (int key; (key = profile.NextKey()) != 0 && key != IDS_PANEL_END;) {
        if (key == IDS_INCLUDE_NOTIFICATION) {
            profile.ReadCheckValue(Item(IDC_NOTIFY_INCLUDE));
            // Re-applies the enabled state to match the flag just read.
            EnableFollowing(Item(IDC_NOTIFY_INCLUDE));
        } else if (key == IDS_NOTIFICATION_MESSAGE_START) {
            // Reads the text up to the end key. The editor and its lists are updated only when a
            // block was read.
            if (auto text = profile.ReadBlock(IDS_NOTIFICATION_MESSAGE_END)) {
                m_editor.SetText(*text);
                m_editor.UpdateFromSelection();
            }
        } else {
            ReadField(profile, Window(), key, kProfileFields);
        }
    }
}

void CNotificationPanel::WriteProfile(CProfileWriter& profile) {
    profile.Check(IDS_INCLUDE_NOTIFICATION, IsChecked(IDC_NOTIFY_INCLUDE));
    std::string message = AsText(m_editor.GetText(CRichTextEditor::rich_text));
    // Rich text is preferred. Plain text is used when the rich form comes back empty.
    if (message.empty())
        message = AsText(m_editor.GetText(CRichTextEditor::plain_text));
    profile.Block(IDS_NOTIFICATION_MESSAGE_START, IDS_NOTIFICATION_MESSAGE_END, message);
    WriteFields(profile, Window(), kProfileFields);
}
