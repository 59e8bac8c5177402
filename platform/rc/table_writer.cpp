/*
 * Turns a parsed resource script into the text of a C++ source file: constexpr arrays in an
 * unnamed namespace, then one function that returns a reference to a static set built over them. A
 * single Writer appends everything to one string, with each array ahead of the table that refers
 * to it, since C++ needs the declaration first. The name of a nested array is built once for its
 * definition and once for the reference, so both places must build it alike. Top-level tables
 * without entries are left out and appear as {} or, for the version, nullptr.
 */
#include "platform/rc/table_writer.h"

#include <cstdio>

namespace rc {

namespace {

// Gives the spelling to put into the output. The switch has no default, so a compiler that warns
// about unhandled enumerators points here when one is added; a value without a case would leave
// its field in the table blank.
const char* ClassName(ui::ControlClass controlClass)
{
    switch (controlClass) {
    case ui::ControlClass::Button:
        return "ui::ControlClass::Button";
    case ui::ControlClass::Static:
        return "ui::ControlClass::Static";
    case ui::ControlClass::Edit:
        return "ui::ControlClass::Edit";
    case ui::ControlClass::ListBox:
        return "ui::ControlClass::ListBox";
    case ui::ControlClass::ComboBox:
        return "ui::ControlClass::ComboBox";
    }
    return "";
}

const char* KindName(ui::MenuItemKind kind)
{
    switch (kind) {
    case ui::MenuItemKind::Command:
        return "ui::MenuItemKind::Command";
    case ui::MenuItemKind::Separator:
        return "ui::MenuItemKind::Separator";
    case ui::MenuItemKind::Popup:
        return "ui::MenuItemKind::Popup";
    }
    return "";
}

// A string_view literal of the bytes. Letters, digits and blanks stay readable; every other byte
// becomes a three-digit octal escape, which never runs into the character after it and is not
// converted to another character set.
std::string Literal(std::string_view bytes)
{
    // The sv suffix takes the length from the literal, so a zero byte written as \000 does not end
    // the text; it relies on the using-directive that Write puts at the top. The bytes 41 2C 0A
    // come out as "A\054\012"sv.
    std::string literal = "\"";
    for (const char c : bytes) {
        // Spelled out as ranges because isalnum follows the locale and is undefined for negative
        // char values. Quotes and backslashes are not plain, so they cannot end the literal or
        // start an escape of their own.
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ';
        if (plain) {
            literal += c;
        } else {
            // Five bytes hold the backslash, three digits and the terminator. The cast keeps bytes
            // from 0x80 up positive: 0x82 gives \202, where a sign-extended char would print far
            // more than three digits.
            char escape[5];
            std::snprintf(escape, sizeof escape, "\\%03o", static_cast<unsigned char>(c));
            literal += escape;
        }
    }
    literal += "\"sv";
    return literal;
}

std::string Hex(std::uint32_t value)
{
    // The u suffix keeps the constant unsigned, and brace initialisation accepts it for a narrower
    // member as long as the value fits: 0x409 is written as 0x00000409u.
    char text[16];
    std::snprintf(text, sizeof text, "0x%08Xu", value);
    return text;
}

// The list of a span member: the array's name, or {} for an empty list (C++ has no empty arrays).
std::string SpanOf(bool empty, const std::string& arrayName)
{
    return empty ? "{}" : arrayName;
}

// Serves one call of Write, which moves the collected text out. It refers to the script without
// copying it, so the script must outlive the writer.
class Writer {
public:
    explicit Writer(const ResourceScript& script) : script_(script) {}

    std::string Write(std::string_view functionName, std::string_view scriptName)
    {
        out_ += "// Made by parvolin-rc from ";
        out_ += scriptName;
        out_ += "; change the script, not this file.\n\n";
        out_ += "#include \"platform/ui/resource_types.h\"\n\n";
        out_ += "#include <cstdint>\n#include <string_view>\n\n";
        out_ += "namespace {\n\nusing namespace std::string_view_literals;\n\n";
        WriteDialogs();
        WriteMenus();
        WriteAccelerators();
        WriteStrings();
        WriteVersion();
        WriteIcons();
        out_ += "} // namespace\n\n";

        // Splits at the last "::", so "a::b::Make" gives the namespace a::b and the name Make.
        // Without one the function is written in the global namespace.
        const auto separator = functionName.rfind("::");
        const std::string_view name =
            separator == std::string_view::npos ? functionName : functionName.substr(separator + 2);
        if (separator != std::string_view::npos) {
            out_ += "namespace ";
            out_ += functionName.substr(0, separator);
            out_ += " {\n\n";
        }
        out_ += "const ui::ResourceSet& ";
        out_ += name;
        // The set is static, so the returned reference stays valid after the call. Its initializer
        // is positional: the lines that follow must keep the order of the members of
        // ui::ResourceSet.
        out_ += "()\n{\n    static constexpr ui::ResourceSet resources{\n";
        out_ += "        " + SpanOf(script_.dialogs.empty(), "kDialogs") + ",\n";
        out_ += "        " + SpanOf(script_.menus.empty(), "kMenus") + ",\n";
        out_ += "        " + SpanOf(script_.accelerators.empty(), "kAccelerators") + ",\n";
        out_ += "        " + SpanOf(script_.strings.empty(), "kStrings") + ",\n";
        out_ += script_.version ? "        &kVersion,\n" : "        nullptr,\n";
        out_ += "        " + SpanOf(script_.icons.empty(), "kIcons") + ",\n";
        out_ += "    };\n    return resources;\n}\n";
        if (separator != std::string_view::npos) {
            out_ += "\n} // namespace ";
            out_ += functionName.substr(0, separator);
            out_ += "\n";
        }
        return std::move(out_);
    }

private:
    void WriteDialogs()
    {
        for (const Dialog& dialog : script_.dialogs) {
            if (dialog.controls.empty()) {
                continue;
            }
            out_ += "constexpr ui::ControlTemplate " + ControlsName(dialog) + "[] = {\n";
            for (const Control& control : dialog.controls) {
                out_ += "    {" + std::string(ClassName(control.controlClass)) + ", " + std::to_string(control.id) +
                        ", " + Literal(control.text) + ", " + Hex(control.style) + ", " + std::to_string(control.x) +
                        ", " + std::to_string(control.y) + ", " + std::to_string(control.cx) + ", " +
                        std::to_string(control.cy) + ", " + std::to_string(control.iconId) + "},\n";
            }
            out_ += "};\n\n";
        }
        if (script_.dialogs.empty()) {
            return;
        }
        out_ += "constexpr ui::DialogTemplate kDialogs[] = {\n";
        for (const Dialog& dialog : script_.dialogs) {
            out_ += "    {" + std::to_string(dialog.id) + ", " + Hex(dialog.style) + ", " + std::to_string(dialog.x) +
                    ", " + std::to_string(dialog.y) + ", " + std::to_string(dialog.cx) + ", " +
                    std::to_string(dialog.cy) + ", " + Literal(dialog.caption) + ", " + Literal(dialog.fontName) +
                    ", " + std::to_string(dialog.fontSize) + ", " +
                    SpanOf(dialog.controls.empty(), ControlsName(dialog)) + ", " + Hex(dialog.language) + "},\n";
        }
        out_ += "};\n\n";
    }

    // The language is part of the name because one dialog id can occur once for each language: id
    // 100 with language 1041 gives kDialog100_1041Controls. The pair must be unique, or two arrays
    // would share a name.
    static std::string ControlsName(const Dialog& dialog)
    {
        return "kDialog" + std::to_string(dialog.id) + "_" + std::to_string(dialog.language) + "Controls";
    }

    // Writes the arrays of a menu's pop-ups before the array that refers to them.
    void WriteMenuItems(const std::vector<MenuEntry>& items, const std::string& arrayName)
    {
        // Pop-ups are handled depth first, so their arrays are finished before this one is opened
        // in the shared output. Names grow by position: a pop-up at index 2 of kMenu1_1033Items
        // becomes kMenu1_1033Items_2, and one at index 0 inside it kMenu1_1033Items_2_0.
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (!items[i].items.empty()) {
                WriteMenuItems(items[i].items, arrayName + "_" + std::to_string(i));
            }
        }
        out_ += "constexpr ui::MenuItem " + arrayName + "[] = {\n";
        for (std::size_t i = 0; i < items.size(); ++i) {
            const MenuEntry& item = items[i];
            out_ += "    {" + std::string(KindName(item.kind)) + ", " + Literal(item.text) + ", " +
                    std::to_string(item.id) + ", " + SpanOf(item.items.empty(), arrayName + "_" + std::to_string(i)) +
                    "},\n";
        }
        out_ += "};\n\n";
    }

    void WriteMenus()
    {
        for (const Menu& menu : script_.menus) {
            // WriteMenuItems leaves out only empty nested lists, so an empty top level has to be
            // caught here.
            if (!menu.items.empty()) {
                WriteMenuItems(menu.items, MenuItemsName(menu));
            }
        }
        if (script_.menus.empty()) {
            return;
        }
        out_ += "constexpr ui::MenuTemplate kMenus[] = {\n";
        for (const Menu& menu : script_.menus) {
            out_ += "    {" + std::to_string(menu.id) + ", " + SpanOf(menu.items.empty(), MenuItemsName(menu)) + ", " +
                    Hex(menu.language) + "},\n";
        }
        out_ += "};\n\n";
    }

    static std::string MenuItemsName(const Menu& menu)
    {
        return "kMenu" + std::to_string(menu.id) + "_" + std::to_string(menu.language) + "Items";
    }

    void WriteAccelerators()
    {
        for (const AcceleratorTable& table : script_.accelerators) {
            if (table.entries.empty()) {
                continue;
            }
            out_ += "constexpr ui::AcceleratorEntry " + EntriesName(table) + "[] = {\n";
            for (const ui::AcceleratorEntry& entry : table.entries) {
                out_ +=
                    "    {" + Hex(entry.key) + ", " + std::to_string(entry.command) + ", " + Hex(entry.flags) + "},\n";
            }
            out_ += "};\n\n";
        }
        if (script_.accelerators.empty()) {
            return;
        }
        out_ += "constexpr ui::AcceleratorTable kAccelerators[] = {\n";
        for (const AcceleratorTable& table : script_.accelerators) {
            out_ +=
                "    {" + std::to_string(table.id) + ", " + SpanOf(table.entries.empty(), EntriesName(table)) + "},\n";
        }
        out_ += "};\n\n";
    }

    // Accelerator tables carry no language in the output, so the id alone has to tell their arrays
    // apart.
    static std::string EntriesName(const AcceleratorTable& table)
    {
        return "kAccelerators" + std::to_string(table.id) + "Entries";
    }

    void WriteStrings()
    {
        if (script_.strings.empty()) {
            return;
        }
        out_ += "constexpr ui::StringEntry kStrings[] = {\n";
        for (const StringEntry& entry : script_.strings) {
            out_ +=
                "    {" + std::to_string(entry.id) + ", " + Literal(entry.text) + ", " + Hex(entry.language) + "},\n";
        }
        out_ += "};\n\n";
    }

    void WriteVersion()
    {
        if (!script_.version) {
            return;
        }
        const Version& version = *script_.version;
        if (!version.strings.empty()) {
            out_ += "constexpr ui::VersionString kVersionStrings[] = {\n";
            for (const VersionString& entry : version.strings) {
                out_ += "    {" + Literal(entry.name) + ", " + Literal(entry.value) + "},\n";
            }
            out_ += "};\n\n";
        }
        const auto numbers = [](const std::array<std::uint16_t, 4>& parts) {
            return "{" + std::to_string(parts[0]) + ", " + std::to_string(parts[1]) + ", " + std::to_string(parts[2]) +
                   ", " + std::to_string(parts[3]) + "}";
        };
        // A single object and not an array, since a script has at most one version block; the
        // resource set takes its address.
        out_ += "constexpr ui::VersionInfo kVersion{" + numbers(version.fileVersion) + ", " +
                numbers(version.productVersion) + ", " + Hex(version.language) + ", " +
                std::to_string(version.codePage) + ", " + SpanOf(version.strings.empty(), "kVersionStrings") + "};\n\n";
    }

    void WriteIcons()
    {
        for (const Icon& icon : script_.icons) {
            out_ += "constexpr std::uint8_t " + ImageName(icon) + "[] = {";
            char byte[8];
            for (std::size_t i = 0; i < icon.image.size(); ++i) {
                // Starts a new line at bytes 0, 16, 32 and so on. The comma after the last byte is
                // allowed in an initializer list.
                out_ += i % 16 == 0 ? "\n    " : " ";
                std::snprintf(byte, sizeof byte, "0x%02X,", icon.image[i]);
                out_ += byte;
            }
            out_ += "\n};\n\n";
        }
        if (script_.icons.empty()) {
            return;
        }
        out_ += "constexpr ui::IconResource kIcons[] = {\n";
        for (const Icon& icon : script_.icons) {
            out_ += "    {" + std::to_string(icon.id) + ", " + ImageName(icon) + "},\n";
        }
        out_ += "};\n\n";
    }

    static std::string ImageName(const Icon& icon) { return "kIcon" + std::to_string(icon.id) + "Image"; }

    const ResourceScript& script_;
    std::string out_;
};

} // namespace

// Each call gets a fresh writer, so calls share no state. The script name goes only into a
// one-line comment at the top of the output, so it must not contain a line break.
std::string WriteTables(const ResourceScript& script, std::string_view functionName, std::string_view scriptName)
{
    return Writer(script).Write(functionName, scriptName);
}

} // namespace rc
