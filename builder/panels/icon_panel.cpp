// The SEA Icon panel: its wells, by mouse and by keyboard, the icon drag
// onto favorites, and the profile's icon file.
#include "builder/panels/icon_panel.h"

#include <shellapi.h>
#include <windowsx.h>

#include <algorithm>

#include "builder/framework/drop_target.h"
#include "builder/framework/files.h"
#include "builder/framework/profile.h"
#include "builder/framework/wide_text.h"
#include "builder/sea/icon_file.h"
#include "builder/sea/request.h"
#include "settings/chunks.h"

namespace {

constexpr int kFavoriteColumns = 4;  // two rows of four, as dialog 131 places them

const CPanelRegistration registration(IDD_ICON, [] { return static_cast<CPanel*>(new CIconPanel); });

// The file's icon as the shell gives it for the file (its own first icon,
// or its program's); null when there is none.
HICON AssociatedIcon(const std::string& path) {
    // The function may write a program's path into the buffer: MAX_PATH
    // characters at least.
    std::wstring name = SystemPath(path);
    name.resize(std::max<std::size_t>(name.size() + 1, MAX_PATH), L'\0');
    WORD index = 0;
    return ExtractAssociatedIconW(GetModuleHandleA(nullptr), name.data(), &index);
}

// The profile's icon file: its name with the extension replaced by "ICO"
// (Standard.txt gives Standard.ICO), beside it.
std::string ProfileIconPath(const std::string& profile) {
    const std::size_t dot = profile.rfind('.');
    const std::size_t slash = profile.find_last_of("\\/");
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return profile + ".ICO";
    return profile.substr(0, dot + 1) + "ICO";
}

// Inverts a rectangle 2 pixels inside the well's edges; doing it again
// restores what was there.
void InvertOutline(HWND well) {
    RECT box;
    GetWindowRect(well, &box);
    HDC dc = GetWindowDC(well);
    const int oldMode = SetROP2(dc, R2_NOT);
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
    Rectangle(dc, 2, 2, box.right - box.left - 2, box.bottom - box.top - 2);
    SelectObject(dc, oldBrush);
    SetROP2(dc, oldMode);
    ReleaseDC(well, dc);
}

void SetTabStop(HWND window, bool on) {
    const LONG style = GetWindowLongA(window, GWL_STYLE);
    SetWindowLongA(window, GWL_STYLE, on ? style | WS_TABSTOP : style & ~WS_TABSTOP);
}

}  // namespace

// ---- CIconWell ---------------------------------------------------------------

CIconWell::~CIconWell() {
    if (m_icon)
        DestroyIcon(m_icon);
}

void CIconWell::SetIcon(HICON icon, bool save) {
    if (m_icon) {
        m_changed = true;
        DestroyIcon(m_icon);
    }
    m_icon = icon;
    if (save && icon && !m_favorite.empty())
        if (const std::string folder = ProfileFolder(); !folder.empty())
            WriteIconFile(icon, folder + "\\" + m_favorite);
    if (Window())
        InvalidateRect(Window(), nullptr, TRUE);
}

void CIconWell::LoadFavorite(const std::string& name) {
    m_favorite = name.substr(0, 31);
    const std::string folder = ProfileFolder();
    if (folder.empty() || !IsFile(folder + "\\" + m_favorite))
        return;
    if (HICON icon = AssociatedIcon(folder + "\\" + m_favorite))
        SetIcon(icon, false);
}

void CIconWell::SetTarget(CIconWell* target) {
    m_target = target;
    m_onClick = [this](CWindowObject&) {
        if (m_icon && m_target)
            m_target->SetIcon(CopyIcon(m_icon), true);
    };
}

void CIconWell::JoinGroup(CIconWell* wells, int count, int columns) {
    m_group = wells;
    m_groupSize = count;
    m_columns = columns;
    // The first well of the group with a window holds the Tab stop.
    SetTabStop(Window(), Neighbour(VK_HOME) == this);
}

CIconWell* CIconWell::Neighbour(UINT key) {
    if (!m_group)
        return nullptr;
    const int index = int(this - m_group);
    const auto usable = [&](int i) { return i >= 0 && i < m_groupSize && m_group[i].Window(); };
    // The first usable well from `from` on, going by `step`.
    const auto search = [&](int from, int step) -> CIconWell* {
        for (int i = from; i >= 0 && i < m_groupSize; i += step)
            if (usable(i))
                return &m_group[i];
        return nullptr;
    };
    switch (key) {
    case VK_LEFT: return search(index - 1, -1);
    case VK_RIGHT: return search(index + 1, 1);
    case VK_HOME: return search(0, 1);
    case VK_END: return search(m_groupSize - 1, -1);
    case VK_UP:
    case VK_DOWN: {
        // Straight up or down only: the rows are the ones the creator sees.
        const int other = index + (key == VK_UP ? -m_columns : m_columns);
        return usable(other) ? &m_group[other] : nullptr;
    }
    default: return nullptr;
    }
}

void CIconWell::TakeTabStop() {
    for (int i = 0; i < m_groupSize; ++i)
        if (HWND well = m_group[i].Window())
            SetTabStop(well, &m_group[i] == this);
}

LRESULT CIconWell::HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_GETDLGCODE: {
        // The arrows move within the group, and Enter chooses the well
        // rather than pressing the main window's default button (Create).
        LRESULT code = CallPrevious(message, wparam, lparam) | DLGC_WANTARROWS;
        const MSG* key = reinterpret_cast<const MSG*>(lparam);
        if (key && key->message == WM_KEYDOWN && key->wParam == VK_RETURN)
            code |= DLGC_WANTMESSAGE;
        return code;
    }
    case WM_KEYDOWN:
        switch (wparam) {
        case VK_SPACE:
        case VK_RETURN:
            if (m_onClick)
                m_onClick(*this);
            return 0;
        case VK_INSERT:
            if (!m_favorite.empty() && m_target && m_target->Icon())
                SetIcon(CopyIcon(m_target->Icon()), true);
            return 0;
        case VK_LEFT:
        case VK_RIGHT:
        case VK_UP:
        case VK_DOWN:
        case VK_HOME:
        case VK_END:
            if (CIconWell* next = Neighbour(UINT(wparam)))
                SetFocus(next->Window());
            return 0;
        }
        break;
    case WM_SETFOCUS:
        TakeTabStop();
        InvalidateRect(Window(), nullptr, TRUE);
        break;
    case WM_KILLFOCUS:
        InvalidateRect(Window(), nullptr, TRUE);
        break;
    case WM_ERASEBKGND:
        return CallPrevious(message, wparam, lparam);  // DrawItem paints it all
    }
    return CWindowObject::HandleMessage(message, wparam, lparam);
}

void CIconWell::DrawItem(DRAWITEMSTRUCT* item) {
    FillRect(item->hDC, &item->rcItem, GetSysColorBrush(COLOR_WINDOW));
    if (m_icon)
        DrawIcon(item->hDC, 0, 0, m_icon);
    // Only the keyboard gives a well the focus: clicks go to the panel.
    if (GetFocus() == item->hwndItem)
        DrawFocusRect(item->hDC, &item->rcItem);
}

void SetIconFromFile(CIconWell& well, const std::string& path) {
    if (HICON icon = AssociatedIcon(path))
        well.SetIcon(icon, true);
}

// ---- CIconPanel --------------------------------------------------------------

std::uint32_t CIconPanel::GetTag() { return settings::tag_icon; }

bool CIconPanel::WriteChunk(settings::payload_writer&) { return true; }

void CIconPanel::FillRequest(assembly::request& request) {
    // The stub keeps its own icon unless the creator chose another.
    if (m_seaIcon.Changed())
        request.icon = IconFileBytes(m_seaIcon.Icon());
}

void CIconPanel::OnInit() {
    const auto fromFile = [](CIconWell& well) {
        return [&well](HWND, const std::string& path) { SetIconFromFile(well, path); };
    };
    CDropTarget& drop = DropTarget();

    m_seaIcon.Attach(Item(IDC_SEA_ICON), false);
    drop.Register(m_seaIcon.Window(), 0, fromFile(m_seaIcon));
    m_seaIcon.m_onPress = [this](CWindowObject&) { DragSeaIcon(); };

    HINSTANCE instance = GetModuleHandleA(nullptr);
    for (int i = 0; i < IDI_PREDEFINED_COUNT; ++i) {
        auto icon = static_cast<HICON>(
            LoadImageA(instance, MAKEINTRESOURCEA(IDI_PREDEFINED_FIRST + i), IMAGE_ICON, 0, 0, LR_DEFAULTSIZE));
        if (!icon)
            continue;  // the builder ships fewer icons than wells
        CIconWell& well = m_predefined[i];
        well.Attach(Item(IDC_PREDEFINED_FIRST + i), true);
        well.JoinGroup(m_predefined, IDI_PREDEFINED_COUNT, IDI_PREDEFINED_COUNT);
        well.SetIcon(icon, false);
        well.SetTarget(&m_seaIcon);
        if (!m_seaIcon.Icon())
            m_seaIcon.SetIcon(CopyIcon(icon), false);
    }

    for (int i = 0; i < IDC_FAVORITE_COUNT; ++i) {
        CIconWell& well = m_favorites[i];
        well.Attach(Item(IDC_FAVORITE_FIRST + i), true);
        well.JoinGroup(m_favorites, IDC_FAVORITE_COUNT, kFavoriteColumns);
        drop.Register(well.Window(), 0, fromFile(well));
        well.LoadFavorite("Icon" + std::to_string(i + 1) + ".ico");
        well.SetTarget(&m_seaIcon);
    }

    m_browse.Setup(Item(IDC_ICON_BROWSE), "Select a file's icon...", false,
                   {{"Program Files", "*.EXE"}, {"All Files", "*.*"}});
    m_browse.m_onCommand = [this](CWindowObject&) {
        if (const auto path = m_browse.Choose())
            SetIconFromFile(m_seaIcon, *path);
    };
}

CIconWell* CIconPanel::FavoriteAt(POINT screen) {
    for (CIconWell& well : m_favorites) {
        RECT box;
        if (well.Window() && IsWindowVisible(well.Window()) && GetWindowRect(well.Window(), &box) &&
            PtInRect(&box, screen))
            return &well;
    }
    return nullptr;
}

void CIconPanel::DragSeaIcon() {
    if (!m_seaIcon.Icon())
        return;
    HINSTANCE instance = GetModuleHandleA(nullptr);
    HCURSOR canDrop = LoadCursorA(instance, MAKEINTRESOURCEA(IDCUR_DROP));
    HCURSOR cannotDrop = LoadCursorA(instance, MAKEINTRESOURCEA(IDCUR_NO_DROP));
    HCURSOR before = SetCursor(canDrop);
    HWND panel = Window();
    SetCapture(panel);

    // Until the pointer first leaves the SEA icon well nothing is marked.
    bool left = false;
    bool released = false;
    CIconWell* marked = nullptr;
    MSG message;
    while (!released && GetCapture() == panel) {
        if (GetMessageA(&message, nullptr, 0, 0) <= 0) {
            PostQuitMessage(0);  // for the main loop, which ends too
            break;
        }
        if (message.message != WM_MOUSEMOVE && message.message != WM_LBUTTONUP) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
            continue;
        }
        // The point of the message itself: posted moves (tests) and real
        // ones are followed alike.
        POINT point{GET_X_LPARAM(message.lParam), GET_Y_LPARAM(message.lParam)};
        ClientToScreen(message.hwnd, &point);
        RECT sea;
        GetWindowRect(m_seaIcon.Window(), &sea);
        left = left || !PtInRect(&sea, point);
        CIconWell* over = left ? FavoriteAt(point) : nullptr;
        if (over != marked) {
            if (marked)
                InvertOutline(marked->Window());
            if (over)
                InvertOutline(over->Window());
            marked = over;
        }
        SetCursor(!left || over ? canDrop : cannotDrop);
        released = message.message == WM_LBUTTONUP;
    }
    if (marked)
        InvertOutline(marked->Window());
    if (GetCapture() == panel)
        ReleaseCapture();
    SetCursor(before);
    if (released && marked)
        marked->SetIcon(CopyIcon(m_seaIcon.Icon()), true);
}

void CIconPanel::ReadProfile(CProfileReader& profile) {
    for (int key; (key = profile.NextKey()) != 0 && key != IDS_PANEL_END;) {
        if (key != IDS_ICON_FILE)
            continue;
        // A deleted icon file keeps the current icon.
        const std::string path = AnsiToUtf8(profile.ReadTextValue());
        if (!IsFile(path))
            continue;
        if (HICON icon = AssociatedIcon(path)) {
            m_seaIcon.SetIcon(icon, false);
            m_seaIcon.MarkChanged();
        }
    }
}

void CIconPanel::WriteProfile(CProfileWriter& profile) {
    if (!m_seaIcon.Icon() || g_currentProfilePath.empty())
        return;
    const std::string path = ProfileIconPath(g_currentProfilePath);
    RemoveFile(path);
    WriteIconFile(m_seaIcon.Icon(), path);
    if (IsFile(path))
        profile.PathValue(IDS_ICON_FILE, path);
}
