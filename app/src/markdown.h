#pragma once

// Task descriptions in Markdown, turned into the flat rows the Markdown view draws.

#include "ui/markdown_block.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct cmark_node;

namespace markdown {

// The rows of one text and where its task-list boxes sit.
struct Parsed {
    std::vector<ui::MarkdownBlock> blocks;
    // Byte offset of the character just after each box's "[", in `checkbox` order.
    std::vector<std::size_t> boxes;

    // Appends the rows of `node` and its following siblings.
    void flow(std::string_view text, cmark_node* node, int depth, bool quote);

private:
    void list(std::string_view text, cmark_node* list, int depth, bool quote);
    std::optional<std::size_t> box(std::string_view text, cmark_node* item, cmark_node* paragraph);
    std::optional<std::size_t> offset(std::string_view text, cmark_node* node);

    // Byte offsets of the source's line starts, filled on the first task item.
    std::vector<std::size_t> line_starts_;
    // Containers entered by `flow`, bounded so that deeply nested text cannot exhaust the stack.
    int nesting_ = 0;
};

// Parses UTF-8 Markdown (CommonMark with tables, task lists, strikethrough, autolinks and footnotes).
Parsed parse(std::string_view text);

// The rows of a text, parsed once and kept while the text is among the recently shown ones: every view of a
// description asks again on each refresh and each time a row is built. UI thread only, as is `check`.
const std::vector<ui::MarkdownBlock>& blocks(const std::string& text);

// The rows of a long text's first part, about a screenful, when the whole text is not kept yet; nothing
// when the text is short or kept, so that `blocks` answers at once. A view shows these first and asks for
// `blocks` once it has drawn: a long text then costs its first frame no more than a short one. The rows are
// those of the whole text's start, except where a later line changes how an earlier one reads (a link
// reference defined further on).
std::optional<std::vector<ui::MarkdownBlock>> head(const std::string& text);

// The size from which `head` cuts a text, and how much of the text's start it reads to do so.
inline constexpr std::size_t head_from = 64 << 10;
inline constexpr std::size_t head_reads = (24 << 10) + 2;

// As `head` for a text of at least `head_from` bytes whose parse is not kept, from `start`, its first
// `head_reads` bytes or more: nothing when no line ends in `start` past its first part.
std::optional<std::vector<ui::MarkdownBlock>> head_of_start(std::string_view start);

// The text with box `n` toggled, or nothing when the text has n or fewer boxes. The new text's rows are kept
// for `blocks` in place of the old text's.
std::optional<std::string> check(std::string_view text, std::size_t n);

// The inline markup of `node` and its following siblings ("inline" itself is a keyword).
std::string inline_markup(cmark_node* node);

// A backslash before every ASCII punctuation character; U+E541 dropped.
std::string escape(std::string_view text);

// A code span fenced by one backtick more than the longest run inside; blank text is only escaped.
std::string code_span(std::string_view text);

} // namespace markdown
