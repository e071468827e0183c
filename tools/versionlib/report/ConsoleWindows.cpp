#include "report/Console.h"

#include "language/Translate.h"
#include "util/Text.h"

#include <windows.h>

#include <algorithm>
#include <iostream>
#include <string>

namespace versionlib
{
namespace
{
bool is_console(HANDLE handle)
{
    DWORD mode;
    return GetConsoleMode(handle, &mode) != 0;
}

// Keeps what is written until a flush, then writes it to the console at once, as UTF-16. The
// program flushes only after whole texts, so no UTF-8 sequence is cut.
class console_buffer : public std::streambuf
{
  public:
    explicit console_buffer(HANDLE console) : console_(console) {}
    ~console_buffer() override { sync(); }

  protected:
    int_type overflow(int_type c) override
    {
        if (!traits_type::eq_int_type(c, traits_type::eof()))
        {
            text_ += traits_type::to_char_type(c);
        }
        return traits_type::not_eof(c);
    }

    std::streamsize xsputn(const char* text, std::streamsize count) override
    {
        text_.append(text, static_cast<std::size_t>(count));
        return count;
    }

    int sync() override
    {
        const auto wide = widen_utf8(text_);
        text_.clear();
        std::wstring_view rest = wide ? *wide : std::wstring_view{};
        while (!rest.empty())
        {
            // Old consoles refuse long writes; a piece never ends between the two halves of a
            // surrogate pair.
            auto piece = std::min<std::size_t>(rest.size(), 8192);
            if (piece < rest.size() && rest[piece - 1] >= 0xD800 && rest[piece - 1] <= 0xDBFF)
            {
                --piece;
            }
            DWORD written = 0;
            if (!WriteConsoleW(console_, rest.data(), static_cast<DWORD>(piece), &written,
                               nullptr) ||
                written == 0)
            {
                return -1;
            }
            rest.remove_prefix(std::min<std::size_t>(written, rest.size()));
        }
        return 0;
    }

  private:
    HANDLE console_;
    std::string text_;
};
} // namespace

std::optional<std::size_t> console_columns()
{
    CONSOLE_SCREEN_BUFFER_INFO screen;
    if (!GetConsoleScreenBufferInfo(GetStdHandle(STD_OUTPUT_HANDLE), &screen))
    {
        return std::nullopt;
    }
    // The buffer may be far wider than the window; the player reads the window. A line that
    // fills its last column moves the console's cursor on to the next line before the line's
    // end does, which shows as an empty line: one column is left free.
    const auto columns = screen.srWindow.Right - screen.srWindow.Left;
    return columns > 0 ? std::optional<std::size_t>(static_cast<std::size_t>(columns))
                       : std::nullopt;
}

bool has_console_of_its_own()
{
    // Every process attached counts: a console window that started the program is one more.
    DWORD processes[2];
    return GetConsoleProcessList(processes, 2) == 1 && is_console(GetStdHandle(STD_INPUT_HANDLE)) &&
           is_console(GetStdHandle(STD_OUTPUT_HANDLE));
}

void wait_for_enter()
{
    std::cout << tr("Press Enter to close this window.") << std::flush;
    std::string line;
    std::getline(std::cin, line);
}

console_text::console_text(std::ostream& stream, bool error) : stream_(stream)
{
    const HANDLE handle = GetStdHandle(error ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
    if (is_console(handle))
    {
        stream_.flush();
        console_ = std::make_unique<console_buffer>(handle);
        previous_ = stream_.rdbuf(console_.get());
    }
}

console_text::~console_text()
{
    if (console_)
    {
        stream_.flush();
        stream_.rdbuf(previous_);
    }
}
} // namespace versionlib
