// The window registry, the shared procedures and mouse forwarding.
//
// The registry is a plain list searched by handle: a program has a few dozen
// managed windows at most, and a list has no fixed capacity to run out of.
#include "ui/window_object.h"

#include <windowsx.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

// Each managed window's handle with its object; Attach appends, FromWindow takes the first match,
// Detach removes every pair of an object.
std::vector<std::pair<HWND, CWindowObject*>> registry;
// Set by SetPending and taken by the first unregistered window that reaches SharedDialogProcedure,
// which then owns it.
CWindowObject* pending = nullptr;

constexpr DWORD click_limit_ms = 3000;  // a press held longer is no click

}  // namespace

// Detach runs first, so the window's messages no longer reach this object once it is gone.
CWindowObject::~CWindowObject() {
    Detach();
    if (m_gdiObject)
        DeleteObject(m_gdiObject);
}

void CWindowObject::Attach(HWND window, bool subclass) {
    // A handle keeps the object it was first registered with; a second object's Attach leaves both
    // unchanged.
    if (FromWindow(window))
        return;
    m_window = window;
    registry.emplace_back(window, this);
    if (!subclass)
        return;
    // Dialogs swap their dialog procedure and other windows their window procedure; the one
    // replaced is kept for CallPrevious and Detach.
    if (m_dialog)
        m_previous = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrA(window, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(SharedDialogProcedure)));
    else
        m_previous = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(SharedWindowProcedure)));
}

void CWindowObject::Detach() {
    std::erase_if(registry, [this](const auto& pair) { return pair.second == this; });
    // Only a live window gets its procedure back; clearing m_previous makes a second Detach do
    // nothing.
    if (m_previous && m_window && IsWindow(m_window))
        SetWindowLongPtrA(m_window, m_dialog ? DWLP_DLGPROC : GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_previous));
    m_previous = nullptr;
}

CWindowObject* CWindowObject::FromWindow(HWND window) {
    if (!window)
        return nullptr;
    auto found = std::find_if(registry.begin(), registry.end(), [window](const auto& pair) { return pair.first == window; });
    return found == registry.end() ? nullptr : found->second;
}

void CWindowObject::SetPending(CWindowObject* object) { pending = object; }

void CWindowObject::DropPending() { delete std::exchange(pending, nullptr); }

LRESULT CWindowObject::CallPrevious(UINT message, WPARAM wparam, LPARAM lparam) {
    // Objects that are only registered (not subclassed) have no procedure of
    // their own to fall back to: the window already handled its message.
    if (!m_previous)
        return 0;
    return CallWindowProcA(m_previous, m_window, message, wparam, lparam);
}

LRESULT CWindowObject::HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_KILLFOCUS && m_onFocusLost)
        m_onFocusLost(*this);
    // Returning 1 without calling the previous procedure keeps the white fill as the background.
    if (message == WM_ERASEBKGND) {
        RECT area;
        GetClientRect(m_window, &area);
        FillRect(reinterpret_cast<HDC>(wparam), &area, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        return 1;
    }
    // With a click callback, both button messages stop here: a press at tick 10000 released at
    // 12500 is a click (2500 < 3000), and the unsigned difference stays right when the tick count
    // wraps.
    if (m_onClick) {
        if (message == WM_LBUTTONDOWN) {
            m_pressTick = GetTickCount();
            return 0;
        }
        if (message == WM_LBUTTONUP) {
            if (GetTickCount() - m_pressTick < click_limit_ms)
                m_onClick(*this);
            return 0;
        }
    } else if (m_onPress && message == WM_LBUTTONDOWN) {
        m_onPress(*this);
    }
    return CallPrevious(message, wparam, lparam);
}

bool CWindowObject::ForwardMouse(UINT message, WPARAM wparam, LPARAM lparam) {
    POINT point{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)};
    ClientToScreen(m_window, &point);
    HWND inner = m_window;
    // Descends by screen point: among the visible children that contain it, the smallest rectangle
    // wins, so a 100x20 static inside a 300x200 group box is taken over the box.
    for (;;) {
        HWND best = nullptr;
        long long bestArea = 0;
        for (HWND child = GetWindow(inner, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
            RECT box;
            if (!IsWindowVisible(child) || !GetWindowRect(child, &box) || !PtInRect(&box, point))
                continue;
            long long area = static_cast<long long>(box.right - box.left) * (box.bottom - box.top);
            if (!best || area < bestArea) {
                best = child;
                bestArea = area;
            }
        }
        if (!best)
            break;
        inner = best;
    }
    // False when no child lies under the point or the innermost one has no object.
    CWindowObject* target = inner != m_window ? FromWindow(inner) : nullptr;
    if (!target)
        return false;
    target->HandleMessage(message, wparam, lparam);
    return true;
}

LRESULT CWindowObject::Dispatch(UINT message, WPARAM wparam, LPARAM lparam) {
    LRESULT result = HandleMessage(message, wparam, lparam);
    // After its window's last message an object lets go of the window, and
    // one the window owns is deleted.
    if (message == WM_NCDESTROY) {
        Detach();
        // The object is deleted here, so nothing after Dispatch may touch it.
        if (m_ownedByWindow)
            delete this;
    }
    return result;
}

LRESULT CALLBACK SharedWindowProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    CWindowObject* object = CWindowObject::FromWindow(window);
    if (!object)
        return DefWindowProcA(window, message, wparam, lparam);
    return object->Dispatch(message, wparam, lparam);
}

INT_PTR CALLBACK SharedDialogProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    CWindowObject* object = CWindowObject::FromWindow(window);
    // A new dialog's first message binds the pending object; registering without subclassing is
    // enough, since this procedure already runs for the dialog.
    if (!object && pending) {
        object = std::exchange(pending, nullptr);
        object->m_ownedByWindow = true;
        object->Attach(window, false);
    }
    // FALSE leaves the message to the dialog manager's default handling.
    if (!object)
        return FALSE;
    return object->Dispatch(message, wparam, lparam);
}
