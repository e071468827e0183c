#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <ostream>
#include <streambuf>

namespace versionlib
{
// The console that standard output shows in, per system.

// The columns a line on the console that standard output is shown in may take: on Windows the
// console's visible window, not its buffer, less the last column; elsewhere the terminal's. None
// when standard output is a file or a pipe.
std::optional<std::size_t> console_columns();

// The console window of versionlib.exe.

// Whether this process is alone on its console and both reads and writes it: started with a
// double-click in Explorer, which gives it a window that closes when it ends, rather than from a
// console window that stays open or from a script through pipes.
bool has_console_of_its_own();

// Asks for Enter on standard output and waits for it on standard input, or for the input's end.
void wait_for_enter();

// While it lives, what `stream` writes reaches a console that its standard handle, output or
// error, is as UTF-16 text, so that paths in any script read as they are whatever the console's
// code page. To a file or a pipe the stream goes on writing UTF-8 bytes.
class console_text
{
  public:
    console_text(std::ostream& stream, bool error);
    ~console_text();
    console_text(const console_text&) = delete;
    console_text& operator=(const console_text&) = delete;

  private:
    std::ostream& stream_;
    std::unique_ptr<std::streambuf> console_;
    std::streambuf* previous_ = nullptr;
};
} // namespace versionlib
