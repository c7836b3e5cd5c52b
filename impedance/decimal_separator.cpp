#include "impedance/decimal_separator.h"

#include <cstdlib>
#include <stdexcept>

#if defined(_WIN32)
#include <windows.h>
#elif defined(__EMSCRIPTEN__)
#include <emscripten.h>
#else
#include <clocale>
#include <locale.h>
#endif

namespace {

std::string& Separator()
{
    static std::string separator = ".";
    return separator;
}

}  // namespace

std::size_t Utf8SequenceLength(std::string_view text)
{
    if (text.empty())
        return 0;
    const unsigned char lead = static_cast<unsigned char>(text[0]);
    const std::size_t length = lead < 0x80 ? 1
        : lead >= 0xC2 && lead <= 0xDF     ? 2
        : (lead >> 4) == 0xE               ? 3
        : lead >= 0xF0 && lead <= 0xF4     ? 4
                                           : 0;
    if (length == 0 || text.size() < length)
        return 0;
    for (std::size_t i = 1; i < length; ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80)
            return 0;
    return length;
}

const std::string& DecimalSeparator() { return Separator(); }

void SetDecimalSeparator(const std::string& separator)
{
    if (separator.size() != 1 && (separator.empty() || Utf8SequenceLength(separator) != separator.size()))
        throw std::invalid_argument("a decimal separator is exactly one character");
    Separator() = separator;
}

#if defined(_WIN32)

std::string RegionalDecimalSeparator()
{
    char symbol[8] = {};
    if (GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, symbol, sizeof symbol) == 0 || symbol[0] == '\0')
        return ".";
    return std::string(1, symbol[0]);
}

#elif defined(__EMSCRIPTEN__)

namespace {

// The decimal symbol of the JavaScript engine's number formatting, as a
// malloc'ed UTF-8 text; empty when it names none. In a browser the language
// is the first of the user's languages; elsewhere, the one of the locale
// `name` ("de_DE.UTF-8" is "de-DE"; "C", "POSIX" and names that are no
// language give "").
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

std::string RegionalDecimalSeparator()
{
    const char* name = "";
    for (const char* variable : {"LC_ALL", "LC_NUMERIC", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && value[0] != '\0') {
            name = value;
            break;
        }
    }
    char* symbol = EngineDecimalSymbol(name);
    if (symbol == nullptr)
        return ".";
    const std::string text = symbol;
    std::free(symbol);
    if (text.empty())
        return ".";
    const std::size_t length = Utf8SequenceLength(text);
    return text.substr(0, length == 0 ? 1 : length);
}

#else

std::string RegionalDecimalSeparator()
{
    const char* name = nullptr;
    for (const char* variable : {"LC_ALL", "LC_NUMERIC", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && value[0] != '\0') {
            name = value;
            break;
        }
    }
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
    if (symbol.empty())
        return ".";
    const std::size_t length = Utf8SequenceLength(symbol);
    return symbol.substr(0, length == 0 ? 1 : length);
}

#endif
