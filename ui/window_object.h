// The window-object framework: one C++ object per managed window, found by
// its window handle. Dialogs (the builder's main window and panels) run the
// shared dialog procedure; controls are registered so their dialog can call
// their callbacks, and subclassed when they need messages of their own. It is
// part of ui/ because the rich-text editor, which the stubs show too, is one.
//
// Ownership: a window created with a pending object (panels, the main
// window) owns it and deletes it after its last message. Control objects are
// members of their dialog's object and only registered; they unregister
// themselves when that object is destroyed.
#pragma once

#include <windows.h>

#include <functional>

class CWindowObject {
public:
    using Callback = std::function<void(CWindowObject&)>;

    explicit CWindowObject(bool dialog = false) : m_dialog(dialog) {}
    virtual ~CWindowObject();
    CWindowObject(const CWindowObject&) = delete;
    CWindowObject& operator=(const CWindowObject&) = delete;

    virtual void DrawItem(DRAWITEMSTRUCT* item) { (void)item; }
    // The object's window (or dialog) procedure.
    virtual LRESULT HandleMessage(UINT message, WPARAM wparam, LPARAM lparam);

    // Registers the pair; with subclass set, the window's procedure becomes
    // the shared one and the previous one is kept for what it does not handle.
    void Attach(HWND window, bool subclass);
    static CWindowObject* FromWindow(HWND window);
    // The object the next unregistered window reaching the shared dialog
    // procedure is bound to (set right before creating a dialog), which then
    // owns it.
    static void SetPending(CWindowObject* object);
    // Deletes a pending object no window took (its dialog failed to open).
    static void DropPending();

    HWND Window() const { return m_window; }

    HGDIOBJ m_gdiObject = nullptr;  // owned, deleted with the object
    Callback m_onClick, m_onPress, m_onFocusLost, m_onCommand;

    friend LRESULT CALLBACK SharedWindowProcedure(HWND, UINT, WPARAM, LPARAM);
    friend INT_PTR CALLBACK SharedDialogProcedure(HWND, UINT, WPARAM, LPARAM);

protected:
    // Gives a left-button message of this window to the object of the
    // innermost visible child under the point, so static controls (which get
    // no mouse input) can react to clicks. True when an object took it.
    bool ForwardMouse(UINT message, WPARAM wparam, LPARAM lparam);
    LRESULT CallPrevious(UINT message, WPARAM wparam, LPARAM lparam);

private:
    void Detach();
    LRESULT Dispatch(UINT message, WPARAM wparam, LPARAM lparam);

    bool m_dialog;
    bool m_ownedByWindow = false;
    HWND m_window = nullptr;
    WNDPROC m_previous = nullptr;
    DWORD m_pressTick = 0;
};

LRESULT CALLBACK SharedWindowProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR CALLBACK SharedDialogProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
