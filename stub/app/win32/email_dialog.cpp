// The e-mail request dialog: the recipient picks the account to send from,
// may change its server and type a login, and may ask for a copy when the
// creator offered one. The server details start collapsed.
#include <windows.h>

#include "stub/app/win32/mail_accounts.h"
#include "stub/app/win32/sequence.h"
#include "stub/app/win32/strings.h"
#include "stub/resources/resource.h"

namespace wendlock::self {

namespace {

// How far the controls below the server details move, and the dialog
// shrinks, when the details are hidden.
constexpr int details_height = 160;

// Holds the string ids for the caption, the Cancel or Skip button and the request text, plus a
// pointer to the run's send_copy, which the dialog reads and writes.
struct dialog_request {
    unsigned caption;
    unsigned cancel_text;
    unsigned request_text;
    bool* copy;
};

// `capacity` must not exceed account_text_capacity, the size of the buffer. GetDlgItemTextA
// truncates to capacity minus one characters and always terminates the text.
std::string item_text(HWND dialog, int id, std::size_t capacity) {
    char buffer[account_text_capacity];
    GetDlgItemTextA(dialog, id, buffer, int(capacity));
    return buffer;
}

// The login fields are cleared on every account switch, so a login typed for one account is never
// carried over to another.
void show_account(HWND dialog, const mail_account& account) {
    SetDlgItemTextA(dialog, IDC_EMAIL_SERVER, account.server.c_str());
    SetDlgItemInt(dialog, IDC_EMAIL_PORT, UINT(account.port), FALSE);
    CheckDlgButton(dialog, IDC_EMAIL_SECURE, account.secure ? BST_CHECKED : BST_UNCHECKED);
    SetDlgItemTextA(dialog, IDC_EMAIL_LOGIN_ID, "");
    SetDlgItemTextA(dialog, IDC_EMAIL_PASSWORD, "");
}

// This relies on the template's z-order: the controls between the details button and the copy box
// are the details, and the copy box and everything after it move by `shift`. Each call moves the
// controls again, so calls must alternate, and the hiding call from WM_INITDIALOG assumes the
// template is laid out expanded. Hiding moves the lower controls up 160 pixels and shrinks the
// dialog by the same amount.
void show_details(HWND dialog, bool shown) {
    HWND copy = GetDlgItem(dialog, IDC_EMAIL_COPY);
    for (HWND child = GetWindow(GetDlgItem(dialog, IDC_EMAIL_SERVER_DETAILS), GW_HWNDNEXT); child && child != copy;
         child = GetWindow(child, GW_HWNDNEXT))
        ShowWindow(child, shown ? SW_SHOW : SW_HIDE);
    SetDlgItemTextA(dialog, IDC_EMAIL_SERVER_DETAILS, load_string(shown ? IDS_HIDE_SERVER_DETAILS : IDS_SERVER_DETAILS));
    const int shift = shown ? details_height : -details_height;
    for (HWND child = copy; child; child = GetWindow(child, GW_HWNDNEXT)) {
        RECT place;
        GetWindowRect(child, &place);
        // GetWindowRect gives screen coordinates, but SetWindowPos places a child in its parent's
        // client coordinates.
        MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&place), 2);
        SetWindowPos(child, nullptr, place.left, place.top + shift, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    }
    RECT frame;
    GetWindowRect(dialog, &frame);
    SetWindowPos(dialog, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top + shift,
                 SWP_NOMOVE | SWP_NOZORDER);
}

// False, and the recipient told, when the port is no port.
bool confirm(HWND dialog) {
    BOOL number = FALSE;
    const UINT port = GetDlgItemInt(dialog, IDC_EMAIL_PORT, &number, FALSE);
    // EM_LIMITTEXT allows up to 99999, so the range test is still needed: 0 and 70000 are both
    // rejected.
    if (!number || port < 1 || port > 65535) {
        char caption[128] = "";
        GetWindowTextA(dialog, caption, sizeof caption);
        MessageBoxA(dialog, load_string(IDS_BAD_PORT), caption, MB_OK);
        SetFocus(GetDlgItem(dialog, IDC_EMAIL_PORT));
        return false;
    }
    std::vector<mail_account>& accounts = mail_accounts();
    LRESULT index = SendDlgItemMessageA(dialog, IDC_EMAIL_ACCOUNT, CB_GETCURSEL, 0, 0);
    // A selection that is missing or out of range falls back to the first account.
    if (index < 0 || std::size_t(index) >= accounts.size())
        index = 0;
    // The typed values are written back into the shared account list, which is how the caller
    // learns the choice.
    mail_account& account = accounts[std::size_t(index)];
    account.selected = true;
    account.server = item_text(dialog, IDC_EMAIL_SERVER, account_text_capacity);
    account.login_id = item_text(dialog, IDC_EMAIL_LOGIN_ID, login_capacity);
    account.login_password = item_text(dialog, IDC_EMAIL_PASSWORD, login_capacity);
    account.port = int(port);
    account.secure = IsDlgButtonChecked(dialog, IDC_EMAIL_SECURE) == BST_CHECKED;
    return true;
}

INT_PTR CALLBACK email_procedure(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_INITDIALOG: {
        auto* request = reinterpret_cast<dialog_request*>(lparam);
        SetWindowLongPtrA(dialog, DWLP_USER, lparam);
        SetWindowTextA(dialog, load_string(request->caption));
        SetDlgItemTextA(dialog, IDCANCEL, load_string(request->cancel_text));
        // The first child window in the template is the one that receives the request text.
        SetWindowTextA(GetWindow(dialog, GW_CHILD), load_string(request->request_text));
        for (const mail_account& account : mail_accounts())
            SendDlgItemMessageA(dialog, IDC_EMAIL_ACCOUNT, CB_ADDSTRING, 0, LPARAM(account.address.c_str()));
        SendDlgItemMessageA(dialog, IDC_EMAIL_ACCOUNT, CB_SETCURSEL, 0, 0);
        SendDlgItemMessageA(dialog, IDC_EMAIL_PORT, EM_LIMITTEXT, 5, 0);
        // `front()` needs a non-empty account list.
        show_account(dialog, mail_accounts().front());
        show_details(dialog, false);
        // A copy is only sent when the recipient asks for one here.
        if (*request->copy)
            *request->copy = false;
        else
            ShowWindow(GetDlgItem(dialog, IDC_EMAIL_COPY), SW_HIDE);
        return TRUE;
    }
    case WM_COMMAND: {
        auto* request = reinterpret_cast<dialog_request*>(GetWindowLongPtrA(dialog, DWLP_USER));
        switch (LOWORD(wparam)) {
        case IDC_EMAIL_COPY:
            *request->copy = IsDlgButtonChecked(dialog, IDC_EMAIL_COPY) == BST_CHECKED;
            return TRUE;
        case IDC_EMAIL_SERVER_DETAILS:
            // The button's current text tells the state: any text other than the "hide" text means
            // the details are hidden now, so this shows them.
            show_details(dialog, item_text(dialog, IDC_EMAIL_SERVER_DETAILS, 65) != load_string(IDS_HIDE_SERVER_DETAILS));
            return TRUE;
        case IDC_EMAIL_ACCOUNT:
            // Only CBN_SELENDOK refills the fields, so browsing the list does not overwrite
            // anything typed.
            if (HIWORD(wparam) == CBN_SELENDOK) {
                LRESULT index = SendDlgItemMessageA(dialog, IDC_EMAIL_ACCOUNT, CB_GETCURSEL, 0, 0);
                if (index >= 0 && std::size_t(index) < mail_accounts().size())
                    show_account(dialog, mail_accounts()[std::size_t(index)]);
            }
            return TRUE;
        case IDOK:
            if (confirm(dialog))
                EndDialog(dialog, IDOK);
            return TRUE;
        case IDCANCEL:
            EndDialog(dialog, IDCANCEL);
            return TRUE;
        }
        return FALSE;
    }
    }
    return FALSE;
}

}  // namespace

run_end email_dialog(run_state& run, std::uint16_t mode) {
    // Only email_required gets the "required" texts and a Cancel button; every other mode gets the
    // "requested" texts and Skip.
    const bool required = mode == settings::email_required;
    dialog_request request{required ? unsigned(IDS_EMAIL_REQUIRED) : unsigned(IDS_EMAIL_REQUESTED),
                           required ? unsigned(IDS_CANCEL) : unsigned(IDS_SKIP),
                           required ? unsigned(IDS_EMAIL_REQUIRED_TEXT) : unsigned(IDS_EMAIL_REQUESTED_TEXT),
                           &run.send_copy};
    const INT_PTR answer = DialogBoxParamA(run.instance, MAKEINTRESOURCEA(IDD_EMAIL), nullptr, email_procedure,
                                           reinterpret_cast<LPARAM>(&request));
    if (answer == IDOK)
        return run_end::done;
    // -1, or 0 for a dialog that never ran: the recipient was not asked.
    return answer == IDCANCEL ? run_end::cancelled : run_end::failed;
}

}  // namespace wendlock::self
