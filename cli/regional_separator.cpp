#include "regional_separator.h"

#include "impedance/decimal_separator.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <cstdlib>
#if defined(__EMSCRIPTEN__)
#include <emscripten.h>
#else
#include <clocale>
#include <locale.h>
#endif
#endif

#if defined(_WIN32)

std::string RegionalDecimalSymbol()
{
    char symbol[8] = {};
    if (GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, symbol, sizeof symbol) == 0 || symbol[0] == '\0')
        return ".";
    return std::string(1, symbol[0]);
}

#else

namespace {

// The locale named by LC_ALL, then LC_NUMERIC, then LANG, the first that is
// set and not empty; nullptr when none is.
const char* LocaleNameFromEnvironment()
{
    for (const char* variable : {"LC_ALL", "LC_NUMERIC", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && value[0] != '\0')
            return value;
    }
    return nullptr;
}

}  // namespace

#if defined(__EMSCRIPTEN__)

namespace {

// The decimal symbol of the JavaScript engine's number formatting, as a
// malloc'ed UTF-8 text; empty when it names none. Where the engine knows the
// user's languages, the language is the first of them; elsewhere, the one
// of the locale `name` ("de_DE.UTF-8" is "de-DE"; "C", "POSIX" and names
// that are no language give "").
// clang-format off
EM_JS(char*, EngineDecimalSymbol, (const char* name), {
    let language = "";
    if (typeof navigator !== "undefined" && navigator.languages) {
        language = navigator.languages[0] || navigator.language || "";
    } else {
        language = UTF8ToString(name).split(/[.@]/)[0].replace(/_/g, "-");
        if (language === "C" || language === "POSIX") language = "";
    }
    let symbol = "";
    try {
        if (language) {
            const part = new Intl.NumberFormat(language).formatToParts(1.5).find(p => p.type === "decimal");
            symbol = part ? part.value : "";
        }
    } catch (e) {
        symbol = "";  // not a language tag
    }
    return allocateUTF8(symbol);
});
// clang-format on

}  // namespace

std::string RegionalDecimalSymbol()
{
    const char* name = LocaleNameFromEnvironment();
    char* symbol = EngineDecimalSymbol(name == nullptr ? "" : name);
    if (symbol == nullptr)
        return ".";
    const std::string text = symbol;
    std::free(symbol);
    return FirstCharacterOf(text);
}

#else

std::string RegionalDecimalSymbol()
{
    const char* name = LocaleNameFromEnvironment();
    if (name == nullptr)
        return ".";
    // A locale object of our own, in use by this thread only for the one
    // call: the process's C locale stays as it is. (localeconv rather than
    // nl_langinfo_l(RADIXCHAR), which gives "." in statically linked programs.)
    const locale_t locale = newlocale(LC_NUMERIC_MASK, name, static_cast<locale_t>(0));
    if (locale == static_cast<locale_t>(0))
        return ".";
    const locale_t previous = uselocale(locale);
    const std::string symbol = std::localeconv()->decimal_point;
    uselocale(previous);
    freelocale(locale);
    return FirstCharacterOf(symbol);
}

std::optional<std::string> MissingLocale()
{
    const char* name = LocaleNameFromEnvironment();
    if (name == nullptr)
        return std::nullopt;
    const locale_t locale = newlocale(LC_NUMERIC_MASK, name, static_cast<locale_t>(0));
    if (locale == static_cast<locale_t>(0))
        return std::string(name);
    freelocale(locale);
    return std::nullopt;
}

#endif
#endif

#if defined(_WIN32) || defined(__EMSCRIPTEN__)
std::optional<std::string> MissingLocale() { return std::nullopt; }
#endif

std::string RegionalDecimalSeparator() { return SeparatorFromSymbol(RegionalDecimalSymbol()); }
