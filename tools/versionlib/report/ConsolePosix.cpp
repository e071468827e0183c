/*
 * Asks the terminal behind standard output for its width; a failed call and a zero width both give
 * none.
 */
#include "report/Console.h"

#include <sys/ioctl.h>
#include <unistd.h>

namespace versionlib
{
std::optional<std::size_t> console_columns()
{
    winsize size{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0)
    {
        return std::nullopt;
    }
    return size.ws_col;
}
} // namespace versionlib
