#include "app/src/markdown.h"

#include <algorithm>
#include <list>
#include <unordered_map>
#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm-extension_api.h>
#include <cmark-gfm.h>
#include <memory>
#include <mutex>

namespace markdown {

namespace {

struct Free_node {
    void operator()(cmark_node* node) const { cmark_node_free(node); }
};
struct Free_parser {
    void operator()(cmark_parser* parser) const { cmark_parser_free(parser); }
};

std::unique_ptr<cmark_node, Free_node> parse_tree(std::string_view text) {
    static std::once_flag registered;
    std::call_once(registered, [] { cmark_gfm_core_extensions_ensure_registered(); });

    // Raw HTML stays in the tree as literal nodes; only the renderers would drop it.
    std::unique_ptr<cmark_parser, Free_parser> parser(cmark_parser_new(CMARK_OPT_FOOTNOTES));
    for (const char* name : { "table", "tasklist", "strikethrough", "autolink" }) {
        if (auto* extension = cmark_find_syntax_extension(name))
            cmark_parser_attach_syntax_extension(parser.get(), extension);
    }
    cmark_parser_feed(parser.get(), text.data(), text.size());
    std::unique_ptr<cmark_node, Free_node> root(cmark_parser_finish(parser.get()));
    // One text node per run of text, so a box left as text starts the paragraph's first node.
    if (root)
        cmark_consolidate_text_nodes(root.get());
    return root;
}

bool type_is(cmark_node* node, std::string_view name) {
    const char* type = cmark_node_get_type_string(node);
    return type && name == type;
}

std::string literal(cmark_node* node) {
    const char* value = cmark_node_get_literal(node);
    return value ? std::string(value) : std::string();
}

// Nesting depth (containers, or inline spans) beyond which a subtree is shown as its plain text; far beyond
// any real description, and keeps the recursion well inside the stack.
constexpr int max_nesting = 100;

// The text of a subtree without markup, walked without recursion.
std::string flat_text(cmark_node* root) {
    std::string out;
    cmark_iter* iter = cmark_iter_new(root);
    for (auto event = cmark_iter_next(iter); event != CMARK_EVENT_DONE; event = cmark_iter_next(iter)) {
        cmark_node* node = cmark_iter_get_node(iter);
        const auto type = cmark_node_get_type(node);
        if (event == CMARK_EVENT_EXIT) {
            if ((type & CMARK_NODE_TYPE_MASK) == CMARK_NODE_TYPE_BLOCK && node != root && !out.ends_with('\n'))
                out += '\n';
        } else if (type == CMARK_NODE_SOFTBREAK || type == CMARK_NODE_LINEBREAK) {
            out += '\n';
        } else if (type != CMARK_NODE_FOOTNOTE_REFERENCE) {
            out += literal(node);
        }
    }
    cmark_iter_free(iter);
    while (out.ends_with('\n'))
        out.pop_back();
    return out;
}

bool allowed_link(std::string_view url) {
    return url.starts_with("https://") || url.starts_with("http://") || url.starts_with("mailto:");
}

std::string markup(cmark_node* node, int nesting);

std::string node_markup(cmark_node* node, int nesting) {
    if (nesting >= max_nesting)
        return escape(flat_text(node));
    cmark_node* children = cmark_node_first_child(node);
    const auto inner = [&] { return markup(children, nesting + 1); };
    switch (cmark_node_get_type(node)) {
    case CMARK_NODE_TEXT:
        return escape(literal(node));
    case CMARK_NODE_IMAGE:
        return escape(flat_text(node));
    case CMARK_NODE_EMPH:
        return "*" + inner() + "*";
    case CMARK_NODE_STRONG:
        return "**" + inner() + "**";
    case CMARK_NODE_CODE:
        return code_span(literal(node));
    case CMARK_NODE_SOFTBREAK:
    case CMARK_NODE_LINEBREAK:
        return "\n";
    case CMARK_NODE_FOOTNOTE_REFERENCE:
        return {};
    case CMARK_NODE_LINK: {
        const char* url = cmark_node_get_url(node);
        std::string label = inner();
        if (!url || !allowed_link(url))
            return label;
        return "[" + label + "](<" + escape(url) + ">)";
    }
    default:
        break;
    }
    if (type_is(node, "strikethrough"))
        return "~~" + inner() + "~~";
    if (children)
        return inner();
    return escape(literal(node));
}

std::string markup(cmark_node* node, int nesting) {
    std::string out;
    for (; node; node = cmark_node_next(node))
        out += node_markup(node, nesting);
    return out;
}

// Counts one level of nesting for the lifetime of a call.
struct Nested {
    explicit Nested(int& counter)
        : level(counter) {
        ++level;
    }
    ~Nested() { --level; }
    Nested(const Nested&) = delete;
    Nested& operator=(const Nested&) = delete;
    int& level;
};

// The markup as Qt's Markdown text shows it: Qt reads a bare line feed as a space, so each line feed that
// has text before and after it becomes a hard break (backslash, line feed); a hard break cannot end a block.
QString styled(std::string_view markup) {
    std::string out;
    out.reserve(markup.size());
    std::size_t breaks = 0;
    for (std::size_t i = 0; i < markup.size(); ++i) {
        const char c = markup[i];
        if (c == '\r' && i + 1 < markup.size() && markup[i + 1] == '\n')
            continue;
        if (c == '\n' || c == '\r') {
            ++breaks;
            continue;
        }
        for (; breaks > 0 && !out.empty(); --breaks)
            out += "\\\n";
        breaks = 0;
        out += c;
    }
    return QString::fromStdString(out);
}

ui::MarkdownBlock make_block(int kind, int depth, bool quote, const std::string& markup) {
    ui::MarkdownBlock block;
    block.kind = kind;
    block.depth = depth;
    block.quote = quote;
    block.text = styled(markup);
    return block;
}

std::string code_block(const std::string& code) {
    std::vector<std::string_view> lines;
    std::string_view rest = code;
    while (!rest.empty()) {
        auto end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        lines.push_back(line);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    }
    std::string out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0)
            out += '\n';
        out += code_span(lines[i]);
    }
    return out;
}

std::string table_row(cmark_node* row) {
    std::string out;
    bool first = true;
    for (cmark_node* cell = cmark_node_first_child(row); cell; cell = cmark_node_next(cell)) {
        if (!first)
            out += "  \xC2\xB7  ";
        first = false;
        out += inline_markup(cmark_node_first_child(cell));
    }
    return out;
}

// The byte between a task box's brackets, as task lists allow it.
bool box_state(char c) {
    return c == ' ' || c == '\t' || c == 'x' || c == 'X';
}
bool blank(char c) {
    return c == ' ' || c == '\t';
}

// Drops the blanks that start a text node.
void drop_blanks(cmark_node* node) {
    const std::string value = literal(node);
    const std::size_t content = value.find_first_not_of(" \t");
    cmark_node_set_literal(node, content == std::string::npos ? "" : value.c_str() + content);
}

// Removes `end`, the part of a task box that starts a paragraph, and the blanks after it. A ticked box reads as a
// link where the text defines a link labelled "x"; it is still the box.
bool drop_box_end(cmark_node* paragraph, std::string_view end) {
    cmark_node* first = cmark_node_first_child(paragraph);
    if (!first)
        return false;
    if (cmark_node_get_type(first) == CMARK_NODE_TEXT && literal(first).starts_with(end)) {
        const std::string value = literal(first);
        cmark_node_set_literal(first, value.c_str() + end.size());
        drop_blanks(first);
        return true;
    }
    if (end.size() < 3 || end[end.size() - 3] != '[')
        return false;
    // The white space before the box is a text of its own before the link.
    const std::string_view space = end.substr(0, end.size() - 3);
    cmark_node* link = first;
    if (!space.empty())
        link = cmark_node_get_type(first) == CMARK_NODE_TEXT && literal(first) == space ? cmark_node_next(first)
                                                                                        : nullptr;
    cmark_node* label = link && cmark_node_get_type(link) == CMARK_NODE_LINK ? cmark_node_first_child(link) : nullptr;
    if (!label || cmark_node_next(label) || literal(label) != end.substr(end.size() - 2, 1))
        return false;
    if (cmark_node* after = cmark_node_next(link); after && cmark_node_get_type(after) == CMARK_NODE_TEXT)
        drop_blanks(after);
    if (link != first)
        cmark_node_free(first);
    cmark_node_free(link);
    return true;
}

// Byte offset of every line start, with line ends as the parser counts them (LF, CR, CR LF).
std::vector<std::size_t> line_starts(std::string_view text) {
    std::vector<std::size_t> starts { 0 };
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
        if (text[i] == '\n' || text[i] == '\r')
            starts.push_back(i + 1);
    }
    return starts;
}

} // namespace

void Parsed::flow(std::string_view text, cmark_node* node, int depth, bool quote) {
    const Nested nested(nesting_);
    for (; node; node = cmark_node_next(node)) {
        if (nesting_ > max_nesting) {
            blocks.push_back(make_block(ui::MarkdownBlock::Text, depth, quote, escape(flat_text(node))));
            continue;
        }
        cmark_node* children = cmark_node_first_child(node);
        switch (cmark_node_get_type(node)) {
        case CMARK_NODE_PARAGRAPH:
            blocks.push_back(make_block(ui::MarkdownBlock::Text, depth, quote, inline_markup(children)));
            continue;
        case CMARK_NODE_HEADING: {
            const std::string content = inline_markup(children);
            auto block
                = make_block(ui::MarkdownBlock::Heading, depth, quote, content.empty() ? "" : "**" + content + "**");
            block.level = cmark_node_get_heading_level(node);
            blocks.push_back(block);
            continue;
        }
        case CMARK_NODE_THEMATIC_BREAK:
            blocks.push_back(make_block(ui::MarkdownBlock::Rule, depth, quote, ""));
            continue;
        case CMARK_NODE_CODE_BLOCK:
            blocks.push_back(make_block(ui::MarkdownBlock::Text, depth, quote, code_block(literal(node))));
            continue;
        case CMARK_NODE_LIST:
            list(text, node, depth, quote);
            continue;
        case CMARK_NODE_BLOCK_QUOTE:
            flow(text, children, depth, true);
            continue;
        case CMARK_NODE_HTML_BLOCK: {
            std::string html = literal(node);
            while (html.ends_with('\n') || html.ends_with('\r'))
                html.pop_back();
            blocks.push_back(make_block(ui::MarkdownBlock::Text, depth, quote, escape(html)));
            continue;
        }
        default:
            break;
        }
        if (type_is(node, "table")) {
            for (cmark_node* row = children; row; row = cmark_node_next(row))
                blocks.push_back(make_block(ui::MarkdownBlock::Text, depth, quote, table_row(row)));
        } else if (children) {
            flow(text, children, depth, quote);
        } else if (cmark_node_get_type(node) != CMARK_NODE_DOCUMENT
            && cmark_node_get_type(node) != CMARK_NODE_FOOTNOTE_DEFINITION) {
            blocks.push_back(make_block(ui::MarkdownBlock::Text, depth, quote, escape(literal(node))));
        }
    }
}

void Parsed::list(std::string_view text, cmark_node* list, int depth, bool quote) {
    const bool ordered = cmark_node_get_list_type(list) == CMARK_ORDERED_LIST;
    long long number = ordered ? cmark_node_get_list_start(list) : 0;
    for (cmark_node* item = cmark_node_first_child(list); item; item = cmark_node_next(item), ++number) {
        if (cmark_node_get_type(item) != CMARK_NODE_ITEM) {
            flow(text, item, depth, quote);
            continue;
        }
        cmark_node* rest = cmark_node_first_child(item);
        cmark_node* paragraph = rest && cmark_node_get_type(rest) == CMARK_NODE_PARAGRAPH ? rest : nullptr;
        // Read the box before the markup: a box the parser left as text is cut from the paragraph.
        const auto position = box(text, item, paragraph);
        std::string content;
        if (paragraph) {
            content = inline_markup(cmark_node_first_child(paragraph));
            rest = cmark_node_next(paragraph);
        }
        auto block = make_block(ui::MarkdownBlock::Item, depth, quote, content);
        if (position) {
            const char state = text[*position];
            block.checked = state == 'x' || state == 'X';
            block.checkbox = static_cast<int>(boxes.size());
            boxes.push_back(*position);
        } else {
            block.marker = ordered ? QString::number(number) + "." : QStringLiteral("\u2022");
        }
        blocks.push_back(block);
        flow(text, rest, depth + 1, quote);
    }
}

// Offset just after the "[" of the item's box, or nothing for a plain item. The box byte is the one `check`
// rewrites, so the source must show "[", a state byte and "]" there; otherwise the item stays plain.
std::optional<std::size_t> Parsed::box(std::string_view text, cmark_node* item, cmark_node* paragraph) {
    const auto source_box = [&](std::optional<std::size_t> bracket) -> std::optional<std::size_t> {
        if (!bracket || *bracket + 2 >= text.size() || text[*bracket] != '[' || !box_state(text[*bracket + 1])
            || text[*bracket + 2] != ']')
            return std::nullopt;
        return *bracket + 1;
    };

    if (type_is(item, "tasklist")) {
        const auto start = offset(text, item);
        if (!start)
            return std::nullopt;
        const std::size_t bracket = text.find('[', *start);
        const auto position = source_box(bracket == std::string_view::npos ? std::nullopt : std::optional(bracket));
        cmark_node* content = position ? cmark_node_first_child(item) : nullptr;
        const auto begins = content ? offset(text, content) : std::nullopt;
        if (!begins || *begins > *position + 1)
            return position;
        // The extension cuts three bytes after the list marker, so white space other than blanks before the box
        // (a vertical tab, a form feed) leaves the box's end in the item's content: it is cut from a paragraph; in
        // another block (code indented after the box) it would show, and the item has no box.
        if (content != paragraph)
            return std::nullopt;
        return drop_box_end(paragraph, text.substr(*begins, *position + 2 - *begins)) ? position : std::nullopt;
    }

    // The task-list extension of this parser misses boxes inside block quotes and after another list marker on
    // the same line; such a box, with a blank after it, starts the paragraph.
    if (!paragraph)
        return std::nullopt;
    const auto position = source_box(offset(text, paragraph));
    // The blank keeps "[x][]" and "[x](url)" out: ticked where a link labelled "x" is defined they are links, which
    // unticked they are not.
    if (!position || *position + 2 >= text.size() || !blank(text[*position + 2]))
        return std::nullopt;
    return drop_box_end(paragraph, text.substr(*position - 1, 3)) ? position : std::nullopt;
}

// Byte offset of a node's start: the parser gives its line and byte column, both from 1.
std::optional<std::size_t> Parsed::offset(std::string_view text, cmark_node* node) {
    if (line_starts_.empty())
        line_starts_ = line_starts(text);
    const int line = cmark_node_get_start_line(node);
    const int column = cmark_node_get_start_column(node);
    if (line < 1 || column < 1 || static_cast<std::size_t>(line) > line_starts_.size())
        return std::nullopt;
    const std::size_t start = line_starts_[line - 1] + column - 1;
    if (start >= text.size())
        return std::nullopt;
    return start;
}

namespace {

Parsed parse_source(std::string_view text) {
    Parsed parsed;
    auto root = parse_tree(text);
    if (root)
        parsed.flow(text, cmark_node_first_child(root.get()), 0, false);
    return parsed;
}

} // namespace

Parsed parse(std::string_view text) {
    // The task-list extension takes no tab between a box's brackets: such a box reads as its paragraph's text,
    // while ticked it ends the item's first line there and what follows may read as a block of its own (a heading,
    // a link definition). So every "[\t]" is read as "[ ]", which is the same state; where that is no box, the tab
    // is given back, which changes nothing but the text shown.
    constexpr std::string_view tab_box = "[\t]";
    std::size_t at = text.find(tab_box);
    if (at == std::string_view::npos)
        return parse_source(text);
    std::string blanked(text);
    std::vector<std::size_t> tabs;
    for (; at != std::string_view::npos; at = text.find(tab_box, at + tab_box.size())) {
        tabs.push_back(at + 1);
        blanked[at + 1] = ' ';
    }
    Parsed parsed = parse_source(blanked);
    std::vector<std::size_t> boxes = parsed.boxes;
    std::sort(boxes.begin(), boxes.end());
    bool restored = false;
    for (const std::size_t tab : tabs) {
        if (!std::binary_search(boxes.begin(), boxes.end(), tab)) {
            blanked[tab] = '\t';
            restored = true;
        }
    }
    return restored ? parse_source(blanked) : parsed;
}

namespace {

// Recently shown texts with their parse, the most recent first, within a few megabytes of source text.
class Recent {
public:
    const Parsed& get(std::string_view text) {
        if (auto found = m_index.find(text); found != m_index.end()) {
            m_order.splice(m_order.begin(), m_order, found->second);
            return found->second->parsed;
        }
        return put(std::string(text), parse(text));
    }

    bool has(const std::string& text) const { return m_index.contains(text); }

    // The kept text with box `n` turned, and its parse with it; the text before is kept no more. None when the
    // text has n or fewer boxes.
    std::optional<std::string> turn(std::string_view text, std::size_t n) {
        // A long text is hashed twice: to find it, and under its new byte.
        auto found = m_index.find(text);
        if (found == m_index.end()) {
            put(std::string(text), parse(text));
            found = m_index.find(text);
        } else {
            m_order.splice(m_order.begin(), m_order, found->second);
        }
        auto& kept = m_order.front();
        if (n >= kept.parsed.boxes.size())
            return std::nullopt;
        m_index.erase(found);
        char& state = kept.text[kept.parsed.boxes[n]];
        state = state == 'x' || state == 'X' ? ' ' : 'x';
        // A box's state byte changes no other row.
        for (auto& block : kept.parsed.blocks)
            if (block.checkbox == static_cast<int>(n))
                block.checked = state == 'x';
        if (auto [at, added] = m_index.try_emplace(kept.text, m_order.begin()); !added) {
            // The new text was kept already (another task's): that entry goes, its key with it.
            const auto other = at->second;
            m_index.erase(at);
            m_bytes -= other->text.size();
            m_order.erase(other);
            m_index.emplace(kept.text, m_order.begin());
        }
        return kept.text;
    }

    const Parsed& put(std::string text, Parsed parsed) {
        if (auto found = m_index.find(text); found != m_index.end()) {
            m_bytes -= text.size();
            m_order.erase(found->second);
            m_index.erase(found);
        }
        m_bytes += text.size();
        m_order.push_front(Kept { std::move(text), std::move(parsed) });
        m_index.emplace(m_order.front().text, m_order.begin());
        while (m_order.size() > 1 && (m_order.size() > max_texts || m_bytes > max_bytes)) {
            m_bytes -= m_order.back().text.size();
            m_index.erase(m_order.back().text);
            m_order.pop_back();
        }
        return m_order.front().parsed;
    }

private:
    struct Kept {
        std::string text;
        Parsed parsed;
    };
    static constexpr std::size_t max_texts = 512;
    static constexpr std::size_t max_bytes = 4 << 20;

    std::list<Kept> m_order;
    std::unordered_map<std::string_view, std::list<Kept>::iterator> m_index;
    std::size_t m_bytes = 0;
};

Recent& recent() {
    static Recent kept;
    return kept;
}

} // namespace

const std::vector<ui::MarkdownBlock>& blocks(const std::string& text) {
    return recent().get(text).blocks;
}

std::optional<std::vector<ui::MarkdownBlock>> head(const std::string& text) {
    // Below `head_from` the whole parse takes a few milliseconds.
    if (text.size() < head_from || recent().has(text))
        return std::nullopt;
    return head_of_start(text);
}

std::optional<std::vector<ui::MarkdownBlock>> head_of_start(std::string_view start) {
    // Far more rows than a window holds; cut after a blank line when one comes soon, so the cut leaves the
    // last block whole.
    constexpr std::size_t first_part = 12 << 10;
    static_assert(head_reads >= 2 * first_part + 2);
    std::size_t end = start.find("\n\n", first_part);
    if (end == std::string_view::npos || end > 2 * first_part)
        end = start.find('\n', first_part);
    if (end == std::string_view::npos)
        return std::nullopt;
    // Without its line end, so a list item at the cut reads as it does in the whole text.
    return parse(start.substr(0, end)).blocks;
}

std::optional<std::string> check(std::string_view text, std::size_t n) {
    // The text before a tick is written over and shown no more: its parse, turned, serves the new text, so a
    // long text's ticks keep no more than one copy of it.
    return recent().turn(text, n);
}

std::string inline_markup(cmark_node* node) {
    return markup(node, 0);
}

std::string escape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // U+E541 in UTF-8.
        if (text.substr(i, 3) == "\xEE\x95\x81") {
            i += 2;
            continue;
        }
        if ((c >= '!' && c <= '/') || (c >= ':' && c <= '@') || (c >= '[' && c <= '`') || (c >= '{' && c <= '~'))
            out += '\\';
        out += c;
    }
    return out;
}

std::string code_span(std::string_view text) {
    const bool blank = std::all_of(text.begin(), text.end(),
        [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; });
    if (blank)
        return escape(text);
    std::size_t longest = 0;
    std::size_t run = 0;
    for (char c : text) {
        run = c == '`' ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    const std::string fence(longest + 1, '`');
    const std::string pad = text.starts_with('`') || text.ends_with('`') ? " " : "";
    return fence + pad + std::string(text) + pad + fence;
}

} // namespace markdown
