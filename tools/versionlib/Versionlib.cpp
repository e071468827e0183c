/*
 * Runs one command of the tool and turns every outcome into an exit status. run() picks the
 * command by the first argument and hands it the remaining ones; run_versionlib() wraps it,
 * flushes the output and reduces whatever is thrown to one line on err.
 */
#include "Versionlib.h"

#include "CommandLine.h"
#include "Commands.h"

#include <exception>
#include <new>
#include <string>

namespace
{
constexpr std::string_view kUsage =
    R"(usage: versionlib dump FILE
       versionlib pack --game-version A.B.C.D [--pointer-size N] [--name TEXT] IN.csv OUT.bin
       versionlib check FILE --game-version A.B.C.D [--id N ...]
       versionlib --help

  dump   prints FILE's header, then "id,offset" and one line per entry in id order
         (id in decimal, offset in 0x-hexadecimal)
  pack   writes OUT.bin from the "id,offset" lines of IN.csv: decimal ids, offsets in decimal
         or 0x-hexadecimal, an "id,offset" header line allowed first, each id at most once;
         the pointer size defaults to 8 and the name to empty
  check  tests that FILE has format 2, the game version A.B.C.D and every id given; --id
         takes one or more decimal ids and may be repeated

  A.B.C.D is four decimal parts from 0 to 65535. Options also take the form --option=VALUE.

exit status: 0 done
             1 check found problems (one line each on stderr)
             2 bad arguments, a file that cannot be read or written or is malformed, or
               standard output that cannot be written (one line on stderr)
)";

// Expects args without the program's name, the command being args[0]. A command alone leaves an
// empty rest, which is passed on for the command to judge. There is no return at the end because
// fail() throws.
int run(std::span<const std::string_view> args, std::ostream& out, std::ostream& err)
{
    if (args.empty())
    {
        fail("missing command (try versionlib --help)");
    }
    const auto command = args[0];
    if (command == "--help" || command == "-h" || command == "help")
    {
        out << kUsage;
        return kVersionlibOk;
    }
    const auto rest = args.subspan(1);
    if (command == "dump")
    {
        return dump(rest, out);
    }
    if (command == "pack")
    {
        return pack(rest, out);
    }
    if (command == "check")
    {
        return check(rest, out, err);
    }
    fail("unknown command \"{}\" (try versionlib --help)", printable(command));
}
} // namespace

int run_versionlib(std::span<const std::string_view> args, std::ostream& out, std::ostream& err)
{
    std::string message;
    try
    {
        // The status is held until the flush has succeeded: output that was lost turns even a 0 or
        // a 1 into kVersionlibBadInput.
        const int status = run(args, out, err);
        // A stream that failed once stays failed, so this sees every write, the flush included.
        if (!out.flush())
        {
            fail("cannot write standard output");
        }
        return status;
    }
    catch (const command_error& error)
    {
        message = error.message;
    }
    catch (const std::bad_alloc&)
    {
        message = "out of memory";
    }
    catch (const std::exception& error)
    {
        message = fmt::format("internal error: {}", printable(error.what()));
    }
    catch (...)
    {
        message = "internal error";
    }
    err << "versionlib: " << message << '\n';
    return kVersionlibBadInput;
}
