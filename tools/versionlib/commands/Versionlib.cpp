#include "commands/Versionlib.h"

#include "cli/CommandError.h"
#include "cli/CommandLine.h"
#include "cli/ExitStatus.h"
#include "cli/PrintableText.h"
#include "commands/Commands.h"
#include "files/TextLines.h"
#include "language/SystemLanguage.h"
#include "language/Translate.h"
#include "layers/GameLayers.h"
#include "report/TextWrap.h"

#include <exception>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace versionlib
{
namespace
{
// Each line of `text` that starts seven columns in, started `indent` columns in instead.
std::string under_usage(std::string_view text, std::size_t indent)
{
    constexpr std::string_view kEnglishIndent = "       ";
    std::string moved;
    for_each_line(text,
                  [&](std::string_view line)
                  {
                      if (line.starts_with(kEnglishIndent))
                      {
                          moved.append(indent, ' ');
                          line.remove_prefix(kEnglishIndent.size());
                      }
                      moved += line;
                      moved += '\n';
                  });
    if (!text.ends_with('\n') && !moved.empty())
    {
        moved.pop_back();
    }
    return moved;
}

// --help after the usage's lines of the commands (usage_lines), a piece for each command and
// note, so that a change to one leaves the others' translations as they are; the layers' lines
// come after the piece that opens check's (kLayersAfter), one for each in the list of layers.
constexpr std::string_view kUsage[] = {
    marked(R"(       versionlib                    the same as versionlib check
       Each takes --lang LANGUAGE: en, fr, de, es, it, ja or pl.

)"),
    marked(
        R"(  check  tells whether Corbelwick will work at the next start of the game in GAME-FOLDER.
         When none is given: the game in the current folder, or around it (from its
         Data\SFSE\Plugins), else every game found in Steam's libraries and the Xbox app's
         folder on each drive, each in a block of its own. For each game, one line for each
         layer the game meets, in its order, and each fault's fix:
)"),
    // The layers' lines (kLayers) go here.
    marked(
        R"(         Then one verdict, "OK: ..." when every layer holds, else "FAIL: " and the first layer
         at fault. Documents is the user's Documents folder on Windows, on Linux that of the
         game's Proton prefix (and the other prefixes of its Steam library for the newest
         log), or of Wine's prefix for a game outside a Steam library; --documents names
         another. No check can tell an id that points at the wrong function in the game's
         code, or at the wrong variable in its data: OK means every check that can be made
         holds.
         Given a FILE, it checks that address library alone, against the game too when it lies
         in a game's Data\SFSE\Plugins folder, as one line "OK: ..." or "FAIL: ..." with each
         problem and its fix. --game-version replaces the version read from Starfield.exe; a
         FILE outside a game needs it. --id names more decimal ids to be present, one or more,
         and may be repeated. --json writes the same findings as one JSON object, with the
         exit status as "exit", the games, their layers and a stable code for each finding.
)"),
    marked(
        R"(         Mod Organizer 2: when an instance of MO2 for Starfield starts the game (its gamePath
         is the game's folder), check judges the game as MO2 shows it: its Data, then each
         mod ticked in the instance's selected profile from the lowest priority to the
         highest, then overwrite; a mod's Root folder stands for the game's folder. A file
         from a mod names it. The instances are found in %LOCALAPPDATA%\ModOrganizer (on
         Linux in the game's Proton prefix, Wine's and SteamTinkerLaunch's), a portable one
         in the current folder; --mo2 names the folder of an instance, or MO2's own folder.
)"),
    marked(R"(  dump   prints FILE's header, then "id,offset" and one line per entry in id order
         (id in decimal, offset in 0x-hexadecimal)
)"),
    marked(
        R"(  pack   writes OUT.bin from the "id,offset" lines of IN.csv: decimal ids, offsets in decimal
         or 0x-hexadecimal, an "id,offset" header line allowed first, each id at most once,
         one entry at least; a UTF-8 byte-order mark may open the file. The pointer size
         defaults to 8 and the name to empty

)"),
    marked(
        R"(  A.B.C.D is four decimal parts from 0 to 65535. Options also take the form --option=VALUE.
  versionlib speaks the language that --lang names (English for a code it does not know), or
  else the system's: on Windows the first of the user's display languages that it speaks, on
  Linux the first it speaks of LANGUAGE's list (unless the locale is C) and of LC_ALL,
  LC_MESSAGES or LANG (de_DE.UTF-8: German); otherwise English. File and folder names, the
  exit status and --json's keys and codes are the same in every language.

)"),
    marked(R"(exit status: 0 done; for check: every layer holds (the file fits)
             1 check: a layer is at fault (the file does not fit, or Corbelwick does not run
               on that game version)
             2 nothing could be checked or done: bad arguments, no game found, a path that
               does not exist, a game version that cannot be read, a file that cannot be read
               or written, dump's file malformed, or standard output that cannot be written
               (one line on stderr)
             for several games found, the highest of their statuses
)"),
};

// The pieces of kUsage before the layers' lines.
constexpr std::size_t kLayersAfter = 2;

// A layer's lines of --help: its title, then its help in the column after the titles', each of
// its lines there; a title too wide for its column has a line of its own.
std::string help_lines(const layer_entry& entry)
{
    constexpr std::size_t kTitleColumn = 11;
    constexpr std::size_t kHelpColumn = 28;
    const auto title = tr(entry.title);
    std::string lines(kTitleColumn, ' ');
    lines += title;
    const auto end = kTitleColumn + display_width(title);
    if (end < kHelpColumn)
    {
        lines.append(kHelpColumn - end, ' ');
    }
    else
    {
        lines += '\n';
        lines.append(kHelpColumn, ' ');
    }
    for (const char each : tr(entry.help))
    {
        lines += each;
        if (each == '\n')
        {
            lines.append(kHelpColumn, ' ');
        }
    }
    return lines + '\n';
}

// --lang VALUE or --lang=VALUE, before a "--", taken out of `args`; each command takes it.
std::optional<std::string_view> take_language(std::vector<std::string_view>& args)
{
    std::optional<std::string_view> language;
    for (std::size_t index = 0; index < args.size(); ++index)
    {
        const auto arg = args[index];
        if (arg == "--")
        {
            break;
        }
        std::optional<std::string_view> value;
        std::size_t taken = 1;
        if (arg.starts_with("--lang="))
        {
            value = arg.substr(7);
        }
        else if (arg == "--lang")
        {
            if (index + 1 == args.size())
            {
                fail("--lang needs a value: en, fr, de, es, it, ja or pl");
            }
            value = args[index + 1];
            taken = 2;
        }
        else
        {
            continue;
        }
        if (language)
        {
            fail("--lang given twice");
        }
        language = value;
        args.erase(args.begin() + static_cast<std::ptrdiff_t>(index),
                   args.begin() + static_cast<std::ptrdiff_t>(index + taken));
        --index;
    }
    return language;
}

int run(std::span<const std::string_view> args, std::ostream& out)
{
    // Started with no arguments, as from Explorer, it checks the game in the current folder.
    if (args.empty())
    {
        return check(args, out);
    }
    const auto command = args[0];
    if (command == "--help" || command == "-h" || command == "help")
    {
        // TRANSLATORS: before the commands' lines, as in "usage: versionlib check ...".
        // A full-width colon (Japanese) carries its own space.
        auto lead = std::string(tr("usage:"));
        if (!lead.ends_with("\uFF1A"))
        {
            lead += ' ';
        }
        const auto indent = display_width(lead);
        out << lead << usage_lines(indent);
        // The lines that end the usage are written under its first line's versionlib, seven
        // columns in as after the English "usage: "; they go where the language's word ends.
        out << under_usage(tr(kUsage[0]), indent);
        for (const auto piece : std::span(kUsage).subspan(1, kLayersAfter - 1))
        {
            out << tr(piece);
        }
        for (const auto& entry : kLayers)
        {
            if (!entry.help.empty())
            {
                out << help_lines(entry);
            }
        }
        for (const auto piece : std::span(kUsage).subspan(kLayersAfter))
        {
            out << tr(piece);
        }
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
        return check(rest, out);
    }
    fail("unknown command \"{}\" (try versionlib --help)", printable(command));
}
} // namespace

int run_versionlib(std::span<const std::string_view> args, std::ostream& out, std::ostream& err)
{
    std::string message;
    try
    {
        // The language is chosen once, before anything is said; until then, and for a --lang
        // that is wrong, the system's.
        use_language(choose_language(std::nullopt, preferred_languages()));
        std::vector<std::string_view> rest(args.begin(), args.end());
        use_language(choose_language(take_language(rest), preferred_languages()));
        const int status = run(rest, out);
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
        message = tr("out of memory");
    }
    catch (const std::exception& error)
    {
        message = say("internal error: {}", printable(error.what()));
    }
    catch (...)
    {
        message = tr("internal error");
    }
    // One write for the line, which a console shows at once.
    err << "versionlib: " + message + "\n";
    return kVersionlibBadInput;
}
} // namespace versionlib
