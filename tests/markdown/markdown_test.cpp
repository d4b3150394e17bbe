/*
 * Feeds Markdown sources to the reader and compares the rows it gives with rows put together by
 * the small builders below. Parsing yields the rows and, beside them, the byte offsets of the task
 * boxes; a row's checkbox is an index into those offsets. Checking takes the same index and
 * returns the text with that box's byte changed, so the tests tie both together by parsing,
 * ticking and parsing again. The test of long texts depends on state kept between calls and
 * therefore on their order. Escaping and code spans, whose output has the form seen in the
 * expected rows, are tested last.
 */
#include "app/src/markdown.h"

#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

namespace ui {

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// MarkdownBlock; elsewhere a failed comparison would fall back to a dump of bytes. A field that is
// not written here can make two rows differ while they print alike.
void PrintTo(const MarkdownBlock& block, std::ostream* out) {
    *out << "{marker \"" << block.marker.toStdString() << "\", text \"" << block.text.toStdString() << "\", checkbox "
         << block.checkbox << ", depth " << block.depth << ", level " << block.level << ", kind " << block.kind
         << ", checked " << block.checked << ", quote " << block.quote << "}";
}

} // namespace ui

namespace {

using ui::MarkdownBlock;

// The other builders with text start from this one. Fields not set here keep the defaults of
// MarkdownBlock, so a plain paragraph is expected to carry exactly those. The markup is the
// reader's output, with punctuation escaped, not the Markdown source.
MarkdownBlock text(const char* markup, int depth = 0, bool quote = false) {
    MarkdownBlock block;
    block.text = QString::fromUtf8(markup);
    block.depth = depth;
    block.quote = quote;
    return block;
}

// The strong marks around a heading are part of the text and have to be passed in: "## Plan *now*"
// is expected as "**Plan *now***", while an empty heading has no marks at all.
MarkdownBlock heading(int level, const char* markup) {
    MarkdownBlock block = text(markup);
    block.kind = MarkdownBlock::Heading;
    block.level = level;
    return block;
}

// A rule carries no text or level; its kind alone tells it from an empty paragraph.
MarkdownBlock rule() {
    MarkdownBlock block;
    block.kind = MarkdownBlock::Rule;
    return block;
}

// The marker is what the row shows: "•" for a bullet, or the number with its full stop, such as
// "3.", which counts on from the list's first number. Depth counts from 0 for the outermost list.
MarkdownBlock item(const char* marker, const char* markup, int depth = 0, bool quote = false) {
    MarkdownBlock block = text(markup, depth, quote);
    block.kind = MarkdownBlock::Item;
    block.marker = QString::fromUtf8(marker);
    return block;
}

// A task row is an item with an empty marker. Its checkbox number runs from 0 through the whole
// text, across lists and quotes: in the case with a nested list and a quote the four boxes are 0
// to 3, although their depths are 0, 1, 0 and 1.
MarkdownBlock task(int checkbox, bool checked, const char* markup, int depth = 0, bool quote = false) {
    MarkdownBlock block = item("", markup, depth, quote);
    block.checkbox = checkbox;
    block.checked = checked;
    return block;
}

// The boxes are offsets in bytes, not characters, of what stands between the brackets. In "- [ ]
// Buy milk" that is 3. After "Grüße 日本" and its line end, which take 15 bytes, the same item has
// its box at 15 + 3 = 18.
struct ParseCase {
    const char* name;
    std::string source;
    std::vector<MarkdownBlock> blocks;
    std::vector<std::size_t> boxes;
};

// Pairs each source with its full list of rows and boxes, so an extra or missing row fails as well
// as a wrong one. Sources without a box expect an empty list of offsets, also where brackets
// merely look like one, as in a code block or after a backslash.
TEST(MarkdownParse, Blocks) {
    const std::vector<ParseCase> cases = {
        { "empty text", "", {}, {} },
        { "one unticked task item", "- [ ] Buy milk", { task(0, false, "Buy milk") }, { 3 } },
        { "ordered from 3 with a nested bullet list", "3. one\n   - a\n   - b\n4. two\n5. three",
            { item("3.", "one"), item("•", "a", 1), item("•", "b", 1), item("4.", "two"), item("5.", "three") }, {} },
        { "item content after the first paragraph", "- first\n\n  more", { item("•", "first"), text("more", 1) }, {} },
        { "full stop and parenthesis escaped", "Stop. (Now)", { text("Stop\\. \\(Now\\)") }, {} },
        { "code span around two backticks", "Use `a``b` here", { text("Use ```a``b``` here") }, {} },
        { "links by scheme",
            "[rel](notes/a.md) [site](https://example.org/x) [mail](mailto:a@b.c) [bad](javascript:alert(1))",
            { text("rel [site](<https\\:\\/\\/example\\.org\\/x>) [mail](<mailto\\:a\\@b\\.c>) bad") }, {} },
        { "autolink literal", "see www.example.com",
            { text("see [www\\.example\\.com](<http\\:\\/\\/www\\.example\\.com>)") }, {} },
        { "emphasis, strong, strikethrough", "_a_ __b__ ~c~ ~~d~~", { text("*a* **b** ~~c~~ ~~d~~") }, {} },
        { "image shows its alternative text", "![a *cat*](cat.png)", { text("a cat") }, {} },
        { "empty heading", "#", { heading(1, "") }, {} },
        { "heading wrapped in strong", "## Plan *now*", { heading(2, "**Plan *now***") }, {} },
        { "rule", "---", { rule() }, {} },
        { "two by two table", "| a | b |\n|:--|--:|\n| c | d |", { text("a  ·  b"), text("c  ·  d") }, {} },
        { "code block lines, blank line kept as a break", "```js\nfirst\n\nx``y\n```",
            { text("`first`\\\n\\\n```x``y```") }, {} },
        { "empty code block", "```\n```", { text("") }, {} },
        { "hard and soft breaks are Qt hard breaks", "a  \nb\nc", { text("a\\\nb\\\nc") }, {} },
        { "HTML block shown literally", "<div>\nhi\n</div>", { text("\\<div\\>\\\nhi\\\n\\<\\/div\\>") }, {} },
        { "inline HTML shown literally", "a <b>x</b>", { text("a \\<b\\>x\\<\\/b\\>") }, {} },
        { "footnote reference dropped, definition flowed", "a[^1]\n\n[^1]: note", { text("a"), text("note") }, {} },
        { "link definition gives nothing", "[x]: https://example.org\n\ntext", { text("text") }, {} },
        { "block quote with a list", "> - one\n> - [x] two\n>\n> after",
            { item("•", "one", 0, true), task(0, true, "two", 0, true), text("after", 0, true) }, { 13 } },
        { "boxes in a nested list and in a quote", "- [ ] a\n  - [x] b\n> * [X] c\n>   1. [ ] d",
            { task(0, false, "a"), task(1, true, "b", 1), task(2, true, "c", 0, true), task(3, false, "d", 1, true) },
            { 3, 13, 23, 36 } },
        { "multi-byte line before a task item", "Grüße 日本\n- [ ] x", { text("Grüße 日本"), task(0, false, "x") },
            { 18 } },
        { "byte order mark before the item", "\xEF\xBB\xBF- [x] a", { task(0, true, "a") }, { 6 } },
        { "CR LF and lone CR line ends", "a\r\n\r\n- [ ] x\r- [x] y",
            { text("a"), task(0, false, "x"), task(1, true, "y") }, { 8, 16 } },
        { "box behind another marker on the line", "- - [ ] inner", { item("•", ""), task(0, false, "inner", 1) },
            { 5 } },
        { "tab between the brackets", "- [\t] t", { task(0, false, "t") }, { 3 } },
        { "tab box before a link definition", "* [\t] [5]: /u", { task(0, false, "") }, { 3 } },
        { "tab box in a code block is text", "```\n- [\t] a\n```", { text("`- [\t] a`") }, {} },
        { "vertical tabs before the box", "* \v\v[x] a", { task(0, true, "a") }, { 5 } },
        { "vertical tab before a box read as a link", "* \v\v\v\v[x] a\n\n[x]: /u", { task(0, true, "a") }, { 7 } },
        { "a later [x] does not tick the box", "- [ ] see [x] here", { task(0, false, "see \\[x\\] here") }, { 3 } },
        { "escaped bracket is no box", "- \\[ ] no", { item("•", "\\[ \\] no") }, {} },
        { "box without text after it is no box", "- [ ]", { item("•", "\\[ \\]") }, {} },
    };
    // Both comparisons go on after a failure, so one run shows whether the rows, the offsets or
    // both are wrong, and the trace names the case.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto parsed = markdown::parse(c.source);
        EXPECT_EQ(parsed.blocks, c.blocks);
        EXPECT_EQ(parsed.boxes, c.boxes);
    }
}

// Nesting this deep would exhaust the stack of a reader that recursed once per level without a
// limit. The test asks that parsing returns and that the innermost word is still in the last row;
// how the surrounding marks are shown is left open.
TEST(MarkdownParse, DeepNestingDegradesToPlainText) {
    const std::vector<std::pair<const char*, std::string>> cases = {
        { "block quotes", std::string(200000, '>') + " deep" },
        { "lists",
            [] {
                // Each "- " opens a list inside the item before it, all on one line, so the word
                // stands behind 50000 markers.
                std::string s;
                for (int i = 0; i < 50000; ++i)
                    s += "- ";
                return s + "deep";
            }() },
        { "emphasis", std::string(60000, '*') + "deep" + std::string(60000, '*') },
        { "links",
            [] {
                // The openings come first and the closings last, so the brackets nest instead of
                // standing side by side. In CommonMark a link cannot hold another link, which
                // leaves the reader to deal with the outer pairs as text.
                std::string s;
                for (int i = 0; i < 30000; ++i)
                    s += "[a";
                s += "deep";
                for (int i = 0; i < 30000; ++i)
                    s += "](https://x)";
                return s;
            }() },
    };
    for (const auto& [name, source] : cases) {
        SCOPED_TRACE(name);
        const auto parsed = markdown::parse(source);
        // This has to stop the test on failure, because back() on an empty vector is undefined.
        ASSERT_FALSE(parsed.blocks.empty());
        EXPECT_TRUE(parsed.blocks.back().text.contains("deep"));
    }
}

// The index n counts boxes from 0 in the order of the text. An empty result means that no change
// was made, either because there is no box n or because the brackets do not count as one; it is
// distinct from an empty string.
struct CheckCase {
    const char* name;
    std::string source;
    std::size_t n;
    std::optional<std::string> result;
};

// A ticked box, in either case of the letter, is cleared to a blank; a blank or a tab becomes a
// lower-case x. The expected value is the whole text, so line ends, a byte order mark and
// multi-byte characters have to come through untouched.
TEST(MarkdownCheck, TogglesOneByte) {
    // Its boxes are at bytes 18 and 28. Box 1 is the nested one, so a change placed by counting
    // characters would land too early in the text.
    const std::string nested = "Grüße 日本\n- [ ] x\n  - [x] y";
    const std::vector<CheckCase> cases = {
        { "tick", "- [ ] Buy milk", 0, "- [x] Buy milk" },
        { "clear lower case", "- [x] Buy milk", 0, "- [ ] Buy milk" },
        { "clear upper case", "- [X] a", 0, "- [ ] a" },
        { "tab becomes x", "- [\t] a", 0, "- [x] a" },
        { "n equal to the count", "- [ ] a\n- [x] b", 2, std::nullopt },
        { "no boxes", "", 0, std::nullopt },
        { "plain list", "- a", 0, std::nullopt },
        { "after multi-byte text, nested", nested, 1, "Grüße 日本\n- [ ] x\n  - [ ] y" },
        { "in a quote", "> - [ ] q\n>   - [ ] r", 1, "> - [ ] q\n>   - [x] r" },
        { "CR LF", "a\r\n\r\n- [ ] x\r\n- [ ] y", 1, "a\r\n\r\n- [ ] x\r\n- [x] y" },
        { "after a byte order mark", "\xEF\xBB\xBF- [ ] a", 0, "\xEF\xBB\xBF- [x] a" },
        // Unticked, these read as text: ticked, they are links, not boxes.
        { "collapsed reference", "> - [X][] a\n>\n> [x]: /u", 0, std::nullopt },
        { "inline link", "> - [x](https://example.com) a", 0, std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(markdown::check(c.source, c.n), c.result);
    }
}

// Ticking box i changes that box's byte and nothing else; unticking it gives the text back. Every box stays
// a box in both states, also where a ticked "[x]" could be read as a link to a reference labelled x.
TEST(MarkdownCheck, EveryBoxRoundTrips) {
    // Reference labels in CommonMark match without regard to case, so a definition of X serves a
    // ticked "[x]" too. The definitions stand inside a quote, after it or after a list, since they
    // apply to the whole document wherever they are. The boxes in this table hold a blank, a
    // lower-case x or a tab.
    const std::vector<std::pair<const char*, std::string>> cases = {
        { "plain list", "- [ ] a\n- [x] b" },
        { "reference x in the quote", "> - [ ] buy milk\n>\n> [x]: https://example.com" },
        { "reference x after the quote", "> - [x] done\n> - [ ] open\n\n[x]: https://example.com" },
        { "reference X after a second marker", "- - [ ] nested marker\n\n[X]: https://example.com" },
        { "a link named x in the item", "> - [ ] see [x]\n>\n> [x]: https://example.com" },
        { "ordered", "1. [ ] one\n2. [x] two" },
        { "deep quote with emphasis", "> > - [ ] deep\n> > - [ ] *emph* text" },
        { "nested and quoted", "- [ ] a\n  - [ ] child\n\n> - [ ] q" },
        { "after a table", "| a | b |\n|---|---|\n| c | d |\n\n- [ ] after" },
        { "vertical tabs before the box", "* \v\v[x] a" },
        { "vertical tabs before a box read as a link", "* \v\v\v\v[ ] a\n\n[x]: /u" },
        { "tab box before a link definition", "* [\t] [5]: /u" },
        { "tab box before a heading, and one in a quote", "- [\t] # h\n\n> - [\t] q" },
        { "tab boxes behind each other's markers", "- [\t] - [\t] - [\t] a" },
    };
    for (const auto& [name, source] : cases) {
        SCOPED_TRACE(name);
        const auto before = markdown::parse(source);
        // Without a box the loop below would run zero times and the case would pass unchecked.
        ASSERT_FALSE(before.boxes.empty());
        for (std::size_t i = 0; i < before.boxes.size(); ++i) {
            SCOPED_TRACE(i);
            const auto ticked = markdown::check(source, i);
            ASSERT_TRUE(ticked);
            // Equal length is needed before the bytes are compared, since the loop indexes the
            // ticked text up to the size of the source.
            ASSERT_EQ(ticked->size(), source.size());
            for (std::size_t b = 0; b < source.size(); ++b) {
                if (b != before.boxes[i]) {
                    ASSERT_EQ((*ticked)[b], source[b]) << "byte " << b;
                }
            }
            const auto after = markdown::parse(*ticked);
            // The offsets of all boxes must match, not just that of box i: ticking one must
            // neither shift another nor turn it into text.
            ASSERT_EQ(after.boxes, before.boxes);
            // The row counts are settled first, because the loop uses one index for both lists.
            ASSERT_EQ(after.blocks.size(), before.blocks.size());
            for (std::size_t k = 0; k < before.blocks.size(); ++k) {
                const auto& was = before.blocks[k];
                const auto& now = after.blocks[k];
                EXPECT_EQ(now.checkbox, was.checkbox);
                EXPECT_EQ(now.text, was.text);
                // A row's checkbox is the number of its box, so just the row of box i is expected
                // to flip; the other rows keep their state.
                EXPECT_EQ(now.checked, was.checkbox == int(i) ? !was.checked : was.checked);
            }
            // The rows kept for the ticked text are those a fresh parse gives.
            EXPECT_EQ(markdown::blocks(*ticked), after.blocks);
            // Ticked twice, the box's state is written plainly: a tab between the brackets becomes a blank.
            std::string plain = source;
            // Two checks do not always give the source back. A tab becomes x and then a blank, so
            // the expected text has a blank there; an x is cleared and set again, and a blank is
            // set and cleared, so both end as they began.
            plain[before.boxes[i]] = source[before.boxes[i]] == 'x' ? 'x' : ' ';
            EXPECT_EQ(markdown::check(*ticked, i), plain);
        }
    }
}

// The parse in between shows that the first call really ticked the box; a check that returned its
// input unchanged would otherwise pass the final comparison.
TEST(MarkdownCheck, TwiceRestoresTheText) {
    const std::string source = "- [ ] Buy milk";
    const auto once = markdown::check(source, 0);
    ASSERT_TRUE(once);
    EXPECT_TRUE(markdown::parse(*once).blocks.at(0).checked);
    EXPECT_EQ(markdown::check(*once, 0), source);
}

// A long text not parsed yet shows the rows of its start first; they are the whole text's first rows (a cut
// within a block may leave only its last row short), and once the whole is kept it is shown at once.
TEST(MarkdownHead, LongTextsShowTheirStartFirst) {
    // Every third item, from item 0 on, is ticked, so the rows compared below include boxes in
    // both states. Each of the three texts grows by whole entries until it has at least 100,000
    // bytes.
    std::string checklist;
    for (int n = 0; checklist.size() < 100'000; ++n)
        checklist += "- [" + std::string(n % 3 ? " " : "x") + "] item " + std::to_string(n) + " with *some* words\n";
    // Each paragraph covers two lines but gives one row, so a cut at a line end can fall inside a
    // row.
    std::string paragraphs;
    for (int n = 0; paragraphs.size() < 100'000; ++n)
        paragraphs += "Paragraph " + std::to_string(n) + " goes on\nover a second line.\n\n";
    // The indented second line belongs to the item above it. A cut between the two shortens the
    // item's text but leaves its box.
    std::string wrapped;
    for (int n = 0; wrapped.size() < 100'000; ++n)
        wrapped += "- [ ] item " + std::to_string(n) + "\n  continued on a line of its own\n";
    for (const auto& [name, source] : std::vector<std::pair<const char*, std::string>> {
             { "checklist", checklist }, { "paragraphs", paragraphs }, { "items over two lines", wrapped } }) {
        SCOPED_TRACE(name);
        // Parsing the whole first must not count as keeping its rows: head is still expected to
        // answer on the next line.
        const auto whole = markdown::parse(source);
        const auto head = markdown::head(source);
        ASSERT_TRUE(head);
        EXPECT_GT(head->size(), 50u);
        // Fewer than a quarter of the rows shows that just a start was read. It also keeps the
        // indexes into the whole's rows below in range, which is why a failure stops here.
        ASSERT_LT(head->size(), whole.blocks.size() / 4);
        // The last row is left out because its text may be cut short; just its checkbox is
        // compared after the loop.
        for (std::size_t i = 0; i + 1 < head->size(); ++i)
            ASSERT_EQ((*head)[i], whole.blocks[i]) << "row " << i;
        EXPECT_EQ(head->back().checkbox, whole.blocks[head->size() - 1].checkbox);
        // The view is cut at a fixed number of bytes, which may fall in the middle of a line, and
        // still has to give the same rows as the full text.
        EXPECT_EQ(markdown::head_of_start(std::string_view(source).substr(0, markdown::head_reads)), head)
            << "the start alone gives the same rows";
        // This call is what makes the rows kept. It has to come after the calls to head above and
        // before the one below, which expects no answer any more.
        EXPECT_EQ(markdown::blocks(source), whole.blocks);
        EXPECT_FALSE(markdown::head(source)) << "kept: the whole at once";
    }
    EXPECT_FALSE(markdown::head("- [ ] short")) << "a short text is parsed whole";
    EXPECT_FALSE(markdown::head(std::string(100'000, 'a'))) << "one line: no place to cut";
    EXPECT_FALSE(markdown::head_of_start(std::string(markdown::head_reads, 'a'))) << "no line end in reach";
}

// Both functions return markup as a string, so they are compared without going through rows.
TEST(MarkdownInline, EscapeAndCodeSpan) {
    // The last input is written as two literals because b is a hexadecimal digit and would
    // otherwise be read as part of the escape before it.
    const std::vector<std::tuple<const char*, std::string, std::string>> escapes = {
        { "ASCII punctuation", "!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~",
            "\\!\\\"\\#\\$\\%\\&\\'\\(\\)\\*\\+\\,\\-\\.\\/\\:\\;\\<\\=\\>\\?\\@\\[\\\\\\]\\^\\_\\`\\{\\|\\}\\~" },
        { "letters, digits, spaces, non-ASCII kept", "a Z 09 ü 日", "a Z 09 ü 日" },
        { "U+E541 dropped",
            "a\xEE\x95\x81"
            "b",
            "ab" },
    };
    for (const auto& [name, in, out] : escapes) {
        SCOPED_TRACE(name);
        EXPECT_EQ(markdown::escape(in), out);
    }

    // The fence is one backtick longer than the longest run inside: "a``b" holds a run of two and
    // gets three. Where the text starts or ends with a backtick, a blank on both sides keeps it
    // apart from the fence, and CommonMark readers strip that pair again. Empty or blank text
    // comes back without a fence.
    const std::vector<std::tuple<const char*, std::string, std::string>> spans = {
        { "empty", "", "" },
        { "blank", "  ", "  " },
        { "plain", "a.b", "`a.b`" },
        { "one backtick inside", "a`b", "``a`b``" },
        { "two backticks inside", "a``b", "```a``b```" },
        { "starts with a backtick", "`a", "`` `a ``" },
        { "ends with a backtick", "a`", "`` a` ``" },
    };
    for (const auto& [name, in, out] : spans) {
        SCOPED_TRACE(name);
        EXPECT_EQ(markdown::code_span(in), out);
    }
}

} // namespace
