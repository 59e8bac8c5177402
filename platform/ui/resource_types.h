#pragma once

#include <cstdint>
#include <span>
#include <string_view>

// The program's resources as data: dialog templates, menus, accelerator tables, the string table,
// the version block and icons. The resource compiler (platform/rc) turns the program's resource
// script into constant tables of these types at build time; both screens build every window from
// them. Texts are code page 932 bytes, as the script holds them. The window-style bits keep the
// values that resource scripts use, so a script reads as it always has.

namespace ui {

// Window styles.
inline constexpr std::uint32_t WS_POPUP = 0x80000000;
inline constexpr std::uint32_t WS_CHILD = 0x40000000;
inline constexpr std::uint32_t WS_VISIBLE = 0x10000000;
inline constexpr std::uint32_t WS_DISABLED = 0x08000000;
inline constexpr std::uint32_t WS_CAPTION = 0x00C00000;
inline constexpr std::uint32_t WS_BORDER = 0x00800000;
inline constexpr std::uint32_t WS_VSCROLL = 0x00200000;
inline constexpr std::uint32_t WS_HSCROLL = 0x00100000;
inline constexpr std::uint32_t WS_SYSMENU = 0x00080000;
inline constexpr std::uint32_t WS_THICKFRAME = 0x00040000;
inline constexpr std::uint32_t WS_GROUP = 0x00020000;
inline constexpr std::uint32_t WS_TABSTOP = 0x00010000;
inline constexpr std::uint32_t WS_MINIMIZEBOX = 0x00020000;
inline constexpr std::uint32_t WS_MAXIMIZEBOX = 0x00010000;
inline constexpr std::uint32_t DS_SETFONT = 0x00000040;
inline constexpr std::uint32_t DS_MODALFRAME = 0x00000080;

// Button styles (the low four bits are the kind).
inline constexpr std::uint32_t BS_PUSHBUTTON = 0x0;
inline constexpr std::uint32_t BS_DEFPUSHBUTTON = 0x1;
inline constexpr std::uint32_t BS_CHECKBOX = 0x2;
inline constexpr std::uint32_t BS_AUTOCHECKBOX = 0x3;
inline constexpr std::uint32_t BS_TYPEMASK = 0xF;

// Static styles.
inline constexpr std::uint32_t SS_LEFT = 0x0;
inline constexpr std::uint32_t SS_ICON = 0x3;
inline constexpr std::uint32_t SS_TYPEMASK = 0x1F;
inline constexpr std::uint32_t SS_NOPREFIX = 0x80;

// Edit, list-box and combo-box styles.
inline constexpr std::uint32_t ES_AUTOHSCROLL = 0x80;
inline constexpr std::uint32_t LBS_NOTIFY = 0x1;
inline constexpr std::uint32_t LBS_SORT = 0x2;
inline constexpr std::uint32_t LBS_OWNERDRAWFIXED = 0x10;
inline constexpr std::uint32_t LBS_HASSTRINGS = 0x40;
inline constexpr std::uint32_t CBS_DROPDOWN = 0x2;
inline constexpr std::uint32_t CBS_DROPDOWNLIST = 0x3;
inline constexpr std::uint32_t CBS_OWNERDRAWFIXED = 0x10;
inline constexpr std::uint32_t CBS_SORT = 0x100;
inline constexpr std::uint32_t CBS_HASSTRINGS = 0x200;

// Language ids of menus, dialogs and strings, as a script's LANGUAGE statement gives them: one id
// may come once in each language, and a lookup takes the user's language before any other.
inline constexpr std::uint16_t kLanguageNeutral = 0x0000;
inline constexpr std::uint16_t kLanguageEnglish = 0x0409;
inline constexpr std::uint16_t kLanguageJapanese = 0x0411;

enum class ControlClass : std::uint8_t {
    Button,
    Static,
    Edit,
    ListBox,
    ComboBox,
};

// One control of a dialog template. Positions and sizes are in dialog units. An icon control is a
// Static with SS_ICON whose iconId names the icon resource.
struct ControlTemplate {
    ControlClass controlClass;
    int id;
    std::string_view text;
    std::uint32_t style;
    int x;
    int y;
    int cx;
    int cy;
    int iconId = 0;
};

struct DialogTemplate {
    int id;
    std::uint32_t style;
    int x;
    int y;
    int cx;
    int cy;
    std::string_view caption;
    std::string_view fontName;
    int fontSize;
    std::span<const ControlTemplate> controls;
    std::uint16_t language = kLanguageNeutral;
};

enum class MenuItemKind : std::uint8_t {
    Command,
    Separator,
    Popup,
};

// A menu entry; texts carry the dual access keys as the bytes 0x1E (letter) and 0x1F (kana).
struct MenuItem {
    MenuItemKind kind;
    std::string_view text;
    int id;                          // the command of a Command item, 0 otherwise
    std::span<const MenuItem> items; // a Popup's entries
};

struct MenuTemplate {
    int id;
    std::span<const MenuItem> items;
    std::uint16_t language = kLanguageNeutral;
};

// Accelerator flags.
inline constexpr std::uint8_t FVIRTKEY = 0x01;
inline constexpr std::uint8_t FSHIFT = 0x04;
inline constexpr std::uint8_t FCONTROL = 0x08;
inline constexpr std::uint8_t FALT = 0x10;

// Virtual keys that accelerator tables use besides letters and digits (which are their ASCII codes).
inline constexpr std::uint16_t VK_BACK = 0x08;
inline constexpr std::uint16_t VK_INSERT = 0x2D;
inline constexpr std::uint16_t VK_DELETE = 0x2E;
inline constexpr std::uint16_t VK_F6 = 0x75;

struct AcceleratorEntry {
    std::uint16_t key;
    int command;
    std::uint8_t flags;
};

struct AcceleratorTable {
    int id;
    std::span<const AcceleratorEntry> entries;
};

struct StringEntry {
    int id;
    std::string_view text;
    std::uint16_t language = kLanguageNeutral;
};

struct VersionString {
    std::string_view name;
    std::string_view value;
};

struct VersionInfo {
    std::uint16_t fileVersion[4];
    std::uint16_t productVersion[4];
    std::uint16_t language;
    std::uint16_t codePage;
    std::span<const VersionString> strings;
};

// An icon resource: the bytes of an .ico file.
struct IconResource {
    int id;
    std::span<const std::uint8_t> image;
};

// Everything one resource script holds.
struct ResourceSet {
    std::span<const DialogTemplate> dialogs;
    std::span<const MenuTemplate> menus;
    std::span<const AcceleratorTable> accelerators;
    std::span<const StringEntry> strings;
    const VersionInfo* version;
    std::span<const IconResource> icons;
};

} // namespace ui
