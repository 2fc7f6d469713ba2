#include "platform/ui/win32/dialog_template_builder.h"

#include <windows.h>

#include <cstring>

#include "platform/ui/win32/control_styles.h"
#include "platform/ui/win32/wide_text.h"

namespace zem::platform::win32::ui {
namespace {

// Writes the template word by word; the system reads it as a packed sequence of WORDs with
// each control starting on a DWORD boundary.
class TemplateWriter {
  public:
    void Word(std::uint16_t value) { words_.push_back(value); }
    void Short(int value) { Word(static_cast<std::uint16_t>(static_cast<std::int16_t>(value))); }
    void Dword(std::uint32_t value) {
        Word(static_cast<std::uint16_t>(value & 0xFFFF));
        Word(static_cast<std::uint16_t>(value >> 16));
    }
    // A zero-terminated UTF-16 string.
    void Text(const std::wstring& text) {
        for (wchar_t c : text) Word(static_cast<std::uint16_t>(c));
        Word(0);
    }
    // A class named by an ordinal: 0xFFFF and the atom.
    void Ordinal(std::uint16_t atom) {
        Word(0xFFFF);
        Word(atom);
    }
    void AlignToDword() {
        if (words_.size() % 2 != 0) Word(0);
    }
    std::vector<std::uint32_t> Finish() {
        AlignToDword();
        std::vector<std::uint32_t> dwords(words_.size() / 2);
        std::memcpy(dwords.data(), words_.data(), words_.size() * sizeof(std::uint16_t));
        return dwords;
    }

  private:
    std::vector<std::uint16_t> words_;
};

void WriteHeader(TemplateWriter& out, const DialogTemplate& dialog) {
    out.Word(1);       // dlgVer
    out.Word(0xFFFF);  // signature: the extended form
    out.Dword(0);      // helpID
    out.Dword(DialogExStyleOf(dialog));
    out.Dword(DialogStyleOf(dialog));
    out.Word(static_cast<std::uint16_t>(dialog.controls.size()));
    out.Short(0);
    out.Short(0);
    out.Short(dialog.width);
    out.Short(dialog.height);
    out.Word(0);  // no menu
    out.Word(0);  // the system's dialog class
    out.Text(Widen(dialog.caption));
    // DS_SETFONT: point size, weight, italic and character set, face name.
    out.Word(static_cast<std::uint16_t>(dialog.fontPoints > 0 ? dialog.fontPoints : 8));
    out.Word(FW_NORMAL);
    out.Word(static_cast<std::uint16_t>(DEFAULT_CHARSET << 8));  // italic 0, then charset
    out.Text(Widen(dialog.fontName));
}

void WriteControl(TemplateWriter& out, const ControlTemplate& control) {
    const ControlClass cls = ControlClassOf(control);
    out.AlignToDword();
    out.Dword(0);  // helpID
    out.Dword(cls.exStyle);
    out.Dword(cls.style);
    out.Short(control.x);
    out.Short(control.y);
    out.Short(control.width);
    out.Short(control.height);
    out.Dword(static_cast<std::uint32_t>(control.id));
    if (cls.atom != 0)
        out.Ordinal(cls.atom);
    else
        out.Text(cls.name);
    out.Text(Widen(control.caption));
    out.Word(0);  // no creation data
}

}  // namespace

std::vector<std::uint32_t> BuildDialogTemplate(const DialogTemplate& dialog) {
    TemplateWriter out;
    WriteHeader(out, dialog);
    for (const ControlTemplate& control : dialog.controls) WriteControl(out, control);
    return out.Finish();
}

}  // namespace zem::platform::win32::ui
