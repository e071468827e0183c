/*
 * Turns KeyValues text into a tree of entries and reads Steam's library list from that tree. A
 * reader cuts the text into tokens, one per call of next(), and counts lines as it goes. entries()
 * takes them in pairs of key and value and calls itself for a block with the same reader, so the
 * outer call resumes just after the closing brace. Faults are thrown from any depth, and
 * parse_key_values() turns them into a returned error, which steam_libraries() passes on.
 */
#include "search/KeyValues.h"

#include "util/AsciiCase.h"

#include <algorithm>

namespace versionlib
{
namespace
{
// Steam's own files nest three deep; the limit keeps a damaged file from exhausting the stack.
constexpr std::size_t kDeepest = 32;

// Compares the bytes itself: std::isspace follows the locale and is undefined for a negative char,
// which a byte of a UTF-8 path can be.
bool is_space(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

enum class token_kind
{
    end,
    text,
    open,
    close,
};

struct token
{
    token_kind kind;
    std::string text;
    std::size_t line;
};

struct fault_at
{
    key_values_error error;
};

class reader
{
  public:
    explicit reader(std::string_view text) : text_(text)
    {
        // A byte-order mark, as an editor may save the file with.
        if (text_.starts_with("\xEF\xBB\xBF"))
        {
            // Left in, the mark would be read as a word of its own: it would be the first key,
            // with "libraryfolders" as its value, and the brace after that would fail as
            // unexpected_open.
            at_ = 3;
        }
    }

    token next()
    {
        skip_blanks();
        if (at_ == text_.size())
        {
            return {token_kind::end, {}, line_};
        }
        const char c = text_[at_];
        if (c == '{' || c == '}')
        {
            ++at_;
            return {c == '{' ? token_kind::open : token_kind::close, {}, line_};
        }
        if (c == '"')
        {
            return quoted();
        }
        return word();
    }

  private:
    // Whitespace, comments and conditions.
    void skip_blanks()
    {
        while (at_ < text_.size())
        {
            const char c = text_[at_];
            if (c == '\n')
            {
                ++line_;
                ++at_;
            }
            else if (is_space(c))
            {
                ++at_;
            }
            else if (text_.substr(at_).starts_with("//"))
            {
                // Stops on the newline, not after it, so that the next turn of the loop counts the
                // line.
                at_ = std::min(text_.find('\n', at_), text_.size());
            }
            else if (c == '[')
            {
                // A condition left open ends with its line, again before the newline; npos, when
                // neither character follows, is cut down to the text's size.
                const auto close = text_.find_first_of("]\n", at_);
                at_ = close == std::string_view::npos || text_[close] == '\n'
                          ? std::min(close, text_.size())
                          : close + 1;
            }
            else
            {
                return;
            }
        }
    }

    token quoted()
    {
        // Quoted text may run over several lines; the token and the fault both give the line where
        // it opened.
        const auto start_line = line_;
        std::string out;
        ++at_;
        while (at_ < text_.size())
        {
            const char c = text_[at_++];
            if (c == '"')
            {
                return {token_kind::text, std::move(out), start_line};
            }
            // D:\\Games gives D:\Games, and D:\Games comes out the same, since G is neither a
            // backslash nor a quote.
            if (c == '\\' && at_ < text_.size() && (text_[at_] == '\\' || text_[at_] == '"'))
            {
                out += text_[at_++];
                continue;
            }
            if (c == '\n')
            {
                ++line_;
            }
            out += c;
        }
        throw fault_at{{key_values_fault::unterminated_quote, start_line}};
    }

    // next() calls this only at a character that does not stop the loop, so a word has at least
    // one character and the reader moves on. A bracket inside a word belongs to it.
    token word()
    {
        const auto start = at_;
        while (at_ < text_.size() && !is_space(text_[at_]) && text_[at_] != '{' &&
               text_[at_] != '}' && text_[at_] != '"' && !text_.substr(at_).starts_with("//"))
        {
            ++at_;
        }
        return {token_kind::text, std::string(text_.substr(start, at_ - start)), line_};
    }

    std::string_view text_;
    std::size_t at_ = 0;
    std::size_t line_ = 1;
};

// The entries up to the end of the text at depth 0, up to the closing brace in a block.
std::vector<key_value> entries(reader& in, std::size_t depth)
{
    // The top level is depth 0, so 32 nested blocks pass and the 33rd fails. The token is taken
    // only for its line; an unterminated quote there is reported instead.
    if (depth > kDeepest)
    {
        const auto here = in.next();
        throw fault_at{{key_values_fault::too_deep, here.line}};
    }
    std::vector<key_value> out;
    for (;;)
    {
        auto key = in.next();
        switch (key.kind)
        {
        case token_kind::end:
            if (depth > 0)
            {
                throw fault_at{{key_values_fault::unterminated_block, key.line}};
            }
            return out;
        case token_kind::close:
            if (depth == 0)
            {
                throw fault_at{{key_values_fault::unexpected_close, key.line}};
            }
            return out;
        case token_kind::open:
            throw fault_at{{key_values_fault::unexpected_open, key.line}};
        case token_kind::text:
            break;
        }
        auto value = in.next();
        key_value entry;
        entry.key = std::move(key.text);
        switch (value.kind)
        {
        case token_kind::end:
            // Comes before the check for an open block: a text that ends after a key inside braces
            // gives missing_value, not unterminated_block.
            throw fault_at{{key_values_fault::missing_value, key.line}};
        case token_kind::close:
            throw fault_at{{key_values_fault::missing_value, key.line}};
        case token_kind::open:
            entry.is_block = true;
            entry.block = entries(in, depth + 1);
            break;
        case token_kind::text:
            entry.value = std::move(value.text);
            break;
        }
        out.push_back(std::move(entry));
    }
}

bool same_key(std::string_view left, std::string_view right)
{
    return equal_but_for_ascii_case(left, right);
}

bool is_number(std::string_view text)
{
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The first of several equal keys wins. The pointer leads into the vector, so it is good only
// while that vector lives unchanged.
const key_value* find(const std::vector<key_value>& entries, std::string_view key)
{
    const auto found =
        std::find_if(entries.begin(), entries.end(),
                     [key](const key_value& entry) { return same_key(entry.key, key); });
    return found == entries.end() ? nullptr : &*found;
}
} // namespace

parsed_key_values parse_key_values(std::string_view text)
{
    reader in(text);
    try
    {
        return {entries(in, 0), std::nullopt};
    }
    catch (const fault_at& fault)
    {
        return {{}, fault.error};
    }
}

listed_libraries steam_libraries(std::string_view text, std::string_view app)
{
    const auto parsed = parse_key_values(text);
    if (parsed.error)
    {
        return {{}, parsed.error};
    }
    const auto* list = find(parsed.entries, "libraryfolders");
    if (!list || !list->is_block)
    {
        return {{}, key_values_error{key_values_fault::no_library_list, 1}};
    }
    listed_libraries out;
    for (const auto& entry : list->block)
    {
        if (!entry.is_block)
        {
            // Older files: "1" "D:\\SteamLibrary", beside other values such as
            // "ContentStatsID".
            if (is_number(entry.key) && !entry.value.empty())
            {
                out.libraries.push_back({entry.value, std::nullopt});
            }
            continue;
        }
        const auto* path = find(entry.block, "path");
        if (!path || path->is_block || path->value.empty())
        {
            continue;
        }
        // Stays unknown without an "apps" block; with one, even an empty one, it is true or false
        // by the app's key alone, whatever value stands beside it.
        std::optional<bool> holds;
        if (const auto* apps = find(entry.block, "apps"); apps && apps->is_block)
        {
            holds = find(apps->block, app) != nullptr;
        }
        out.libraries.push_back({path->value, holds});
    }
    return out;
}
} // namespace versionlib
