#pragma once

#include <cstdint>

// The basic types and numbers of the windowing platform: window handles, messages and their
// parameters, notification codes, message-box types and results. The values are the ones the
// program's code and resource script have always used, so a step of the program reads the same here.

namespace ui {

// A window handle: a small integer that the framework hands out; 0 is "no window".
using HWND = std::uint32_t;
using UINT = std::uint32_t;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;

inline constexpr HWND kNoWindow = 0;

// One queued message, as the pump takes it.
struct MSG {
    HWND hwnd = kNoWindow;
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
};

// Window messages.
inline constexpr UINT WM_DESTROY = 0x0002;
inline constexpr UINT WM_CLOSE = 0x0010;
inline constexpr UINT WM_QUIT = 0x0012;
inline constexpr UINT WM_INITDIALOG = 0x0110;
inline constexpr UINT WM_COMMAND = 0x0111;
inline constexpr UINT WM_USER = 0x0400;

// Notification codes that WM_COMMAND carries in lParam for a control (0 for menus and accelerators).
inline constexpr LPARAM BN_CLICKED = 0;
inline constexpr LPARAM CBN_SELCHANGE = 1;
inline constexpr LPARAM LBN_SELCHANGE = 1;
inline constexpr LPARAM LBN_DBLCLK = 2;
inline constexpr LPARAM EN_CHANGE = 0x300;

// Standard dialog command ids and dialog results.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDABORT = 3;
inline constexpr int IDRETRY = 4;
inline constexpr int IDIGNORE = 5;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

// Message-box types: the low four bits choose the buttons, the next four the icon (and the sound).
inline constexpr UINT MB_OK = 0x00;
inline constexpr UINT MB_OKCANCEL = 0x01;
inline constexpr UINT MB_ABORTRETRYIGNORE = 0x02;
inline constexpr UINT MB_YESNOCANCEL = 0x03;
inline constexpr UINT MB_YESNO = 0x04;
inline constexpr UINT MB_RETRYCANCEL = 0x05;
inline constexpr UINT MB_TYPEMASK = 0x0F;
inline constexpr UINT MB_ICONHAND = 0x10;
inline constexpr UINT MB_ICONQUESTION = 0x20;
inline constexpr UINT MB_ICONEXCLAMATION = 0x30;
inline constexpr UINT MB_ICONASTERISK = 0x40;
inline constexpr UINT MB_ICONMASK = 0xF0;
// The second button is the default one (Return answers No in a Yes/No question).
inline constexpr UINT MB_DEFBUTTON2 = 0x100;

// Results of list and combo-box operations.
inline constexpr int CB_ERR = -1;
inline constexpr int LB_ERR = -1;

// Help commands.
inline constexpr UINT HELP_QUIT = 0x0002;
inline constexpr UINT HELP_INDEX = 0x0003;

// Check-box states.
inline constexpr int BST_UNCHECKED = 0;
inline constexpr int BST_CHECKED = 1;

} // namespace ui
