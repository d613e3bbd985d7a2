// Real keys and mouse: input events through the system's queue, which
// reach the window with the keyboard focus (or under the pointer) by way of
// its program's message loop and dialog handling (Tab, the arrow keys), as
// a person's keyboard and mouse do. A message posted to a window skips all
// of that, and a control's own mouse tracking (a scroll bar's thumb) too.
#include <windows.h>

#include "tests/support/guidriver/guidriver.h"

namespace guidriver {

namespace {

void send_key(WORD key, bool up) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = key;
    input.ki.wScan = WORD(MapVirtualKeyA(key, MAPVK_VK_TO_VSC));
    input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    SendInput(1, &input, sizeof input);
}

void send_mouse(POINT at, DWORD flags) {
    INPUT input{};
    input.type = INPUT_MOUSE;
    // Absolute positions run from 0 to 65536 across the primary screen;
    // rounded up, so that scaling back lands on the pixel itself.
    const LONG width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
    input.mi.dx = (at.x * 65536 + width - 1) / width;
    input.mi.dy = (at.y * 65536 + height - 1) / height;
    input.mi.dwFlags = flags | MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    SendInput(1, &input, sizeof input);
}

// Moves the pointer and waits until it is there, so the button events that
// follow happen at that point.
bool move_to(POINT at) {
    send_mouse(at, 0);
    return wait_until([&] {
        POINT now{};
        return GetCursorPos(&now) && now.x == at.x && now.y == at.y;
    });
}

}  // namespace

bool mouse_click(POINT at) {
    if (!move_to(at))
        return false;
    send_mouse(at, MOUSEEVENTF_LEFTDOWN);
    send_mouse(at, MOUSEEVENTF_LEFTUP);
    return true;
}

bool mouse_drag(POINT from, POINT to) {
    if (!move_to(from))
        return false;
    send_mouse(from, MOUSEEVENTF_LEFTDOWN);
    const bool moved = move_to({(from.x + to.x) / 2, (from.y + to.y) / 2}) && move_to(to);
    send_mouse(to, MOUSEEVENTF_LEFTUP);
    return moved;
}

HWND focus_of(HWND window) {
    GUITHREADINFO thread{};
    thread.cbSize = sizeof thread;
    if (!GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &thread))
        return nullptr;
    return thread.hwndFocus;
}

bool bring_to_front(HWND window, int timeout_ms) {
    HWND top = GetAncestor(window, GA_ROOT);
    return wait_until(
        [&] {
            if (GetForegroundWindow() == top)
                return true;
            SetForegroundWindow(top);
            return GetForegroundWindow() == top;
        },
        timeout_ms);
}

void press_key(WORD key, bool shift, bool control) {
    if (control)
        send_key(VK_CONTROL, false);
    if (shift)
        send_key(VK_SHIFT, false);
    send_key(key, false);
    send_key(key, true);
    if (shift)
        send_key(VK_SHIFT, true);
    if (control)
        send_key(VK_CONTROL, true);
}

void type_text(const std::string& text) {
    for (char c : text) {
        const SHORT key = VkKeyScanA(c);
        if (key == -1)
            continue;
        press_key(WORD(LOBYTE(key)), (HIBYTE(key) & 1) != 0);
    }
}

}  // namespace guidriver
