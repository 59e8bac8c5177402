#pragma once

#include "platform/ui/resource_types.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// A resource script as the resource compiler holds it between reading and writing: the same
// resources as ui::ResourceSet, but owning their texts and lists. Texts are the script's code page
// 932 bytes with the escapes already resolved. Nothing here checks or interprets a resource; the
// reader does that while it builds these values.

namespace rc {

struct Control {
    ui::ControlClass controlClass;
    int id;
    std::string text;
    std::uint32_t style;
    int x;
    int y;
    int cx;
    int cy;
    int iconId;
};

struct Dialog {
    int id;
    std::uint32_t style;
    int x;
    int y;
    int cx;
    int cy;
    std::string caption;
    std::string fontName;
    int fontSize;
    std::vector<Control> controls;
    std::uint16_t language = 0;
};

struct MenuEntry {
    ui::MenuItemKind kind;
    std::string text;
    int id;
    std::vector<MenuEntry> items;
};

struct Menu {
    int id;
    std::vector<MenuEntry> items;
    std::uint16_t language = 0;
};

struct AcceleratorTable {
    int id;
    std::vector<ui::AcceleratorEntry> entries;
};

struct StringEntry {
    int id;
    std::string text;
    std::uint16_t language = 0;
};

struct VersionString {
    std::string name;
    std::string value;
};

struct Version {
    std::array<std::uint16_t, 4> fileVersion;
    std::array<std::uint16_t, 4> productVersion;
    std::uint16_t language;
    std::uint16_t codePage;
    std::vector<VersionString> strings;
};

struct Icon {
    int id;
    // Where the icon file was read from, for the build's dependency list.
    std::filesystem::path path;
    std::vector<std::uint8_t> image;
};

struct ResourceScript {
    std::vector<Dialog> dialogs;
    std::vector<Menu> menus;
    std::vector<AcceleratorTable> accelerators;
    std::vector<StringEntry> strings;
    std::optional<Version> version;
    std::vector<Icon> icons;
};

} // namespace rc
