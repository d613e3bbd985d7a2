// The General panel: its controls, the checks Create starts with, and its
// profile keys.
#include "builder/panels/general_panel.h"

#include <shlobj.h>

#include "builder/framework/drop_target.h"
#include "builder/framework/files.h"
#include "builder/framework/owner.h"
#include "builder/framework/profile.h"
#include "builder/framework/startup.h"
#include "builder/resources/resource.h"
#include "assembly/panel_chunks.h"
#include "builder/sea/request.h"
#include "settings/chunks.h"
#include "settings/locations.h"
#include "builder/framework/wide_text.h"
#include "foundation/any/ascii.h"

namespace {

// A namespace-scope object, so the registration runs during this file's static initialization. Its
// factory hands back a fresh CGeneralPanel as a CPanel pointer.
const CPanelRegistration registration(IDD_GENERAL, [] { return static_cast<CPanel*>(new CGeneralPanel); });

}  // namespace

std::uint32_t CGeneralPanel::GetTag() { return settings::tag_prop; }

std::string CGeneralPanel::ArchivePath() const { return WindowTextUtf8(Item(IDC_ARCHIVE)); }

void CGeneralPanel::FillRequest(assembly::request& request) {
    request.archive = ArchivePath();
    // CB_GETCURSEL gives CB_ERR (-1) when no row is selected.
    const LRESULT row = SendDlgItemMessageA(Window(), IDC_SEA_TARGET, CB_GETCURSEL, 0, 0);
    // The cast relies on row n standing for sea_target(n), since OnInit adds the rows in
    // sea_target_rows order. A row of -1, or one past convert_archive, falls back to
    // prompt_for_name.
    request.target = row >= 0 && row <= int(assembly::sea_target::convert_archive) ? assembly::sea_target(row)
                                                                          : assembly::sea_target::prompt_for_name;
    request.replace = IsChecked(IDC_REPLACE_EXISTING);
}

void CGeneralPanel::OnInit() {
    DropTarget();
    // Both texts are capped at the 255 characters that WriteChunk checks again.
    for (int id : {IDC_DIALOG_TITLE, IDC_EXPANSION_PATH})
        SendDlgItemMessageA(Window(), id, EM_LIMITTEXT, 255, 0);
    // A path may be as long as the system's wide functions take.
    SendDlgItemMessageA(Window(), IDC_ARCHIVE, EM_LIMITTEXT, 32767, 0);

    m_archiveField.Attach(Item(IDC_ARCHIVE), false);
    // Each command from the field, such as an edit change, re-checks whether Create may be
    // pressed. Typing the path of an existing file therefore enables it at once.
    m_archiveField.m_onCommand = [this](CWindowObject&) { UpdateCreateButton(); };

    // A command-line archive fills the field only when the file exists. The field is locked only
    // when noBrowse is set as well; otherwise the creator may still replace it.
    const bool lockedArchive = Exists(g_start.archiveArgument);
    if (lockedArchive)
        SetWindowTextUtf8(Item(IDC_ARCHIVE), g_start.archiveArgument);
    if (lockedArchive && g_start.noBrowse) {
        // The creator may not pick another archive: the field takes the
        // button's place and is locked.
        RECT field, button;
        GetWindowRect(Item(IDC_ARCHIVE), &field);
        GetWindowRect(Item(IDC_ARCHIVE_BROWSE), &button);
        // Each rectangle's two corner points are mapped from screen to panel client coordinates,
        // so the size computed below comes from one coordinate space.
        MapWindowPoints(nullptr, Window(), reinterpret_cast<POINT*>(&field), 2);
        MapWindowPoints(nullptr, Window(), reinterpret_cast<POINT*>(&button), 2);
        ShowWindow(Item(IDC_ARCHIVE_BROWSE), SW_HIDE);
        // The width runs from the field's left edge to the hidden button's right edge, so the
        // field covers the button's place. For example, field.left 10 and button.right 300 give
        // 290. SWP_NOMOVE keeps the field's top-left corner.
        SetWindowPos(Item(IDC_ARCHIVE), nullptr, 0, 0, button.right - field.left, field.bottom - field.top,
                     SWP_NOMOVE | SWP_NOZORDER);
        EnableWindow(Item(IDC_ARCHIVE), FALSE);
    } else {
        // Only dropped files with these two extensions are taken, and a drop replaces the whole
        // field text.
        for (const char* extension : {".QVX", ".ZIP"})
            DropTarget().Register(Item(IDC_ARCHIVE), ExtensionCode(extension),
                                  [this](HWND, const std::string& path) { SetWindowTextUtf8(Item(IDC_ARCHIVE), path); });
        m_archiveBrowse.Setup(Item(IDC_ARCHIVE_BROWSE), "Select Packrite or ZIP file...", false,
                              {{"Packrite Files", "*.QVX"}, {"ZIP Files", "*.ZIP"}, {"Packrite and ZIP Files", "*.QVX;*.ZIP"}});
        m_archiveBrowse.m_onCommand = [this](CWindowObject&) {
            if (const auto path = m_archiveBrowse.Choose())
                SetWindowTextUtf8(Item(IDC_ARCHIVE), *path);
        };
    }

    for (const char* row : assembly::sea_target_rows)
        SendDlgItemMessageA(Window(), IDC_SEA_TARGET, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(row));
    // The preselected row is prompt_for_name, the same value FillRequest falls back to.
    SendDlgItemMessageA(Window(), IDC_SEA_TARGET, CB_SETCURSEL, int(assembly::sea_target::prompt_for_name), 0);
    SetChecked(IDC_REPLACE_EXISTING, true);
    SetItemText(IDC_DIALOG_TITLE, "Select a folder to recieve the archive expansion...");
    // By default the expansion path is the desktop token, not a real folder.
    SetItemText(IDC_EXPANSION_PATH, std::string(settings::desktop_token));

    m_expansionBrowse.Setup(Item(IDC_EXPANSION_BROWSE), "Select folder to expand into...", true);
    m_expansionBrowse.m_onCommand = [this](CWindowObject&) { ChooseExpansionFolder(); };

    const std::pair<int, settings::location> tokens[] = {{IDC_TOKEN_DESKTOP, settings::location::desktop},
                                                         {IDC_TOKEN_TEMP, settings::location::temp_folder},
                                                         {IDC_TOKEN_SEA_FOLDER, settings::location::sea_folder}};
    // The count 3 matches both the tokens array and m_tokenButtons.
    for (int i = 0; i < 3; ++i) {
        const auto [id, where] = tokens[i];
        m_tokenButtons[i].Attach(Item(id), false);
        // `where` is captured by value, so each button keeps its own location. A press replaces
        // the whole expansion path with that location's token.
        m_tokenButtons[i].m_onCommand = [this, where](CWindowObject&) {
            SetItemText(IDC_EXPANSION_PATH, std::string(settings::location_token(where)));
        };
    }
    SetChecked(IDC_ALLOW_RECIPIENT_PATH, true);
    // Sets the initial state, because the archive may already have been filled from the command
    // line above.
    UpdateCreateButton();
}

void CGeneralPanel::UpdateCreateButton() {
    // The Create button belongs to the main window, not this panel. It is enabled only while the
    // field names a path that exists.
    EnableWindow(GetDlgItem(g_mainWindow, IDOK), Exists(ArchivePath()));
}

void CGeneralPanel::ChooseExpansionFolder() {
    const auto chosen = m_expansionBrowse.Choose();
    if (!chosen)
        return;
    std::string path = *chosen;
    // A folder on the creator's own desktop is meant relative to the
    // recipient's desktop.
    const std::string desktop = ShellFolder(CSIDL_DESKTOPDIRECTORY);
    // For example, with a desktop of D:\Desk, choosing D:\Desk\Out gives the desktop token
    // followed by \Out. Folders elsewhere are kept as chosen.
    if (StartsWithFolder(path, desktop))
        path = std::string(settings::desktop_token) + path.substr(desktop.size());
    // Whole: Create names a path the SEA cannot hold rather than a cut one.
    SetWindowTextUtf8(Item(IDC_EXPANSION_PATH), path);
}

bool CGeneralPanel::WriteChunk(settings::payload_writer& out) {
    // The archive is checked again here because the file may have vanished after the Create button
    // was enabled.
    if (!Exists(ArchivePath()))
        return Refuse(assembly::archive_not_found);
    assembly::general_values general;
    general.archive = ArchivePath();
    // The SEA keeps these texts in the ANSI page, at most 255 characters.
    const std::pair<int, const char*> texts[] = {{IDC_DIALOG_TITLE, "Dialog Title"},
                                                 {IDC_EXPANSION_PATH, "Expansion Path"}};
    for (const auto& [id, field] : texts) {
        // AnsiText yields nothing when the text cannot be converted. The length check below then
        // counts the converted bytes.
        const std::optional<std::string> text = AnsiText(WindowTextUtf8(Item(id)));
        if (!text)
            return Refuse((std::string("The ") + field +
                           " holds characters outside the system's code page, which the SEA cannot store. Use "
                           "other characters there.")
                              .c_str());
        if (text->size() > 255)
            return Refuse((std::string("The ") + field + " is longer than 255 characters, more than the SEA can "
                           "store. Shorten it.")
                              .c_str());
        (id == IDC_DIALOG_TITLE ? general.dialog_title : general.expansion_path) = *text;
    }
    general.allow_recipient_path = IsChecked(IDC_ALLOW_RECIPIENT_PATH);
    general.create_path = IsChecked(IDC_CREATE_PATH);
    return WriteOrRefuse(assembly::write_general_chunk(out, general));
}

namespace {
// In the order a profile lists them.
constexpr std::initializer_list<CProfileField> kProfileFields = {
    {IDS_ARCHIVE_NAME, IDC_ARCHIVE, false},
    {IDS_SEA_TARGET, IDC_SEA_TARGET, false},
    {IDS_REPLACE_EXISTING_SEA, IDC_REPLACE_EXISTING, true},
    {IDS_DIALOG_TITLE, IDC_DIALOG_TITLE, false},
    {IDS_EXPANSION_PATH, IDC_EXPANSION_PATH, false},
    {IDS_ALLOW_RECIPIENT_TO_SET_PATH, IDC_ALLOW_RECIPIENT_PATH, true},
    {IDS_CREATE_PATH_IF_REQUIRED, IDC_CREATE_PATH, true},
};
}  // namespace

void CGeneralPanel::ReadProfile(CProfileReader& profile) {
    // Reading stops at the end of the profile (key 0) or at this panel's end marker.
    for (int key; (key = profile.NextKey()) != 0 && key != IDS_PANEL_END;) {
        // An existing archive from the command line always wins.
        if (key == IDS_ARCHIVE_NAME && Exists(g_start.archiveArgument))
            profile.ReadTextValue();
        else
            ReadField(profile, Window(), key, kProfileFields);
    }
}

void CGeneralPanel::WriteProfile(CProfileWriter& profile) { WriteFields(profile, Window(), kProfileFields); }
