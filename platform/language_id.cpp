#include "platform/language_id.h"

#include <array>

namespace zem::platform {
namespace {

struct LocaleRow {
    std::string_view name;  // language, or language_TERRITORY
    std::uint16_t id;
};

// Territory rows before their language's row: the first match wins.
constexpr std::array kLocales{
    LocaleRow{"en_GB", 0x0809}, LocaleRow{"en_AU", 0x0C09}, LocaleRow{"en_CA", 0x1009},
    LocaleRow{"en", 0x0409},    LocaleRow{"ja", 0x0411},    LocaleRow{"zh_TW", 0x0404},
    LocaleRow{"zh_HK", 0x0C04}, LocaleRow{"zh", 0x0804},    LocaleRow{"ko", 0x0412},
    LocaleRow{"de", 0x0407},    LocaleRow{"fr_CA", 0x0C0C}, LocaleRow{"fr", 0x040C},
    LocaleRow{"es", 0x0C0A},    LocaleRow{"it", 0x0410},    LocaleRow{"pt_BR", 0x0416},
    LocaleRow{"pt", 0x0816},    LocaleRow{"ru", 0x0419},    LocaleRow{"nl", 0x0413},
    LocaleRow{"sv", 0x041D},    LocaleRow{"pl", 0x0415},    LocaleRow{"tr", 0x041F},
    LocaleRow{"th", 0x041E},    LocaleRow{"vi", 0x042A},
};

}  // namespace

std::uint16_t LanguageIdFromLocale(std::string_view locale) {
    locale = locale.substr(0, locale.find(':'));
    locale = locale.substr(0, locale.find_first_of(".@"));
    for (const auto& row : kLocales) {
        bool language_only = row.name.find('_') == std::string_view::npos;
        std::string_view head = language_only ? locale.substr(0, locale.find('_')) : locale;
        if (head == row.name) return row.id;
    }
    return kLangEnglishUs;
}

}  // namespace zem::platform
