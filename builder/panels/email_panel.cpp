// The E-Mail Notification panel: its controls, the checks Create starts
// with, the address book update, and its profile keys.
#include "builder/panels/email_panel.h"

#include "builder/framework/profile.h"
#include "builder/panels/address_book.h"
#include "builder/resources/resource.h"
#include "settings/chunks.h"

namespace {

// Pairs dialog IDD_EMAIL with a factory that makes a CEmailPanel.
const CPanelRegistration registration(IDD_EMAIL, [] { return static_cast<CPanel*>(new CEmailPanel); });

// A row's number plus the first value is what the chunk stores.
const auto& kRequestRows = assembly::email_request_rows;
const auto& kTimingRows = assembly::email_timing_rows;

void AddRows(HWND list, std::initializer_list<const char*> rows) {
    for (const char* row : rows)
        SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(row));
    // Each combo box starts on its first row.
    SendMessageA(list, CB_SETCURSEL, 0, 0);
}

// The keys that map one to one onto controls, in the order they are
// written; the recipient lines and the message block go between them.
const std::initializer_list<CProfileField> kHeadFields = {
    {IDS_INCLUDE_EMAIL, IDC_EMAIL_INCLUDE, true},
    {IDS_EMAIL_REQUEST_REQUIRED, IDC_EMAIL_REQUEST, false},
    {IDS_EMAIL_BEFORE_AFTER, IDC_EMAIL_TIMING, false},
};
const std::initializer_list<CProfileField> kSubjectField = {{IDS_EMAIL_SUBJECT, IDC_EMAIL_SUBJECT, false}};
const std::initializer_list<CProfileField> kCopyField = {{IDS_EMAIL_CC_RECIPIENT, IDC_EMAIL_OFFER_COPY, true}};

}  // namespace

std::uint32_t CEmailPanel::GetTag() { return settings::tag_emal; }

void CEmailPanel::OnInit() {
    m_include.Attach(Item(IDC_EMAIL_INCLUDE), false);
    // Clicking the box runs EnableFollowing on it. This is the same call OnInit ends with and
    // ReadProfile makes after reading the include key.
    m_include.m_onCommand = [](CWindowObject& box) { EnableFollowing(box.Window()); };
    // Only the first two rows of each table are offered.
    AddRows(Item(IDC_EMAIL_REQUEST), {kRequestRows[0], kRequestRows[1]});
    AddRows(Item(IDC_EMAIL_TIMING), {kTimingRows[0], kTimingRows[1]});
    SendDlgItemMessageA(Window(), IDC_EMAIL_SUBJECT, EM_LIMITTEXT, 255, 0);
    m_grid.Create(Item(IDC_EMAIL_RECIPIENTS), reinterpret_cast<HFONT>(SendMessageA(Window(), WM_GETFONT, 0, 0)));
    m_add.Attach(Item(IDC_EMAIL_ADD), true);
    m_add.m_onCommand = [this](CWindowObject&) { m_grid.AddRow(); };
    m_add.m_back = [this] { return m_grid.AddressField(); };
    m_remove.Attach(Item(IDC_EMAIL_REMOVE), false);
    m_remove.m_onCommand = [this](CWindowObject&) { m_grid.RemoveRow(); };
    EnableFollowing(Item(IDC_EMAIL_INCLUDE));
}

bool CEmailPanel::WriteChunk(settings::payload_writer& out) {
    assembly::email_values email;
    email.include = IsChecked(IDC_EMAIL_INCLUDE);
    if (email.include) {
        // Commit runs before Entries is read, so grid edits still in progress are included. When
        // the box is unchecked, only include=false is passed on.
        m_grid.Commit();
        email.request_row = int(SendDlgItemMessageA(Window(), IDC_EMAIL_REQUEST, CB_GETCURSEL, 0, 0));
        email.timing_row = int(SendDlgItemMessageA(Window(), IDC_EMAIL_TIMING, CB_GETCURSEL, 0, 0));
        email.offer_copy = IsChecked(IDC_EMAIL_OFFER_COPY);
        for (const CRecipient& recipient : m_grid.Entries())
            email.recipients.push_back({recipient.type, recipient.name, recipient.address});
        email.subject = ItemText(IDC_EMAIL_SUBJECT);
        email.message = WholeItemText(IDC_EMAIL_MESSAGE);
    }
    // Recipients that passed go into the address book, even when the subject
    // or message is still missing.
    return WriteOrRefuse(assembly::write_email_chunk(out, email, RecordRecipients));
}

void CEmailPanel::ReadProfile(CProfileReader& profile) {
    bool recipientsRead = false;
    // Keys are read until the profile ends (0) or the panel's end key. Keys that no branch
    // recognises are skipped.
    for (int key; (key = profile.NextKey()) != 0 && key != IDS_PANEL_END;) {
        if (key == IDS_EMAIL_TO) {
            auto parts = profile.ReadRecipient();
            if (!parts)
                continue;
            if (!recipientsRead)
                m_grid.Entries().clear();  // the profile's list replaces the grid's
            recipientsRead = true;
            const std::string& type = (*parts)[0];
            // Only a single digit 0 to 2 is kept as the type. For example, "1" gives 1, while "7",
            // "12" and "" all give 0.
            const int digit = type.size() == 1 ? type[0] - '0' : 0;
            m_grid.Entries().push_back({std::uint16_t(digit >= 0 && digit <= 2 ? digit : 0), (*parts)[1], (*parts)[2]});
        } else if (key == IDS_EMAIL_MSG_START) {
            if (auto text = profile.ReadBlock(IDS_EMAIL_MSG_END))
                SetItemText(IDC_EMAIL_MESSAGE, *text);
        } else if (ReadField(profile, Window(), key, kHeadFields) || ReadField(profile, Window(), key, kSubjectField) ||
                   ReadField(profile, Window(), key, kCopyField)) {
            // The enabled state is applied again, because reading this key may have changed the
            // box.
            if (key == IDS_INCLUDE_EMAIL)
                EnableFollowing(Item(IDC_EMAIL_INCLUDE));
        }
    }
    // The grid is reloaded once after all lines are read, not once per recipient.
    if (recipientsRead)
        m_grid.Reload();
}

void CEmailPanel::WriteProfile(CProfileWriter& profile) {
    m_grid.Commit();
    WriteFields(profile, Window(), kHeadFields);
    // Recipients without an address are not written. For example, type 1, name Ann and address a@b
    // give the key followed by "<1><Ann><a@b>".
    for (const CRecipient& recipient : m_grid.Entries())
        if (!recipient.address.empty())
            profile.Line(ProfileKey(IDS_EMAIL_TO) + "<" + char('0' + recipient.type) + "><" + recipient.name + "><" +
                         recipient.address + ">");
    WriteFields(profile, Window(), kSubjectField);
    // An empty message writes no block, so ReadProfile then leaves the message control as it was.
    if (const std::string message = WholeItemText(IDC_EMAIL_MESSAGE); !message.empty())
        profile.Block(IDS_EMAIL_MSG_START, IDS_EMAIL_MSG_END, message);
    WriteFields(profile, Window(), kCopyField);
}
