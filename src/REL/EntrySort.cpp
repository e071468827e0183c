#include "REL/EntrySort.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

namespace REL::database
{
namespace
{
// A function object, not a function: std::sort and std::merge then call it inline rather than
// through a pointer.
struct id_less
{
    bool operator()(const entry_t& left, const entry_t& right) const { return left.id < right.id; }
};

// Entries from `begin` to `end` of a table whose ids rise or stay.
struct ascending_piece
{
    std::size_t begin;
    std::size_t end;
};

// A step between ids further than this ends a piece: within a stretch of ids, ids step by what
// the 8-bit codes can write, and a longer jump is where one stretch gives way to another.
constexpr std::uint64_t kFarStep = 0xFF;
// Below this many entries per piece, on average, placing the pieces costs more than sorting.
constexpr std::size_t kShortestMeanPiece = 16;
// More sequences than this to merge cost more than sorting.
constexpr std::size_t kMostSequences = 8;

// The table's ascending pieces, in table order; none when there are more than `most`.
std::vector<ascending_piece> ascending_pieces(std::span<const entry_t> table, std::size_t most)
{
    std::vector<ascending_piece> pieces;
    std::size_t begin = 0;
    for (std::size_t k = 1; k <= table.size(); ++k)
    {
        if (k == table.size() || table[k].id < table[k - 1].id ||
            table[k].id - table[k - 1].id > kFarStep)
        {
            if (pieces.size() == most)
            {
                return {};
            }
            pieces.push_back({begin, k});
            begin = k;
        }
    }
    return pieces;
}

// The pieces, taken by first id, each put after the first sequence whose last id is not above
// the piece's first: the sequences that result rise, and are as few as the pieces' id ranges
// overlap. The pieces of each sequence in order, sequence after sequence; none when more than
// kMostSequences are needed, or no pieces are given.
std::vector<std::vector<ascending_piece>> sequences_of(std::span<const entry_t> table,
                                                       std::vector<ascending_piece> pieces)
{
    std::sort(pieces.begin(), pieces.end(),
              [&](const ascending_piece& left, const ascending_piece& right)
              {
                  const auto left_id = table[left.begin].id;
                  const auto right_id = table[right.begin].id;
                  return left_id != right_id ? left_id < right_id : left.begin < right.begin;
              });
    std::vector<std::vector<ascending_piece>> sequences;
    for (const auto& piece : pieces)
    {
        const auto fits =
            std::find_if(sequences.begin(), sequences.end(),
                         [&](const std::vector<ascending_piece>& sequence)
                         { return table[sequence.back().end - 1].id <= table[piece.begin].id; });
        if (fits != sequences.end())
        {
            fits->push_back(piece);
        }
        else if (sequences.size() == kMostSequences)
        {
            return {};
        }
        else
        {
            sequences.push_back({piece});
        }
    }
    return sequences;
}
} // namespace

// A file whose ids are out of order has them in long ascending runs, each made of stretches of
// ids of their own. Taken by first id, those stretches mostly follow on from each other: one
// pass gathers them into a few rising sequences, and merging those, pairwise, finishes. Tables
// of other shapes, and a table for which no second buffer can be had, go to std::sort.
void sort_entries(std::span<entry_t> table)
{
    // Up to the first id that falls: nothing to do for a table in order.
    if (std::is_sorted(table.begin(), table.end(), id_less{}))
    {
        return;
    }
    const auto sequences =
        sequences_of(table, ascending_pieces(table, table.size() / kShortestMeanPiece));
    std::unique_ptr<entry_t[]> spare;
    if (!sequences.empty())
    {
        spare.reset(new (std::nothrow) entry_t[table.size()]);
    }
    if (!spare)
    {
        std::sort(table.begin(), table.end(), id_less{});
        return;
    }

    // Each sequence's pieces gathered after each other; `ends` holds where each sequence ends.
    std::vector<std::size_t> ends;
    std::size_t at = 0;
    for (const auto& sequence : sequences)
    {
        for (const auto& [begin, end] : sequence)
        {
            std::copy(table.begin() + static_cast<std::ptrdiff_t>(begin),
                      table.begin() + static_cast<std::ptrdiff_t>(end), spare.get() + at);
            at += end - begin;
        }
        ends.push_back(at);
    }

    entry_t* from = spare.get();
    entry_t* to = table.data();
    while (ends.size() > 1)
    {
        std::vector<std::size_t> merged;
        std::size_t begin = 0;
        for (std::size_t k = 0; k < ends.size(); k += 2)
        {
            const auto middle = ends[k];
            const auto end = k + 1 < ends.size() ? ends[k + 1] : middle;
            std::merge(from + begin, from + middle, from + middle, from + end, to + begin,
                       id_less{});
            merged.push_back(end);
            begin = end;
        }
        std::swap(from, to);
        ends = std::move(merged);
    }
    if (from != table.data())
    {
        std::copy(from, from + table.size(), table.data());
    }
}
} // namespace REL::database
